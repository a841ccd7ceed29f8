/*
 * Finds, reads and writes the access-control file. Reading goes from the folder to a size-limited
 * block of bytes, then through ParseAccessFile, which decodes the text, splits its lines and has
 * RestrictionsOfField take the number. Writing builds the bytes in AccessFileBytes and replaces
 * the file in one step. ReadAccessFlags reduces a read to the bare restriction number.
 */
#include "kestrow/app/AccessControl.h"

#include "kestrow/app/OptionTable.h"
#include "common/CommandPath.h"
#include "platform/FileLookup.h"
#include "platform/InstalledLayout.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>

namespace kestrow {

namespace {

QString DecodeAccessText(const QByteArray &bytes)
{
    // A byte-order mark (as editors write one) names the encoding; the mark
    // itself is not part of the text.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    // A UTF-8 mark is cut off below and the rest goes through DecodeSetText like unmarked text.
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked, QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes);
    }
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    return DecodeSetText(utf8Mark ? bytes.mid(3) : bytes);
}

} // namespace

QString AccessFolderFor(const QString &programFolder, const QString &systemFolder)
{
    // An installed copy's prefix belongs to the package: a file left there
    // (by an older copy or by hand) restricts nothing and nothing is saved there.
    return common::WithTrailingSeparator(platform::IsInstalledProgramFolder(programFolder) ? systemFolder
                                                                                            : programFolder);
}

uint16_t RestrictionsOfField(const QString &field)
{
    if (field.indexOf(u':') != 5)
        return 0;
    const double number = std::round(LeadingNumber(field.mid(6)));
    // "STNT1:36" gives 36, that is NoSavingSets (32) and NoDeleting (4); 128 gives 0, not a masked
    // value.
    return number >= 1 && number <= double(AllRestrictions) ? uint16_t(number) : 0;
}

AccessFile ParseAccessFile(const QByteArray &bytes)
{
    QString text = DecodeAccessText(bytes);
    // CR LF goes first: replacing CR alone first would make two line ends of it and move the
    // password record off the second line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    AccessFile file;
    // split() gives at least one line even for empty text, so front() has an element.
    const QStringList fields = CommaDelimitedFields(lines.front());
    file.restrictions = RestrictionsOfField(fields.isEmpty() ? QString() : fields.front());
    file.passwordRecord = lines.value(1).trimmed();
    return file;
}

bool ReadAccessFile(const QString &folder, AccessFile &result)
{
    result = AccessFile{};
    const QString name = platform::FindNameIgnoringCase(folder, AccessFileName);
    if (name.isEmpty())
        return true;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The one extra byte tells a file over the limit from one exactly at it, without reading the
    // rest.
    const QByteArray bytes = file.read(OptionTable::MaxSetFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > OptionTable::MaxSetFileBytes)
        return false;
    result = ParseAccessFile(bytes);
    return true;
}

QByteArray AccessFileBytes(const AccessFile &file)
{
    QString record = file.passwordRecord;
    // A line end inside the record would cut it short at the next read.
    record.remove(u'\r').remove(u'\n');
    return "STNT1:" + QByteArray::number(file.restrictions & AllRestrictions) + "\r\n" + record.toUtf8() + "\r\n";
}

bool WriteAccessFile(const QString &folder, const AccessFile &file)
{
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile out(platform::PathIgnoringCase(folder, AccessFileName));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = AccessFileBytes(file);
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

uint16_t ReadAccessFlags(const QString &folder)
{
    AccessFile file;
    return ReadAccessFile(folder, file) ? file.restrictions : 0;
}

} // namespace kestrow
