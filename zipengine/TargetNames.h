#pragma once
// What a target file system can hold, and the names of a plan it cannot:
// the first part of the check run over a write before anything is written.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace zipengine {

struct TargetFileSystem {
    // vfat and exFAT: no : * ? " < > | \ nor control characters in a name,
    // no trailing dot or blank, case ignored when names are compared.
    bool dosNames = false;
    bool caseInsensitive = false;
    qint64 maxNameBytes = 255;  // of one path component
    qint64 freeBytes = -1;      // for the user; -1 unknown
    qint64 device = -1;         // which file system (st_dev); -1 unknown
};

// The file system the folder lies on (statfs/statvfs); a folder still to be
// made is described by the nearest folder above it that exists.
TargetFileSystem DescribeTarget(const QString &folder);

// For tests: describes folders in place of statfs (a vfat stick, a nearly
// full disk); an empty function restores statfs. Process-wide.
void SetTargetDescriber(std::function<TargetFileSystem(const QString &folder)> describer);

struct NameProblem {
    enum Kind { IllegalCharacter, TrailingDotOrBlank, CaseClash, TooLong };
    Kind kind;
    QByteArray name;      // the path as planned, "/"-separated
    QByteArray clashWith; // CaseClash: the earlier name it clashes with
    QByteArray safeName;  // a name the target holds (Rename), unique in the plan
    QString text;         // one line for the list shown to the user
};

// The names (relative paths, "/"-separated, bytes) the target cannot hold,
// in plan order. Each component of a path is checked.
QList<NameProblem> CheckTargetNames(const QList<QByteArray> &names, const TargetFileSystem &target);

} // namespace zipengine
