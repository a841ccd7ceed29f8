#include "kestrow/contents/ZipBytes.h"

#include <algorithm>

namespace kestrow {

bool MemoryZipBytes::read(qint64 position, qint64 length, QByteArrayView *out)
{
    if (position < 0 || length < 0 || position > bytes_.size() || length > bytes_.size() - position)
        return false;
    *out = bytes_.sliced(position, length);
    return true;
}

bool FileZipBytes::open()
{
    if (!file_.open(QIODevice::ReadOnly))
        return false;
    size_ = file_.size();
    buffer_.clear();
    bufferStart_ = 0;
    return true;
}

bool FileZipBytes::read(qint64 position, qint64 length, QByteArrayView *out)
{
    if (position < 0 || length < 0 || position > size_ || length > size_ - position)
        return false;
    const bool inBuffer = position >= bufferStart_ && position + length <= bufferStart_ + buffer_.size();
    if (!inBuffer) {
        const qint64 want = std::min(std::max(length, BufferSize), size_ - position);
        buffer_.resize(want);
        if (!file_.seek(position))
            return false;
        qint64 got = 0;
        while (got < want) {
            const qint64 n = file_.read(buffer_.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        bufferStart_ = position;
        if (got < want) {
            // The file is shorter than it was when opened, or a read failed.
            buffer_.clear();
            return false;
        }
    }
    *out = QByteArrayView(buffer_).sliced(position - bufferStart_, length);
    return true;
}

} // namespace kestrow
