/*
 * Turns result numbers into fixed one-line texts, and failed system calls into result numbers. The
 * texts sit in one constant array, and a lookup scans it until engine and code both match. The
 * errno mapping does not use the array and yields zip engine codes, so its result has to be looked
 * up with the Zip table. Neither function keeps state between calls.
 */
#include "zipengine/ResultCodes.h"

#include <cerrno>

namespace zipengine {

namespace {

struct ResultText {
    // Part of the key, since the engines reuse numbers: 9 is FileNotFound for Unzip but Cancelled
    // for Zip.
    ResultTable table;
    int code;
    // Plain ASCII, so the Latin-1 conversion in the lookup gives the text unchanged.
    const char *text;
};

constexpr ResultTable U = ResultTable::Unzip, Z = ResultTable::Zip;

// Rows may stand in any order, but a second row with the same engine and code would never be
// reached.
constexpr ResultText Texts[] = {
    {U, UnzipResult::Ok, "Operation complete - no errors"},
    {U, UnzipResult::UnexpectedEnd, "Unexpected end of zip file"},
    {U, UnzipResult::InvalidStructure, "Zip file structure invalid"},
    {U, UnzipResult::OutOfMemory, "Out of memory"},
    {U, UnzipResult::OutOfMemoryToo, "Out of memory"},
    {U, UnzipResult::FileNotFound, "File not found"},
    {U, UnzipResult::NothingToExtract, "No files to test, extract, etc."},
    {U, UnzipResult::IndexOutOfBounds, "Index out of bounds"},
    {U, UnzipResult::OutputFileError, "Error creating output file"},
    {U, UnzipResult::OpenError, "Error opening archive"},
    {U, UnzipResult::CrcFailure, "Failed CRC check"},
    {U, UnzipResult::Cancelled, "Operation cancelled by user"},
    {U, UnzipResult::SkippedEncrypted, "File skipped, encrypted"},
    {U, UnzipResult::UnknownMethod, "Unknown compression method"},
    {U, UnzipResult::BadPassword, "Bad or missing decrypt code"},
    {U, UnzipResult::Busy, "Busy, can't enter now"},
    {U, UnzipResult::VolumeIdItem, "Can't Extract a Volume ID item"},
    {U, UnzipResult::SyntaxError, "Command syntax error"},
    {U, UnzipResult::Aborted, "Operation cancelled"},
    {U, UnzipResult::NotExtracted, "File(s) not extracted (may be encrypted)"},
    {U, UnzipResult::DiskFull, "Disk full"},

    {Z, ZipResult::Ok, "Operation complete - no errors"},
    {Z, ZipResult::Busy, "Busy, can't enter now"},
    {Z, ZipResult::UnexpectedEnd, "Unexpected end of zip file"},
    {Z, ZipResult::InvalidStructure, "Zip file structure invalid"},
    {Z, ZipResult::OutOfMemory, "Out of memory"},
    {Z, ZipResult::InternalError, "Internal logic error"},
    {Z, ZipResult::EntryTooBigToSplit, "Entry too big to split"},
    {Z, ZipResult::InvalidComment, "Invalid comment format"},
    {Z, ZipResult::InvalidOrOutOfMemory, "Zip invalid, or out of memory"},
    {Z, ZipResult::Cancelled, "Operation cancelled by user"},
    {Z, ZipResult::TempFileFailure, "Temporary file failure"},
    {Z, ZipResult::InputReadFailure, "Input file read failure"},
    {Z, ZipResult::NothingToDo, "Nothing to do!"},
    {Z, ZipResult::MissingZip, "Missing or empty zip file"},
    {Z, ZipResult::DiskFull, "Cannot write file, disc full ?"},
    {Z, ZipResult::CannotCreateOutput, "Could not create output file"},
    {Z, ZipResult::InvalidParameters, "Invalid control parameters"},
    {Z, ZipResult::CouldNotComplete, "Could not complete operation"},
    {Z, ZipResult::FileNotFound, "File not found or permission denied"},
    {Z, ZipResult::WriteError, "Media fault or write error"},
    {Z, ZipResult::InvalidMultiVolume, "Invalid Multi-Volume parameters"},
    {Z, ZipResult::ImproperMultiVolume, "Improper Multi-Volume file use"},
};

} // namespace

QString GetResultText(ResultTable table, qint32 code)
{
    for (const ResultText &entry : Texts)
        if (entry.table == table && entry.code == code)
            return QString::fromLatin1(entry.text);
    // Gaps in one engine's numbering end here too: Unzip has no code 1, while Zip code 1 is Busy.
    return QStringLiteral("< none >");
}

int FromErrno(int error)
{
    // Zero is not singled out and would come back as WriteError, so call this only after a
    // failure, with an errno that no later call has changed.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return ZipResult::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    // Here a folder on the output's path is missing, not an input, hence not FileNotFound.
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EEXIST:
    case ENAMETOOLONG: return ZipResult::CannotCreateOutput;
    // EIO, for example, ends here.
    default: return ZipResult::WriteError;
    }
}

} // namespace zipengine
