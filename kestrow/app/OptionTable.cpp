/*
 * Turns a set file into the slots of an OptionTable and back. Reading goes from raw bytes through
 * DecodeSetText to text, then line by line through CommaDelimitedFields, and each field becomes
 * the next slot. GetOption and PutOption work on those slots in place, and WriteSetFile saves the
 * used ones in slot order. An empty key marks a free slot throughout, so counting, storing and
 * writing all test the key and not the value.
 */
#include "kestrow/app/OptionTable.h"

#include "platform/FileLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>

#include <unistd.h>

namespace kestrow {

namespace {

// Narrower than QString::trimmed(): only space and tab count, so other white space in a key or
// value survives.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString TrimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

// Gives at least one field: an empty line yields one empty field, and a comma at the end yields an
// empty last one. For "A=1,2", B=3 with the quotes in the line, the quoted part ends at index 6,
// the comma is at 7, the blank at 8 is skipped, and the fields are A=1,2 and B=3.
QStringList CommaDelimitedFields(const QString &line)
{
    QStringList fields;
    qsizetype at = 0;
    const qsizetype end = line.size();
    while (true) {
        while (at < end && IsBlank(line[at]))
            ++at;
        QString field;
        if (at < end && line[at] == u'"') {
            // Without a closing quote the field runs to the end of the line and is the last one,
            // as comma is then -1.
            const qsizetype close = line.indexOf(u'"', at + 1);
            field = line.mid(at + 1, (close < 0 ? end : close) - at - 1);
            // What stands between the closing quote and the next comma is dropped.
            const qsizetype comma = close < 0 ? -1 : line.indexOf(u',', close + 1);
            fields.append(field);
            if (comma < 0)
                break;
            at = comma + 1;
            continue;
        }
        const qsizetype comma = line.indexOf(u',', at);
        fields.append(line.mid(at, (comma < 0 ? end : comma) - at));
        if (comma < 0)
            break;
        at = comma + 1;
    }
    return fields;
}

namespace {

// Byte 0x80 reads index 0 and 0x9F index 31; bytes outside that range equal their code points.
// Undefined bytes keep their own value as a control code, so decoding cannot fail.
QChar Windows1252(uchar byte)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? QChar(high[byte - 0x80]) : QChar(byte);
}

} // namespace

QString DecodeSetText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when converted to QString, so hasError() has an answer only after
    // this line.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QString fallback;
    fallback.reserve(bytes.size());
    for (char byte : bytes)
        fallback.append(Windows1252(uchar(byte)));
    return fallback;
}

void OptionTable::Clear()
{
    for (Slot &slot : slots_)
        slot = Slot{};
}

int OptionTable::usedCount() const
{
    int used = 0;
    for (const Slot &slot : slots_)
        used += slot.key.isEmpty() ? 0 : 1;
    return used;
}

// Clears first, so a missing file also leaves the table empty. Two keys that are equal both get a
// slot, and GetOption then finds the earlier one.
bool OptionTable::ReadSetFile(const QString &fullPath, const QString &expectedName)
{
    Clear();
    lastFailure_ = ReadFailure::None;
    const QFileInfo info(fullPath);
    const QString found = platform::FindNameIgnoringCase(info.path(), info.fileName());
    if (found.isEmpty() || found.compare(expectedName, Qt::CaseInsensitive) != 0
        || !QFileInfo(info.dir().filePath(found)).isFile()) {
        lastFailure_ = ReadFailure::Missing;
        return false;
    }
    // Every later failure leaves through here, because slots filled before a bad line must not
    // stay behind as half a set.
    auto unreadable = [this] {
        Clear();
        lastFailure_ = ReadFailure::Unreadable;
        return false;
    };
    QFile file(info.dir().filePath(found));
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    // A set is 61 short lines: a file past MaxSetFileBytes, or a line past
    // MaxSetLineBytes, is no set (and is not read into memory whole).
    const QByteArray bytes = file.read(MaxSetFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxSetFileBytes)
        return unreadable();
    // Measures lines in raw bytes before decoding. Either CR or LF ends a line here; a CR LF pair
    // only adds an empty run, which does no harm to the length check.
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end - start > MaxSetLineBytes)
            return unreadable();
        start = end + 1;
    }
    QString text = DecodeSetText(bytes);
    // CR LF must go before the lone CR, or each pair would become two line ends with an empty line
    // between them, and an empty line has no equals sign and fails the read.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Drops just one final line end, so that split() gives no empty last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return unreadable();
    int next = 0;
    for (const QString &line : text.split(u'\n')) {
        for (const QString &field : CommaDelimitedFields(line)) {
            const qsizetype equals = field.indexOf(u'=');
            // One field without an equals sign, or one field more than SlotCount, rejects the
            // whole file. The first equals sign divides: A=b=c gives key A and value b=c.
            if (equals < 0 || next >= SlotCount)
                return unreadable();
            slots_[next++] = {TrimBlanks(field.left(equals)), TrimBlanks(field.mid(equals + 1))};
        }
    }
    return true;
}

// The key must match exactly, letter case and blanks included; PutOption trims its key, this does
// not.
std::optional<QString> OptionTable::GetOption(const QString &key) const
{
    for (const Slot &slot : slots_)
        if (slot.key == key)
            return slot.value;
    return std::nullopt;
}

bool OptionTable::PutOption(const QString &key, const QString &value)
{
    const QString trimmed = TrimBlanks(key);
    // Takes whichever comes first, a free slot or the key, and so relies on used slots standing
    // without gaps from the front.
    for (Slot &slot : slots_) {
        if (slot.key.isEmpty() || slot.key == trimmed) {
            // The value is stored as given; its outer blanks go only when the set is written.
            slot = {trimmed, value};
            return true;
        }
    }
    return false;
}

bool OptionTable::WriteSetFile(const QString &fullPath) const
{
    const QFileInfo info(fullPath);
    QSaveFile file(platform::PathIgnoringCase(info.path(), info.fileName()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const Slot &slot : slots_) {
        if (slot.key.isEmpty())
            continue;
        QString line = TrimBlanks(slot.key) + u'=' + TrimBlanks(slot.value);
        // A comma would split the line into two fields on reading: such a
        // line is written between double quotes, which the reader keeps whole.
        if (line.contains(u',') && !line.contains(u'"'))
            line = u'"' + line + u'"';
        text += line.toUtf8() + "\r\n";
    }
    // flush() hands Qt's buffer to the system and fsync() forces it to the disk, both before
    // commit() renames, so the new name does not appear ahead of its data.
    if (file.write(text) != text.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString SetNameOf(const QString &fileName)
{
    // The search is case-sensitive: work.SET gives WORK, while work.set and .SET give an empty
    // name.
    const qsizetype at = fileName.indexOf(QLatin1String(".SET"));
    return at >= 1 ? fileName.left(at).toUpper() : QString();
}

// Takes an optional sign, digits and at most one dot: -.5kg is -0.5, 1.2.3 is 1.2, and 1e5 is 1
// because exponents are not read. A lone sign, empty text or a number too large for a double gives
// 0.
double LeadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'+' || trimmed[end] == u'-'))
        ++end;
    bool dot = false;
    while (end < trimmed.size() && (trimmed[end].isDigit() || (trimmed[end] == u'.' && !dot))) {
        dot = dot || trimmed[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double number = trimmed.left(end).toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

} // namespace kestrow
