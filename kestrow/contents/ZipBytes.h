#pragma once
// The bytes a zip directory reading looks at: a file read in large buffered
// pieces (or the parts of a split archive, one after the other), or bytes
// already in memory (tests, the fuzz harness).
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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
    // The parts the bytes are made of (the parts of a split archive, in
    // order) and where each begins; one part from 0 unless said otherwise.
    virtual qint64 partCount() const { return 1; }
    virtual qint64 partStart(qint64 part) const { return part == 0 ? 0 : -1; }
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

// A file, or the files of a split archive read one after the other, opened
// for reading only. Reads go through one buffer that is refilled with a
// single read of at least BufferSize bytes whenever a request falls outside
// it, so a directory walk costs one read call per buffer.
class FileZipBytes final : public ZipBytes {
public:
    static constexpr qint64 BufferSize = 4 * 1024 * 1024;

    // How the files make the whole: the parts of a split archive, each one
    // part whose offsets count from its start; or pieces of one archive cut
    // anywhere (7-Zip's volumes), all one part.
    enum class Joining { Parts, Pieces };

    explicit FileZipBytes(const QString &path) : FileZipBytes(QStringList{path}) {}
    explicit FileZipBytes(const QStringList &files, Joining joining = Joining::Parts);
    // False when a file cannot be opened; error() then tells why.
    bool open();
    QFileDevice::FileError error() const { return error_; }
    void close();

    qint64 size() const override { return size_; }
    bool read(qint64 position, qint64 length, QByteArrayView *out) override;
    qint64 partCount() const override { return joining_ == Joining::Parts ? qint64(files_.size()) : 1; }
    qint64 partStart(qint64 part) const override;

private:
    bool fill(qint64 position, qint64 length);

    std::vector<std::unique_ptr<QFile>> files_;
    Joining joining_;
    std::vector<qint64> starts_;  // where each file begins in the whole
    QFileDevice::FileError error_ = QFileDevice::NoError;
    qint64 size_ = 0;
    QByteArray buffer_;
    qint64 bufferStart_ = 0;
};

} // namespace kestrow
