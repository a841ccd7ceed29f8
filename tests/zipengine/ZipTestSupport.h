#pragma once
// Helpers for the engine tests: small trees of files, peer tools run with a
// time limit, and archives compared by what an independent reader sees.
#include "FixtureFiles.h"
#include "PythonZip.h"
#include "RunProcess.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tuple>

namespace ziptest {

// Peer programs run with a time limit (30 s), from the shared helpers.
using testsupport::HaveTool;
using testsupport::Python;
using testsupport::Run;
using testsupport::RunResult;

// The engine tests write their files with the shared fixture writer; they go
// on after a failed write, which the log then names.
using testsupport::ReadFile;
using testsupport::WriteFile;
// The names of the files in a folder (hidden ones too) that match `pattern`.
QStringList FilesIn(const QString &folder, const QString &pattern);
// Relative path -> contents of every file below a folder.
QMap<QString, QByteArray> TreeContents(const QString &folder);
// A tree of text, binary and empty files, a name with a blank and one with
// non-ASCII letters, in sub-folders.
QMap<QString, QByteArray> MakeSampleTree(const QString &folder);

// What Python's zipfile reads: entry name -> data (empty map on failure).
QMap<QString, QByteArray> PythonRead(const QString &archive, const QString &password = QString());
QStringList PythonNames(const QString &archive);

// Archives written by Python's zipfile, from the shared helpers.
using testsupport::MakeArchive;

// Where the local header of the entry named `name` starts in an archive's
// bytes (the first that carries the name), -1 when none does.
qsizetype LocalHeader(const QByteArray &zip, const QByteArray &name);

// Deterministic bytes that do not compress.
QByteArray Noise(qsizetype size, quint32 seed);

} // namespace ziptest
