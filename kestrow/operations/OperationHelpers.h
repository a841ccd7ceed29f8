#pragma once
// Small routines of the operation driver that other windows use too.
#include <QString>

namespace kestrow {

// The text unchanged when it holds neither a blank nor a comma, or when it
// already begins with a double quote; otherwise the text in double quotes.
QString QuoteIfNeeded(const QString &text);

// Splits a file specification into its folder and name: a path ending in the
// separator gets "*.*"; the folder keeps its trailing separator. Without a
// folder in the path the folder is the current one (useCurrentFolder) or the
// bare separator. False, with both emptied, on an error.
bool SplitFileSpec(QString &path, QString &folder, bool useCurrentFolder);

// True when the path names an existing plain file (not a folder); false on any error.
bool FileExists(const QString &path);

// Starts a command line (program and arguments, no shell); true when it
// started. The focus style (1 with focus, 4 without) is the window manager's
// to honour here and is not passed on.
bool ShellThisApp(const QString &commandLine, int focus);

} // namespace kestrow
