#pragma once
// Writing a whole buffer to a file descriptor, through short writes and
// interruptions.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace zipengine {

// Hands every byte to `write` (which writes some and says how many, as
// write(2) does), again after a short write or an interruption. False on an
// error (errno says which; a write that takes nothing is the medium being
// full, ENOSPC).
template <typename Write>
bool WriteAllWith(const void *data, size_t length, Write &&write)
{
    auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const ssize_t n = write(bytes, length);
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

inline bool WriteAllToFd(int fd, const void *data, size_t length)
{
    return WriteAllWith(data, length, [fd](const void *bytes, size_t n) { return ::write(fd, bytes, n); });
}

// The same at an offset of the file (pwrite).
inline bool WriteAllAt(int fd, const void *data, size_t length, off_t at)
{
    return WriteAllWith(data, length, [fd, &at](const void *bytes, size_t n) {
        const ssize_t written = ::pwrite(fd, bytes, n, at);
        if (written > 0)
            at += written;
        return written;
    });
}

} // namespace zipengine
