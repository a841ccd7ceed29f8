#pragma once
// 7-Zip's volumes of a zip file: name.zip.001, name.zip.002, ... are one
// ordinary archive cut into pieces anywhere (7zz a -v...), unlike a split set
// whose parts each count their own offsets.
#include <QString>
#include <QStringList>

namespace zipengine {

// The volumes of the set that `firstPath` (a name ending in ".001") begins,
// in order, when there are two or more; empty otherwise.
QStringList ZipVolumesFrom(const QString &firstPath);

// Writes the volumes one after the other to `joinedPath`. Returns an unzip
// result code: 0, 29 a volume unreadable, 28 the joined file cannot be made,
// 50 it cannot be written (disk full).
int JoinZipVolumes(const QStringList &volumes, const QString &joinedPath);

} // namespace zipengine
