#pragma once
// The texts the main window shares with the windows above it: the action
// button's modes, the captions by which windows are recognised, and the file
// types of the file-type boxes.
#include <QString>
#include <QStringList>

namespace kestrow {

// The captions of the action button, compared as text.
namespace Mode {
inline const QString Zip = QStringLiteral("&Zip");
inline const QString UnZip = QStringLiteral("Un-&Zip");
inline const QString Test = QStringLiteral("T&est");
inline const QString View = QStringLiteral("Vi&ew");
inline const QString List = QStringLiteral("&List");
inline const QString Delete = QStringLiteral("D&elete");
} // namespace Mode

// Captions by which the main window recognises other windows.
inline const QString FileSelectorCaption = QStringLiteral("Kestrow File Selector");
inline const QString SearchCaption = QStringLiteral("Kestrow File Search and Date");
inline const QString AdvancedCaption = QStringLiteral("Kestrow Advanced");

// The text the program resets a file-type box to (capital F, unlike the list's first entry).
inline const QString AllFilesSpec = QStringLiteral("*.*   { All Files }");

// The file-type list of the file-type boxes, in order.
const QStringList &FileTypeList();

} // namespace kestrow
