/*
 * Lists the root, the home folder and the real mounted volumes, and finds the place of a path by
 * comparing path texts. Nothing is cached: each ListPlaces call reads the mounts again, and so
 * does PlaceOf without a list, so a caller with many paths does better to pass one list.
 */
#include "platform/Places.h"

#include "common/CommandPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace platform {

namespace {

bool IsPseudoFileSystem(const QStorageInfo &volume)
{
    static const QList<QByteArray> pseudo = {"tmpfs", "overlay", "squashfs", "devtmpfs", "ramfs",
                                             "fuse.portal", "autofs", "proc", "sysfs", "nsfs"};
    if (pseudo.contains(volume.fileSystemType()))
        return true;
    // The type alone is not enough: a mount such as /boot/efi has an ordinary file system and is
    // left out by its path.
    const QString root = volume.rootPath();
    return root.startsWith(QLatin1String("/boot")) || root.startsWith(QLatin1String("/snap"))
        || root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys"))
        || root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run/user"));
}

// /sys/block/<disk>/removable for the disk that holds a device such as /dev/sdb1.
bool DeviceIsRemovable(const QByteArray &device)
{
    if (!device.startsWith("/dev/"))
        return false;
    // Resolves links, so that a device known by another name leads to its kernel node; a device
    // that does not exist gives an empty name.
    const QString node = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section(u'/', -1);
    if (node.isEmpty())
        return false;
    // For a partition the class entry links into its disk's folder, so the parent of sdb1 is sdb,
    // which holds the flag.
    QString disk = QFileInfo(QStringLiteral("/sys/class/block/%1/..").arg(node)).canonicalFilePath();
    QFile flag(disk + QStringLiteral("/removable"));
    // For a whole disk the parent is no disk and has no flag, so the node's own flag is read.
    if (!flag.exists())
        flag.setFileName(QStringLiteral("/sys/class/block/%1/removable").arg(node));
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.readAll().trimmed() == "1";
}

} // namespace

QList<Place> ListPlaces()
{
    QList<Place> places;
    places.append({QStringLiteral("/"), QStringLiteral("/ (File System)"), QStringLiteral("system"), false});
    const QString home = common::WithoutTrailingSeparator(QDir::homePath());
    if (!home.isEmpty() && home != QLatin1String("/"))
        places.append({home, home + QStringLiteral(" (Home)"), QStringLiteral("home"), false});
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = common::WithoutTrailingSeparator(volume.rootPath());
        // The root and the home folder are already in the list, and a home on its own volume would
        // otherwise appear twice.
        if (root == QLatin1String("/") || root == home || IsPseudoFileSystem(volume) || !volume.isValid())
            continue;
        // A volume without a label of its own goes by its mount folder: /media/usb is shown as
        // "/media/usb (usb)".
        const QString name = volume.displayName().isEmpty() || volume.displayName() == root
                                 ? root.section(u'/', -1)
                                 : volume.displayName();
        places.append({root, QStringLiteral("%1 (%2)").arg(root, name), root.section(u'/', -1),
                       DeviceIsRemovable(volume.device())});
    }
    return places;
}

Place PlaceOf(const QString &path, const QList<Place> &places)
{
    // Makes the path absolute and removes "." and ".." as text; symbolic links are not followed.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    Place best = places.isEmpty() ? Place{QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("system"), false}
                                  : places.front();
    int bestLength = -1;
    for (const Place &place : places) {
        // The added separator keeps /mnt/data2 from counting as under /mnt/data. The root needs
        // its own case, since adding one there would give "//".
        const bool under = place.root == QLatin1String("/")
                               ? clean.startsWith(u'/')
                               : (clean == place.root || clean.startsWith(place.root + u'/'));
        // For /mnt/data/x both "/" (length 1) and /mnt/data (length 9) match, and the longer wins
        // whatever the list order.
        if (under && place.root.size() > bestLength) {
            best = place;
            bestLength = int(place.root.size());
        }
    }
    return best;
}

Place PlaceOf(const QString &path) { return PlaceOf(path, ListPlaces()); }

bool PlaceIsReady(const Place &place)
{
    QDir root(place.root);
    return root.exists() && root.isReadable();
}

qint64 AvailableBytes(const QString &path)
{
    QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesAvailable();
}

} // namespace platform
