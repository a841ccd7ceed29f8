#pragma once
// One table of file name patterns and the names of one folder they take,
// run by every caller of the shared matcher (the window's listing, the zip
// engine's source collection), so that what the window lists is what is zipped.
#include <QList>
#include <QStringList>

namespace testsupport {

// The files of the fixture folder (no hidden ones).
inline QStringList NamePatternFolderNames()
{
    return {QStringLiteral("Makefile"), QStringLiteral("README"), QStringLiteral("a.txt"), QStringLiteral("B.TXT"),
            QStringLiteral("notes.md"), QStringLiteral("x"), QStringLiteral("x.y.z"), QStringLiteral("a-b-c-d.log"),
            QStringLiteral("caf\u00e9.txt"), QStringLiteral("CAF\u00c9.md"), QStringLiteral("data1.xls"),
            QStringLiteral("data12.xls")};
}

struct NamePatternRow {
    const char *label;
    QString pattern;
    QStringList takes;  // sorted
};

inline QList<NamePatternRow> NamePatternRows()
{
    QStringList all = NamePatternFolderNames();
    all.sort();
    return {
        {"every file", QStringLiteral("*.*"), all},
        {"star alone", QStringLiteral("*"), all},
        {"star dot: no extension", QStringLiteral("*."), {"Makefile", "README", "x"}},
        {"extension, case-blind", QStringLiteral("*.txt"), {"B.TXT", "a.txt", QStringLiteral("caf\u00e9.txt")}},
        {"typed in capitals", QStringLiteral("*.TXT"), {"B.TXT", "a.txt", QStringLiteral("caf\u00e9.txt")}},
        {"question mark is one character", QStringLiteral("?.txt"), {"B.TXT", "a.txt"}},
        {"question mark over a UTF-8 letter", QStringLiteral("caf?.*"),
         {QStringLiteral("CAF\u00c9.md"), QStringLiteral("caf\u00e9.txt")}},
        {"a non-ASCII letter ignores case", QStringLiteral("caf\u00e9.m*"), {QStringLiteral("CAF\u00c9.md")}},
        {"name.* also takes the bare name", QStringLiteral("x.*"), {"x", "x.y.z"}},
        {"typed name in another case", QStringLiteral("readme.*"), {"README"}},
        {"name without extension", QStringLiteral("make*."), {"Makefile"}},
        {"several stars", QStringLiteral("*-*-*-*.log"), {"a-b-c-d.log"}},
        {"question mark needs a character", QStringLiteral("data?.xls"), {"data1.xls"}},
        {"star in the name", QStringLiteral("data*.xls"), {"data1.xls", "data12.xls"}},
        {"nothing matches", QStringLiteral("*.xyz"), {}},
    };
}

} // namespace testsupport
