#pragma once
// The places (drives) of this computer and the place a path lies on
// (platform_core: QtCore only).
#include <QList>
#include <QString>

namespace platform {

// What the programs call drives: the file system's root, the home folder and
// each mounted real volume (no tmpfs, overlay or other pseudo file systems).
struct Place {
    QString root;       // the place's root folder, without a trailing separator except "/"
    QString label;      // as the drive lists show it
    QString shortName;  // stands for a drive letter in names such as Root_of_home
    bool removable = false;  // a removable volume: the floppy drives of old
};

QList<Place> ListPlaces();

// The place whose root is the longest prefix of the path.
Place PlaceOf(const QString &path, const QList<Place> &places);
Place PlaceOf(const QString &path);

// Whether a place's root can be read now (a drive that is ready).
bool PlaceIsReady(const Place &place);

// Bytes the user may still write on the volume that holds the path; -1 when unknown.
qint64 AvailableBytes(const QString &path);

} // namespace platform
