// The README's property tables say what the engines' one table holds: every
// number with its name, type, reset value and whether it is read-only, and
// nothing the engines do not have. The enumerations name the same numbers.
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QFile>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QtTest>

#include <map>

using namespace zipengine;

namespace {

// One property as the README gives it. The cells stay text, and Compare turns the engine's values
// into the same spelling instead of parsing these.
struct ReadmeRow {
    QString name, type, reset;
    bool readOnly = false;
};

// Gives the word the README uses. A value outside the enumeration gives an empty string, which
// matches no filled type cell.
QString TypeText(PropertyType type)
{
    switch (type) {
    case PropertyType::Boolean: return QStringLiteral("bool");
    case PropertyType::Int16: return QStringLiteral("int16");
    case PropertyType::Int32: return QStringLiteral("int32");
    case PropertyType::Int64: return QStringLiteral("int64");
    case PropertyType::String: return QStringLiteral("string");
    }
    return {};
}

// An invalid variant means no reset value and reads "none", while an empty string reads as two
// quotes, so the two stay apart. Bool is handled before the numbers, as it would otherwise come
// out as 1 or 0.
QString ResetText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("none");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::QString)
        return u'"' + value.toString() + u'"';
    return QString::number(value.toLongLong());
}

// "4, 5" and "23–27" name several numbers; the other cells give one value for
// all of them or one each.
QList<int> Numbers(const QString &cell)
{
    QList<int> numbers;
    for (const QString &part : cell.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(QRegularExpression(QStringLiteral("[–-]")));
        // A part without a dash splits into one piece, which is then both first and last: "4"
        // gives 4, and "23–27" gives 23, 24, 25, 26, 27. Text that is no number becomes 0, which
        // Compare then looks up like any other number.
        const int first = range.value(0).toInt(), last = range.value(range.size() - 1).toInt();
        for (int n = first; n <= last; ++n)
            numbers.append(n);
    }
    return numbers;
}

// The table that follows the heading line starting with `heading`.
std::map<int, ReadmeRow> ReadTable(const QString &heading)
{
    QFile file(QStringLiteral(KESTROW_SOURCE_DIR "/zipengine/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("README not readable");
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    std::map<int, ReadmeRow> rows;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(heading))
        ++i;
    // If the heading is missing, i is already at the end, both following loops stop at once and
    // the map stays empty, which Compare reports as a failure.
    while (++i < lines.size() && !lines[i].startsWith(QStringLiteral("| No.")))
        ;
    // Skips the heading row and the line of dashes below it, then reads until the first line that
    // is not a table row.
    for (i += 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        // Cuts off the outer bars, so that the number is cell 0 and splitting gives no empty cells
        // at the ends.
        QStringList cells = lines[i].mid(1, lines[i].size() - 2).split(u'|');
        for (QString &cell : cells)
            cell = cell.trimmed();
        const QList<int> numbers = Numbers(cells.value(0));
        const QStringList names = cells.value(1).remove(u'`').split(QStringLiteral(", "));
        const QStringList types = cells.value(2).split(QStringLiteral(", "));
        const QStringList resets = cells.value(3).split(QStringLiteral(", "));
        for (qsizetype k = 0; k < numbers.size(); ++k) {
            ReadmeRow row;
            // Each number needs its own name. A mismatch puts in a text no property has, so the
            // name check in Compare fails and shows the reason; a number listed twice is handled
            // the same way below.
            row.name = names.size() == numbers.size() ? names[k] : QStringLiteral("(names do not match numbers)");
            // One type applies to all numbers of the row, several are taken in turn. If there are
            // too few, value() gives an empty string and the comparison fails.
            row.type = types.value(types.size() == 1 ? 0 : k);
            row.reset = resets.value(resets.size() == 1 ? 0 : k);
            if (row.reset == u"–")
                row.reset = QStringLiteral("none");
            row.readOnly = cells.value(4).contains(QStringLiteral("read-only"));
            if (rows.count(numbers[k]))
                row.name = QStringLiteral("(number listed twice)");
            rows[numbers[k]] = row;
        }
    }
    return rows;
}

// Checks in every direction: each engine property against the enumeration and the README, then
// README rows and enumeration keys the engine lacks. The first mismatch returns from here, so
// later ones show up after it is settled.
void Compare(const QString &heading, std::span<const PropertyDefinition> table, const QMetaEnum &names)
{
    const std::map<int, ReadmeRow> readme = ReadTable(heading);
    QVERIFY2(!readme.empty(), qPrintable(heading));
    std::map<int, const PropertyDefinition *> code;
    for (const PropertyDefinition &definition : table) {
        // Without this check a number used twice in the engine's table would overwrite the earlier
        // entry in the map and go unnoticed.
        QVERIFY2(!code.count(definition.number), qPrintable(QString::number(definition.number)));
        code[definition.number] = &definition;
    }
    for (const auto &[number, definition] : code) {
        const QString where = heading + QStringLiteral(", property ") + QString::number(number);
        QCOMPARE_EQ(names.valueToKey(number), QByteArray(definition->name));
        const auto row = readme.find(number);
        QVERIFY2(row != readme.end(), qPrintable(where + QStringLiteral(" is missing from the README")));
        QCOMPARE(row->second.name, QString::fromLatin1(definition->name));
        QCOMPARE(row->second.type, TypeText(definition->type));
        QCOMPARE(row->second.reset, ResetText(definition->resetValue));
        QVERIFY2(row->second.readOnly == definition->readOnly, qPrintable(where + QStringLiteral(": read-only")));
    }
    for (const auto &[number, row] : readme)
        QVERIFY2(code.count(number), qPrintable(heading + QStringLiteral(": the README names property ")
                                                + QString::number(number) + QStringLiteral(", the engine has none")));
    // The loop over the properties finds a number without a key; this one finds a key whose number
    // no property has.
    for (int k = 0; k < names.keyCount(); ++k)
        QVERIFY2(code.count(names.value(k)), names.key(k));
}

} // namespace

class TestPropertyReadme : public QObject {
    Q_OBJECT
private slots:
    void zip_engine_table_matches_the_readme()
    {
        Compare(QStringLiteral("## Zip engine"), ZipEngine::Properties(), QMetaEnum::fromType<ZipEngine::Number>());
    }
    void unzip_engine_table_matches_the_readme()
    {
        Compare(QStringLiteral("## Unzip engine"), UnzipEngine::Properties(),
                QMetaEnum::fromType<UnzipEngine::Number>());
    }
};

QTEST_GUILESS_MAIN(TestPropertyReadme)
#include "test_zipengine_property_readme.moc"
