#include "vnstampo/FolderFiles.h"

#include "platform/FileAttributes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace vnstampo {

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

FolderReading ReadFolderFiles(const QString &folder)
{
    FolderReading reading;
    QByteArray base = QFile::encodeName(folder);
    if (!base.endsWith('/'))
        base += '/';
    DIR *dir = opendir(base.constData());
    if (!dir) {
        reading.error = SystemErrorText(errno);
        return reading;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            if (errno != 0)
                reading.error = SystemErrorText(errno);
            break;
        }
        // The name's bytes are kept: one that is not UTF-8 would not survive
        // a trip through QString, and the file could not be found again.
        const QByteArray native(entry->d_name);
        if (native == "." || native == "..")
            continue;
        const QByteArray path = base + native;
        // A link to a file counts as that file, as a file manager shows it.
        struct stat st {};
        if (stat(path.constData(), &st) != 0) {
            // Gone since the folder was read, or a broken link: not a file.
            if (errno == ENOENT || errno == ELOOP)
                continue;
            reading.error = SystemErrorText(errno);
            break;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        const platform::FileAttributes attributes = platform::ReadNativeAttributes(path);
        if (attributes.hidden || attributes.system)
            continue;
        const qint64 msecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        reading.files.append({QString::fromUtf8(native), native, QDateTime::fromMSecsSinceEpoch(msecs)});
    }
    closedir(dir);
    return reading;
}

} // namespace vnstampo
