#pragma once
// Result codes of the two engines and their one-line texts. The zip engine and
// the unzip engine number their results differently; both live in one table,
// and every code the table holds has a name here.
#include <QString>

namespace zipengine {

// Which engine's numbering a code belongs to.
enum class ResultTable { Unzip = 0, Zip = 1 };

// Zip engine results (property 38).
namespace ZipResult {
enum : int {
    Ok = 0,
    Busy = 1,
    UnexpectedEnd = 2,
    InvalidStructure = 3,
    OutOfMemory = 4,
    InternalError = 5,
    EntryTooBigToSplit = 6,
    InvalidComment = 7,
    InvalidOrOutOfMemory = 8,
    Cancelled = 9,
    TempFileFailure = 10,
    InputReadFailure = 11,
    NothingToDo = 12,
    MissingZip = 13,
    DiskFull = 14,
    CannotCreateOutput = 15,
    InvalidParameters = 16,   // also: two files would get the same entry name
    CouldNotComplete = 17,
    FileNotFound = 18,
    WriteError = 19,
    InvalidMultiVolume = 20,
    ImproperMultiVolume = 21,
};
}

// Unzip engine results (property 24).
namespace UnzipResult {
enum : int {
    Ok = 0,
    UnexpectedEnd = 2,
    InvalidStructure = 3,
    OutOfMemory = 4,
    OutOfMemoryToo = 5,  // the table's second "Out of memory"
    FileNotFound = 9,
    NothingToExtract = 11,
    IndexOutOfBounds = 25,
    OutputFileError = 28,
    OpenError = 29,
    CrcFailure = 39,
    Cancelled = 40,
    SkippedEncrypted = 41,
    UnknownMethod = 42,
    BadPassword = 44,
    Busy = 45,
    VolumeIdItem = 46,
    SyntaxError = 47,
    Aborted = 48,       // "Operation cancelled", not by the user
    NotExtracted = 49,  // "File(s) not extracted (may be encrypted)"
    DiskFull = 50,
};
}

// The text for a result code of the given engine's table; "< none >" for a
// code the table does not hold (or a table value outside the enumeration).
QString GetResultText(ResultTable table, qint32 code);

// The zip engine's result for a system call on its output that failed with
// `error` (creating, writing, closing or renaming a work file, a part or the
// zip): DiskFull for a full medium or quota, CannotCreateOutput when the output
// cannot be made there (no permission, a read-only medium, a missing or
// non-folder path, a name already taken or too long), WriteError otherwise.
int FromErrno(int error);

} // namespace zipengine
