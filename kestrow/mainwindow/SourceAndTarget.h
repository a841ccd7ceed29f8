#pragma once
// The main window's source and target boxes as the windows above read and set
// them: texts, folders and places, never the controls.
#include "platform/Places.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrow {

// The window has finished loading (its Resize handling runs).
bool MainWindowLoadComplete();

// SourceSpec's text and its drop-down's items (the file-type list).
QString SourceSpecText();
QStringList SourceSpecChoices();
// Puts a text into SourceSpec (its Change handling runs when it differs).
void SetSourceSpecText(const QString &text);
// SourceSpec's Change handling for the text it shows.
void ApplySourceSpecText();

// The source drive list's place, its places and the source folder.
QString SourceDriveRoot();
void SetSourceDrive(const QString &root);
QList<platform::Place> SourceDrivePlaces();
QList<platform::Place> SourceFolderPlaces();
QString SourceFolderPath();
// The drive and folder lists on a folder, as loading an option set does;
// false, with nothing changed, when the folder cannot be opened.
bool ChangeSourceFolder(const QString &path);
bool ChangeTargetFolder(const QString &path);

// The target drive list's place, the places of the target lists, and the
// target lists put on a folder as chosen (no check).
platform::Place TargetDrivePlace();
QList<platform::Place> TargetDrivePlaces();
QList<platform::Place> TargetFolderPlaces();
void PointTargetListsAt(const QString &drive, const QString &folder);

// ZipFile's text: the target name.
QString TargetNameText();
void SetTargetNameText(const QString &text);
// The target name box shown or hidden at this width (in twips).
void ShowTargetNameBox(bool shown, double widthTwips);
// The target name box made visible; the focus on it.
void RevealTargetName();
void FocusTargetName();

// Drops on the source file list: `filter` takes the events of its surface
// (and is owned by the list); the list and its surface accept drops or not.
void FilterSourceFileDrops(QObject *filter);
void AcceptSourceFileDrops(bool accept);

// The set's name under the action button.
void ShowSetName(const QString &text);
// Folders, files and free space read again; n > 0 also the File Selector's panes.
void RefreshMainDisplays(int n);

} // namespace kestrow
