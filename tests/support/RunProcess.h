#pragma once
// Peer programs (zip, unzip, 7zz, python3) run by the tests, each with a time
// limit so that a hung peer fails its test instead of stopping the suite.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct RunResult {
    bool started = false;
    int exitCode = -1;  // -1 also when it crashed or was stopped for its time
    QByteArray output;  // standard output and error together
};

// Runs a program in `folder` (the current one when empty) with `input` on its
// standard input, for `timeoutMs` at most.
RunResult Run(const QString &program, const QStringList &arguments, const QString &folder = QString(),
              const QByteArray &input = QByteArray(), int timeoutMs = 30000);
// True when the program is on the PATH.
bool HaveTool(const QString &program);
// Runs a Python script given as text with the arguments (sys.argv[1:]).
RunResult Python(const QString &script, const QStringList &arguments = {});

} // namespace testsupport
