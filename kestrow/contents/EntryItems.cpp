/*
 * Turns stored zip entry names into indented list items, keeps the raw names beside them and sorts
 * both together. MakeEntryItem builds an item directly from printable ASCII and otherwise goes
 * through DecodeEntryName, whose character set EntryNameCharset picks. EntryNames packs the bytes
 * into one buffer with a span per row, so reordering touches spans and not bytes. SortEntryRows
 * first checks the order with InOrder and makes sort keys only when a pair is out of place; both
 * must apply the same ordering rules.
 */
#include "kestrow/contents/EntryItems.h"

#include <QStringDecoder>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

namespace {

// Code page 437, bytes 128 to 255.
constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const QString FolderTail = QStringLiteral("*.*");

// The common case: every byte is printable ASCII, so the item is built in one
// pass without decoding.
bool IsPlainAscii(QByteArrayView stored, int *depth)
{
    int slashes = 0;
    for (const char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126)
            return false;  // control characters and text to decode
        if (b == '/')
            ++slashes;
    }
    *depth = slashes < EntryItemDepths ? slashes : EntryItemDepths;
    // The depth is set only on this path; after a false return the caller counts the slashes in
    // the decoded name instead.
    return true;
}

QString AsciiItem(QByteArrayView stored, int depth)
{
    const qsizetype spaces = EntryItemDepths - depth;
    const bool folder = !stored.isEmpty() && stored.back() == '/';
    QString item(spaces + stored.size() + (folder ? FolderTail.size() : 0), Qt::Uninitialized);
    QChar *out = item.data();
    for (qsizetype i = 0; i < spaces; ++i)
        *out++ = u' ';
    for (const char c : stored) {
        *out++ = QChar(char16_t(static_cast<unsigned char>(c)));
    }
    if (folder)
        for (const QChar c : FolderTail)
            *out++ = c;
    return item;
}


} // namespace

NameCharset EntryNameCharset(quint16 flags, quint16 versionMadeBy)
{
    if (flags & 0x0800)
        return NameCharset::Utf8;
    // The high byte names the system the entry was made on: 0x0314 >> 8 is 3, which falls to the
    // default.
    switch (versionMadeBy >> 8) {
    case 0:   // MS-DOS and FAT file systems
    case 6:   // OS/2 HPFS
    case 11:  // Windows NTFS
    case 14:  // VFAT
        return NameCharset::Cp437;
    default:
        return NameCharset::Utf8OrCp437;
    }
}

bool IsUtf8(QByteArrayView bytes)
{
    // What does not survive the way to text and back is not UTF-8 (an
    // unfinished sequence at the end included).
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString ShownEntryName(QString name)
{
    // One UTF-16 unit replaces one, so the length does not change.
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = u'_';
    return name;
}

QString DecodeEntryName(QByteArrayView stored, NameCharset charset)
{
    QString name;
    bool decoded = false;
    if (charset != NameCharset::Cp437) {
        // ConvertInitialBom keeps a leading byte order mark in the text, where the decoder would
        // otherwise skip it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        name = decoder(stored);
        decoded = !decoder.hasError() && IsUtf8(stored);
        // Only names flagged as UTF-8 are patched up here. An unflagged name with a broken
        // sequence drops the attempt and is read again below as code page 437.
        if (!decoded && charset == NameCharset::Utf8) {
            // Each broken sequence came out as the replacement character.
            name.replace(QChar::ReplacementCharacter, u'_');
            decoded = true;
        }
    }
    if (!decoded) {
        // Each byte gives exactly one character, so the size is known beforehand and this reading
        // cannot fail. Byte 0x81, for example, takes Cp437High[1], which is U+00FC.
        name.resize(stored.size());
        QChar *out = name.data();
        for (const char c : stored) {
            const auto b = static_cast<unsigned char>(c);
            *out++ = QChar(b < 128 ? char16_t(b) : Cp437High[b - 128]);
        }
    }
    return ShownEntryName(std::move(name));
}

QString MakeEntryItem(QByteArrayView stored, NameCharset charset)
{
    int depth = 0;
    // Printable ASCII reads the same in UTF-8 and code page 437, so charset does not matter on
    // this path.
    if (IsPlainAscii(stored, &depth))
        return AsciiItem(stored, depth);
    QString name = DecodeEntryName(stored, charset);
    const qsizetype slashes = name.count(u'/');
    depth = slashes < EntryItemDepths ? int(slashes) : EntryItemDepths;
    if (name.endsWith(u'/'))
        name += FolderTail;
    return QString(EntryItemDepths - depth, u' ') + name;
}

void EntryNames::append(QByteArrayView name)
{
    // The span takes the buffer's size as its start, so it must be recorded before the bytes are
    // appended.
    spans_.append(Span{bytes_.size(), name.size()});
    bytes_.append(name);
}

QByteArrayView EntryNames::at(qsizetype row) const
{
    const Span &span = spans_.at(row);
    // The view points into bytes_ and owns nothing: it must not be used after a later append or
    // clear. The row must be within size().
    return QByteArrayView(bytes_).sliced(span.start, span.length);
}

EntryNames EntryNames::rows(const std::vector<qsizetype> &order) const
{
    EntryNames picked;
    // Qt shares the buffer until one side changes it, so this copies no bytes. The spans stay
    // valid because the whole buffer is kept, including the names of rows that were not picked.
    picked.bytes_ = bytes_;
    picked.spans_.reserve(qsizetype(order.size()));
    for (const qsizetype row : order)
        picked.spans_.append(spans_.at(row));
    return picked;
}

QList<QByteArray> EntryNames::toList() const
{
    QList<QByteArray> list;
    list.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        list.append(at(row).toByteArray());
    return list;
}

void EntryNames::clear()
{
    bytes_.clear();
    spans_.clear();
}

namespace {

// Each item's sort key, made once: the item case-folded (as a comparison
// ignoring case folds each character), one key after another in one buffer.
// A list of ASCII items keeps its keys as bytes, any other as UTF-16 units;
// both compare unit by unit, the shorter of two equal starts first.
template <class Unit>
struct SortKeys {
    std::basic_string<Unit> units;
    struct Row {
        qsizetype start;
        qint32 length;  // an item and a list row fit an int
        qint32 row;
    };
    std::vector<Row> rows;

    std::basic_string_view<Unit> Of(const Row &row) const
    {
        return std::basic_string_view<Unit>(units.data() + row.start, size_t(row.length));
    }
};

SortKeys<char> AsciiKeys(const QStringList &items, qsizetype units)
{
    SortKeys<char> keys;
    // ASCII folding keeps every length, so units must be the exact sum of the item sizes: the loop
    // writes through a bare pointer without checking. Every character must be below 0x80, or the
    // cast to char would cut it.
    keys.units.resize(size_t(units));
    keys.rows.reserve(size_t(items.size()));
    char *out = keys.units.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        for (const QChar c : item) {
            const char16_t u = c.unicode();
            *out++ = char(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
        }
        keys.rows.push_back({start, qint32(item.size()), qint32(i)});
        start += item.size();
    }
    return keys;
}

SortKeys<char16_t> FoldedKeys(const QStringList &items, qsizetype units)
{
    SortKeys<char16_t> keys;
    keys.units.reserve(size_t(units));
    keys.rows.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString folded = items.at(i).toCaseFolded();
        // Start and length come from the folded text and not from the item, so units serves here
        // only as a size to reserve.
        keys.rows.push_back({qsizetype(keys.units.size()), qint32(folded.size()), qint32(i)});
        keys.units.append(reinterpret_cast<const char16_t *>(folded.utf16()), size_t(folded.size()));
    }
    return keys;
}

// The rows in the order their keys give: ignoring case, then by case, then
// by the names' bytes.
template <class Unit>
std::vector<qsizetype> SortedOrder(SortKeys<Unit> keys, const EntryRows &rows, bool named)
{
    using Row = typename SortKeys<Unit>::Row;
    // Sorting moves only the small key rows; the items and names are looked up by row number on a
    // tie. "a.txt" and "A.txt" share a key, and the exact comparison then puts "A.txt" first. Rows
    // equal in everything compare false both ways, as std::sort requires.
    std::sort(keys.rows.begin(), keys.rows.end(), [&](const Row &a, const Row &b) {
        if (const int blind = keys.Of(a).compare(keys.Of(b)))
            return blind < 0;
        const QStringView x = rows.items.at(a.row), y = rows.items.at(b.row);
        if (const int exact = x.compare(y))
            return exact < 0;
        return named && rows.names.at(a.row) < rows.names.at(b.row);
    });
    std::vector<qsizetype> order;
    order.reserve(keys.rows.size());
    for (const Row &row : keys.rows)
        order.push_back(row.row);
    return order;
}

// Whether two items stand in the list's order; ASCII is folded here, the
// rest by Qt's comparison ignoring case (the same folding as the keys').
bool InOrder(const EntryRows &rows, bool named, qsizetype a, qsizetype b)
{
    const QString &x = rows.items.at(a), &y = rows.items.at(b);
    const qsizetype common = std::min(x.size(), y.size());
    int blind = 0;
    for (qsizetype i = 0; i < common && blind == 0; ++i) {
        const char16_t c = x.at(i).unicode(), d = y.at(i).unicode();
        // From the first pair with a non-ASCII character on, Qt compares the rest; the part before
        // it is already known to be equal.
        if (c >= 0x80 || d >= 0x80) {
            blind = QStringView(x).sliced(i).compare(QStringView(y).sliced(i), Qt::CaseInsensitive);
            break;
        }
        // Only the sign of the difference matters: 'B' against 'a' gives 98 - 97 = 1, so x belongs
        // after y.
        blind = int(c >= u'A' && c <= u'Z' ? c + 32 : c) - int(d >= u'A' && d <= u'Z' ? d + 32 : d);
    }
    // With equal starts the shorter item comes first, as it does among the keys.
    if (blind == 0)
        blind = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    if (blind != 0)
        return blind < 0;
    if (const int exact = x.compare(y))
        return exact < 0;
    // Asks whether b belongs before a and negates that, so two identical rows count as in order
    // and do not set off a sort.
    return !named || !(rows.names.at(b) < rows.names.at(a));
}

} // namespace

void SortEntryRows(EntryRows &rows)
{
    const qsizetype count = rows.items.size();
    // Names take part only when there is one for each item; otherwise they neither break ties nor
    // get reordered.
    const bool named = rows.names.size() == count;
    // An archive written in order is only checked: no keys are made.
    qsizetype row = 1;
    // Comparing neighbours is enough to prove the whole list sorted. Lists of no or one item skip
    // the loop and return at once.
    while (row < count && InOrder(rows, named, row - 1, row))
        ++row;
    if (row >= count)
        return;
    qsizetype units = 0;
    bool ascii = true;
    // One pass finds both the size of the key buffer and whether the byte keys will do.
    for (const QString &item : std::as_const(rows.items)) {
        units += item.size();
        for (const QChar c : item)
            ascii = ascii && c.unicode() < 0x80;
    }
    const std::vector<qsizetype> order = ascii ? SortedOrder(AsciiKeys(rows.items, units), rows, named)
                                               : SortedOrder(FoldedKeys(rows.items, units), rows, named);
    QStringList items;
    items.reserve(count);
    // The order holds each row exactly once, so every item can be moved out without being needed
    // again.
    for (const qsizetype i : order)
        items.append(std::move(rows.items[i]));
    rows.items = std::move(items);
    // The names must take the same order as the items, or a row would stand for another entry's
    // name.
    if (named)
        rows.names = rows.names.rows(order);
}

int EntryListColumns(qsizetype longestItem, bool anyEntry)
{
    constexpr int MostColumns = 8;
    if (!anyEntry)
        return MostColumns;
    const qint64 divisor = qint64(longestItem) + 1;
    qint64 columns = 100 / divisor;
    const qint64 twiceRest = 2 * (100 % divisor);
    // Rounds in whole numbers, comparing twice the remainder with the divisor. A longest item of
    // 26 gives 100 / 27 = 3 rest 19, and 38 > 27 makes it 4; one of 39 gives 2.5, a tie that stays
    // at the even 2. Items of 199 characters or more give 0.
    if (twiceRest > divisor || (twiceRest == divisor && columns % 2 == 1))
        ++columns;
    return columns < MostColumns ? int(columns) : MostColumns;
}

} // namespace kestrow
