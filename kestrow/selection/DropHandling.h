#pragma once
// Files and folders dropped on the main window's source file list: one file
// becomes the specification in its folder, one folder the source folder, and
// several files go into the File Selector's list. Drops are taken only while
// drop handling is switched on (DropLoopRunning) and one at a time.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMimeData;

namespace kestrow {

// DragTimer fired: switches drop handling on (once; a running one stays).
void DropLoop();
// The source file list stops taking drops.
void StopAcceptingDrops();
// Whether a drop on the source file list would be taken now.
bool DropsAccepted();

// The local paths of a drop's file URLs, percent-decoded to the bytes the
// file system names them by (not necessarily UTF-8), in the order given;
// URLs of other schemes are left out.
QList<QByteArray> DroppedPaths(const QMimeData *data);

// Handles one drop of these paths; false (after "Drag and Drop Error") when
// it failed, which stops drop handling until it is switched on again.
bool HandleDrop(const QList<QByteArray> &paths);

} // namespace kestrow
