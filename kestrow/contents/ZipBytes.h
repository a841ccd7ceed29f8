#pragma once
// The bytes a zip directory reading looks at: a file read in large buffered
// pieces, or bytes already in memory (tests, the fuzz harness).
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace kestrow {

class ZipBytes {
public:
    virtual ~ZipBytes() = default;
    // The length of the whole file in bytes.
    virtual qint64 size() const = 0;
    // Points `out` at the `length` bytes from `position`; the view stays valid
    // until the next call. The caller keeps within 0..size(); false means the
    // bytes could not be read (an input/output error).
    virtual bool read(qint64 position, qint64 length, QByteArrayView *out) = 0;
};

// Bytes in memory, owned by the caller.
class MemoryZipBytes final : public ZipBytes {
public:
    explicit MemoryZipBytes(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    bool read(qint64 position, qint64 length, QByteArrayView *out) override;

private:
    QByteArrayView bytes_;
};

// A file opened for reading only. Reads go through one buffer that is
// refilled with a single read of at least BufferSize bytes whenever a request
// falls outside it, so a directory walk costs one read call per buffer.
class FileZipBytes final : public ZipBytes {
public:
    static constexpr qint64 BufferSize = 4 * 1024 * 1024;

    explicit FileZipBytes(const QString &path) : file_(path) {}
    // False when the file cannot be opened; error() then tells why.
    bool open();
    QFileDevice::FileError error() const { return file_.error(); }
    void close() { file_.close(); }

    qint64 size() const override { return size_; }
    bool read(qint64 position, qint64 length, QByteArrayView *out) override;

private:
    QFile file_;
    qint64 size_ = 0;
    QByteArray buffer_;
    qint64 bufferStart_ = 0;
};

} // namespace kestrow
