/*
 * Reads entries of a ZIP archive as a stream through libarchive. Open positions on a name and Read
 * then delivers its data piece by piece. Both share one archive handle, which is null before the
 * first Open and after a failure, and Open makes a new one when needed.
 */
#include "zipengine/AesEntryReader.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace zipengine {

AesEntryReader::AesEntryReader(const QString &archivePath, const QByteArray &password)
    : path_(QFile::encodeName(archivePath)), password_(password)
{
}

AesEntryReader::~AesEntryReader()
{
    if (archive_)
        archive_read_free(archive_);
}

// Libarchive only moves forward, so going back means a new handle. On failure archive_ is left
// null.
bool AesEntryReader::Restart()
{
    if (archive_)
        archive_read_free(archive_);
    archive_ = archive_read_new();
    if (!archive_)
        return false;
    archive_read_support_format_zip_seekable(archive_);
    if (!password_.isEmpty())
        archive_read_add_passphrase(archive_, password_.constData());
    if (archive_read_open_filename(archive_, path_.constData(), 1 << 16) != ARCHIVE_OK) {
        archive_read_free(archive_);
        archive_ = nullptr;
        return false;
    }
    return true;
}

AesEntryReader::Status AesEntryReader::Advance(const QString &entryName)
{
    struct archive_entry *entry = nullptr;
    while (archive_read_next_header(archive_, &entry) == ARCHIVE_OK) {
        const char *utf8 = archive_entry_pathname_utf8(entry);
        // Names without a UTF-8 form are decoded in the local file name encoding.
        const QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
        if (name == entryName)
            return Status::Ok;
    }
    return Status::NotFound;
}

AesEntryReader::Status AesEntryReader::Open(const QString &entryName)
{
    // Entries asked for in archive order take one pass. After the fifth entry, asking for the
    // second runs to the end, then restarts and finds it.
    if (archive_ && Advance(entryName) == Status::Ok)
        return Status::Ok;
    if (!Restart())
        return Status::DataError;
    return Advance(entryName);
}

// Needs a successful Open first, as archive_ is not checked.
qint64 AesEntryReader::Read(char *buffer, size_t length, Status *status)
{
    const la_ssize_t n = archive_read_data(archive_, buffer, length);
    if (n >= 0) {
        *status = n == 0 ? Status::End : Status::Ok;
        return n;
    }
    const char *message = archive_error_string(archive_);
    // The error text alone tells a password problem from damaged data.
    const bool password = message && QByteArray(message).contains("passphrase");
    *status = password ? Status::BadPassword : Status::DataError;
    // The reader cannot go on after a failed entry.
    archive_read_free(archive_);
    archive_ = nullptr;
    return -1;
}

} // namespace zipengine
