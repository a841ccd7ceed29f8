#include "vnstampo/FileTimes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnstampo {

namespace {

// Another open file holds a lock on it: the program that has it open is
// working with it. (Our own flock below only fails when another holds one.)
bool LockedByAnother(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    probe.l_pid = 0;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;  // no way to ask: the file counts as free
    return probe.l_type != F_UNLCK;
}

} // namespace

bool SetAllFileTimes(const QString &path, DosDateTime moment)
{
    return SetAllFileTimes(QFile::encodeName(path), moment);
}

bool SetAllFileTimes(const QByteArray &nativePath, DosDateTime moment)
{
    std::time_t seconds = 0;
    if (!DosDateTimeToEpoch(moment, &seconds))
        return false;
    // O_NONBLOCK keeps a FIFO put in the file's place from blocking the window.
    const int fd = open(nativePath.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || LockedByAnother(fd)) {
        close(fd);
        return false;
    }
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};  // access, modification
    const bool set = futimens(fd, times) == 0;
    const bool closed = close(fd) == 0;
    return set && closed;
}

} // namespace vnstampo
