/*
 * Gives a directory reader byte ranges of an archive, from memory or from one or more files joined
 * end to end. open() notes where each file begins in the whole; read() answers from a single
 * buffer and has fill() reload it when the range lies outside. Since the returned view points into
 * that buffer, a later read() can overwrite it. open() must succeed before read() or partStart()
 * gives anything useful.
 */
#include "kestrow/contents/ZipBytes.h"

#include <algorithm>

namespace kestrow {

bool MemoryZipBytes::read(qint64 position, qint64 length, QByteArrayView *out)
{
    // Compared by subtraction, because position + length could overflow.
    if (position < 0 || length < 0 || position > bytes_.size() || length > bytes_.size() - position)
        return false;
    *out = bytes_.sliced(position, length);
    return true;
}

FileZipBytes::FileZipBytes(const QStringList &files, Joining joining) : joining_(joining)
{
    for (const QString &path : files)
        files_.push_back(std::make_unique<QFile>(path));
}

bool FileZipBytes::open()
{
    size_ = 0;
    starts_.clear();
    for (const std::unique_ptr<QFile> &file : files_) {
        if (!file->open(QIODevice::ReadOnly)) {
            error_ = file->error();
            close();
            return false;
        }
        starts_.push_back(size_);
        size_ += file->size();
    }
    buffer_.clear();
    bufferStart_ = 0;
    return true;
}

void FileZipBytes::close()
{
    for (const std::unique_ptr<QFile> &file : files_)
        file->close();
}

qint64 FileZipBytes::partStart(qint64 part) const
{
    // Pieces count as one part from 0, whatever the number of files.
    if (joining_ == Joining::Pieces)
        return part == 0 ? 0 : -1;
    return part >= 0 && size_t(part) < starts_.size() ? starts_[size_t(part)] : -1;
}

bool FileZipBytes::fill(qint64 position, qint64 want)
{
    buffer_.resize(want);
    bufferStart_ = position;
    qint64 got = 0;
    // The last file that begins at or before position. With starts 0, 100 and 250, position 120
    // gives part 1, read from its byte 20.
    size_t part = size_t(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    while (got < want && part < files_.size()) {
        QFile &file = *files_[part];
        const qint64 at = position + got - starts_[part];
        if (!file.seek(at))
            return false;
        const qint64 here = std::min(want - got, file.size() - at);
        qint64 done = 0;
        while (done < here) {
            const qint64 n = file.read(buffer_.data() + got + done, here - done);
            if (n <= 0)
                return false;
            done += n;
        }
        got += done;
        ++part;
    }
    return got == want;
}

bool FileZipBytes::read(qint64 position, qint64 length, QByteArrayView *out)
{
    if (position < 0 || length < 0 || position > size_ || length > size_ - position)
        return false;
    const bool inBuffer = position >= bufferStart_ && position + length <= bufferStart_ + buffer_.size();
    if (!inBuffer) {
        // Reads ahead up to BufferSize, but not past the end, where fill() would come up short and
        // fail.
        const qint64 want = std::min(std::max(length, BufferSize), size_ - position);
        if (!fill(position, want)) {
            // A file is shorter than it was when opened, or a read failed.
            buffer_.clear();
            return false;
        }
    }
    *out = QByteArrayView(buffer_).sliced(position - bufferStart_, length);
    return true;
}

} // namespace kestrow
