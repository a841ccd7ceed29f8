#pragma once
// One Kestrow window per desktop: a Kestrow started with a file or folder
// while another runs hands it to the running window and ends.
#include <QString>
#include <QStringList>

namespace kestrow {

// The title the running window answers to.
QString HandOverTitle();

// The file or folder a command line hands over: the whole line when it
// names an existing file or folder (as the command line's single source),
// made absolute; empty for switches, several names or nothing.
QString HandOverPath(const QStringList &arguments);

// What a second Kestrow does before it opens a window. True when the running
// window took the file (this copy then ends); when the running window is
// busy, says so and also gives true. False when no Kestrow runs.
bool HandedToRunningKestrow(const QStringList &arguments);

// The running window's side: takes `path` as its single source, as a
// command line does, and shows it. False, with nothing changed, while an
// operation runs, a modal window is open, or the path is no file or folder.
bool TakeHandedSource(const QString &path);

// Lets the main window answer hand-overs from now on.
void ListenForHandOvers();

} // namespace kestrow
