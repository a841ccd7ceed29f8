// Result texts of both engines, exactly as the program shows them.
#include "zipengine/ResultCodes.h"

#include <QTest>

#include <cerrno>

// Checks two lookups of the engine row by row: the text for a table and code, and the result code
// for an errno value. Qt Test runs the slot ending in _data first to fill the rows, then calls the
// slot of the same name without that ending once per row. Rows share no state, so one that fails
// does not stop the others.
class TestResultTexts : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void output_failures_data();
    void output_failures();
};

void TestResultTexts::texts_data()
{
    // QFETCH in texts() finds the columns by these names and needs the same types; each row
    // streams its values in this order.
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The two tables number their codes separately: 9 is "File not found" in table 0 but
    // "Operation cancelled by user" in table 1. The last rows pin the fallback text for gaps (0,
    // 12), the code just past the end (1, 22), negative codes, and a code that only the other
    // table holds (1, 45).
    const QList<std::tuple<int, int, const char *>> rows = {
        {0, 0, "Operation complete - no errors"}, {0, 2, "Unexpected end of zip file"},
        {0, 3, "Zip file structure invalid"}, {0, 4, "Out of memory"}, {0, 5, "Out of memory"},
        {0, 9, "File not found"}, {0, 11, "No files to test, extract, etc."}, {0, 25, "Index out of bounds"},
        {0, 28, "Error creating output file"}, {0, 29, "Error opening archive"}, {0, 39, "Failed CRC check"},
        {0, 40, "Operation cancelled by user"}, {0, 41, "File skipped, encrypted"},
        {0, 42, "Unknown compression method"}, {0, 44, "Bad or missing decrypt code"},
        {0, 45, "Busy, can't enter now"}, {0, 46, "Can't Extract a Volume ID item"},
        {0, 47, "Command syntax error"}, {0, 48, "Operation cancelled"},
        {0, 49, "File(s) not extracted (may be encrypted)"}, {0, 50, "Disk full"},
        {1, 0, "Operation complete - no errors"}, {1, 1, "Busy, can't enter now"},
        {1, 2, "Unexpected end of zip file"}, {1, 3, "Zip file structure invalid"}, {1, 4, "Out of memory"},
        {1, 5, "Internal logic error"}, {1, 6, "Entry too big to split"}, {1, 7, "Invalid comment format"},
        {1, 8, "Zip invalid, or out of memory"}, {1, 9, "Operation cancelled by user"},
        {1, 10, "Temporary file failure"}, {1, 11, "Input file read failure"}, {1, 12, "Nothing to do!"},
        {1, 13, "Missing or empty zip file"}, {1, 14, "Cannot write file, disc full ?"},
        {1, 15, "Could not create output file"}, {1, 16, "Invalid control parameters"},
        {1, 17, "Could not complete operation"}, {1, 18, "File not found or permission denied"},
        {1, 19, "Media fault or write error"}, {1, 20, "Invalid Multi-Volume parameters"},
        {1, 21, "Improper Multi-Volume file use"},
        // Codes a table does not hold, and tables that do not exist.
        {0, 1, "< none >"}, {1, 45, "< none >"}, {0, 12, "< none >"}, {1, -1, "< none >"}, {0, -40, "< none >"},
        {2, 0, "< none >"}, {-1, 3, "< none >"}, {1, 22, "< none >"}, {0, 51, "< none >"},
    };
    // The name is built from both numbers, as in "table 1 code 9", so a failure shows which pair
    // broke.
    for (const auto &[table, code, text] : rows)
        QTest::addRow("table %d code %d", table, code) << table << code << QString::fromLatin1(text);
}

void TestResultTexts::texts()
{
    QFETCH(int, table);
    QFETCH(int, code);
    QFETCH(QString, text);
    // The column is a plain int so that rows can hold 2 and -1; the cast hands them to the lookup,
    // which must still answer "< none >".
    QCOMPARE(zipengine::GetResultText(zipengine::ResultTable(table), code), text);
}

// What a failed create, write, close or rename of the engine's output reports.
void TestResultTexts::output_failures_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("result");
    using namespace zipengine;
    // Three groups: no room or quota left, a path or permission that refuses the file, and other
    // write failures. EFBIG belongs to the last group, not to DiskFull.
    const QList<std::tuple<const char *, int, int>> rows = {
        {"ENOSPC", ENOSPC, ZipResult::DiskFull},
        {"EDQUOT", EDQUOT, ZipResult::DiskFull},
        {"EACCES", EACCES, ZipResult::CannotCreateOutput},
        {"EPERM", EPERM, ZipResult::CannotCreateOutput},
        {"EROFS", EROFS, ZipResult::CannotCreateOutput},
        {"ENOENT", ENOENT, ZipResult::CannotCreateOutput},
        {"ENOTDIR", ENOTDIR, ZipResult::CannotCreateOutput},
        {"EISDIR", EISDIR, ZipResult::CannotCreateOutput},
        {"EEXIST", EEXIST, ZipResult::CannotCreateOutput},
        {"ENAMETOOLONG", ENAMETOOLONG, ZipResult::CannotCreateOutput},
        {"EIO", EIO, ZipResult::WriteError},
        {"EFBIG", EFBIG, ZipResult::WriteError},
        {"ENXIO", ENXIO, ZipResult::WriteError},
        {"EBADF", EBADF, ZipResult::WriteError},
    };
    for (const auto &[name, error, result] : rows)
        QTest::newRow(name) << error << result;
}

void TestResultTexts::output_failures()
{
    QFETCH(int, error);
    QFETCH(int, result);
    // The errno value is passed as an argument, so no real disk failure has to be provoked.
    QCOMPARE(zipengine::FromErrno(error), result);
}

QTEST_GUILESS_MAIN(TestResultTexts)
#include "test_zipengine_results.moc"
