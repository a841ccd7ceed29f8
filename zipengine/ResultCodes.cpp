#include "zipengine/ResultCodes.h"

namespace zipengine {

namespace {

struct ResultText {
    ResultTable table;
    int code;
    const char *text;
};

constexpr ResultTable U = ResultTable::Unzip, Z = ResultTable::Zip;

constexpr ResultText Texts[] = {
    {U, 0, "Operation complete - no errors"},
    {U, 2, "Unexpected end of zip file"},
    {U, 3, "Zip file structure invalid"},
    {U, 4, "Out of memory"},
    {U, 5, "Out of memory"},
    {U, 9, "File not found"},
    {U, 11, "No files to test, extract, etc."},
    {U, 25, "Index out of bounds"},
    {U, 28, "Error creating output file"},
    {U, 29, "Error opening archive"},
    {U, 39, "Failed CRC check"},
    {U, 40, "Operation cancelled by user"},
    {U, 41, "File skipped, encrypted"},
    {U, 42, "Unknown compression method"},
    {U, 44, "Bad or missing decrypt code"},
    {U, 45, "Busy, can't enter now"},
    {U, 46, "Can't Extract a Volume ID item"},
    {U, 47, "Command syntax error"},
    {U, 48, "Operation cancelled"},
    {U, 49, "File(s) not extracted (may be encrypted)"},
    {U, 50, "Disk full"},

    {Z, 0, "Operation complete - no errors"},
    {Z, 1, "Busy, can't enter now"},
    {Z, 2, "Unexpected end of zip file"},
    {Z, 3, "Zip file structure invalid"},
    {Z, 4, "Out of memory"},
    {Z, 5, "Internal logic error"},
    {Z, 6, "Entry too big to split"},
    {Z, 7, "Invalid comment format"},
    {Z, 8, "Zip invalid, or out of memory"},
    {Z, 9, "Operation cancelled by user"},
    {Z, 10, "Temporary file failure"},
    {Z, 11, "Input file read failure"},
    {Z, 12, "Nothing to do!"},
    {Z, 13, "Missing or empty zip file"},
    {Z, 14, "Cannot write file, disc full ?"},
    {Z, 15, "Could not create output file"},
    {Z, 16, "Invalid control parameters"},
    {Z, 17, "Could not complete operation"},
    {Z, 18, "File not found or permission denied"},
    {Z, 19, "Media fault or write error"},
    {Z, 20, "Invalid Multi-Volume parameters"},
    {Z, 21, "Improper Multi-Volume file use"},
};

} // namespace

QString GetResultText(int table, qint32 code)
{
    for (const ResultText &entry : Texts)
        if (int(entry.table) == table && entry.code == code)
            return QString::fromLatin1(entry.text);
    return QStringLiteral("< none >");
}

} // namespace zipengine
