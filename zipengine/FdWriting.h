#pragma once
// Writing a whole buffer to a file descriptor, through short writes and
// interruptions.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace zipengine {

// False on an error (errno says which; a write that takes nothing is the
// medium being full, ENOSPC).
inline bool WriteAllToFd(int fd, const void *data, size_t length)
{
    auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

// The same at an offset of the file (pwrite).
inline bool WriteAllAt(int fd, const void *data, size_t length, off_t at)
{
    auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const ssize_t n = pwrite(fd, bytes, length, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= size_t(n);
        at += n;
    }
    return true;
}

} // namespace zipengine
