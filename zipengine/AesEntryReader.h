#pragma once
// Reads WinZip AES entries of the AE-2 kind (written by 7-Zip and WinZip:
// their CRC field is 0 and the data is authenticated instead). libzip 1.7.3
// reports every such entry as a CRC failure, so their data comes through
// libarchive, which checks the authentication code.
#include <QByteArray>
#include <QString>

struct archive;

namespace zipengine {

class AesEntryReader {
public:
    enum class Status { Ok, End, BadPassword, DataError, NotFound };

    AesEntryReader(const QString &archivePath, const QByteArray &password);
    ~AesEntryReader();
    AesEntryReader(const AesEntryReader &) = delete;
    AesEntryReader &operator=(const AesEntryReader &) = delete;

    // Positions on the entry of this name (searching on, then from the start).
    Status Open(const QString &entryName);
    // Bytes read into buffer (0 at the end), or -1 with Status in `status`.
    qint64 Read(char *buffer, size_t length, Status *status);

private:
    bool Restart();
    Status Advance(const QString &entryName);

    QByteArray path_;
    QByteArray password_;
    struct archive *archive_ = nullptr;
};

} // namespace zipengine
