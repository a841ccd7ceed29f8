#pragma once
// Result codes of the two engines and their one-line texts. The zip engine and
// the unzip engine number their results differently; both live in one table.
#include <QString>

namespace zipengine {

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
};
}

// Unzip engine results (property 24).
namespace UnzipResult {
enum : int {
    Ok = 0,
    UnexpectedEnd = 2,
    InvalidStructure = 3,
    OutOfMemory = 4,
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
    SyntaxError = 47,
    DiskFull = 50,
};
}

// The text for a result code: table 0 is the unzip engine's, 1 the zip
// engine's; "< none >" for a code or table not known.
QString GetResultText(int table, qint32 code);

} // namespace zipengine
