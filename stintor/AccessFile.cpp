#include "stintor/AccessFile.h"

#include "platform/FileLookup.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>

namespace stintor {

const Restriction Restrictions[7] = {
    {1, "Disable zip operations (zipping and deleting entries)"},
    {2, "Disable passwords"},
    {4, "Disable deleting entries from zip files"},
    {8, "Restriction 8 (no effect in this version of Kestrow)"},
    {16, "Restriction 16 (no effect in this version of Kestrow)"},
    {32, "Disable option sets (no saving, no new sets, no Set Wizard)"},
    {64, "Disable moving files into zip files"},
};

namespace {
constexpr int Iterations = 120000;
const QString Scheme = QStringLiteral("pbkdf2-sha256");
} // namespace

bool ReadAccessFile(const QString &folder, AccessFile &result)
{
    result = AccessFile{};
    const QString name = platform::FindNameIgnoringCase(folder, AccessFileName);
    if (name.isEmpty())
        return true;
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QString first = lines.value(0).trimmed().section(u',', 0, 0);
    if (first.indexOf(u':') == 5) {
        QString digits;
        for (const QChar c : first.mid(6)) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        const int number = digits.toInt();
        if (number >= 1 && number <= 127)
            result.restrictions = uint16_t(number);
    }
    const QString record = lines.value(1).trimmed();
    if (record.startsWith(Scheme + u'$'))
        result.passwordRecord = record;
    return true;
}

bool WriteAccessFile(const QString &folder, const AccessFile &file)
{
    QSaveFile out(platform::PathIgnoringCase(folder, AccessFileName));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "STNT1:" + QByteArray::number(file.restrictions & 127) + "\r\n" +
                            file.passwordRecord.toUtf8() + "\r\n";
    out.write(text);
    return out.commit();
}

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray key;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; key.size() < length; ++block) {
        QByteArray index(4, '\0');
        qToBigEndian(block, index.data());
        mac.reset();
        mac.addData(salt);
        mac.addData(index);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(length);
}

QString HashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, Iterations, 32);
    return Scheme + u'$' + QString::number(Iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

bool PasswordMatches(const QString &record, const QString &password)
{
    const QStringList parts = record.split(u'$');
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray actual = Pbkdf2Sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    // Compared in full, whatever the first difference.
    unsigned char difference = 0;
    for (int i = 0; i < expected.size(); ++i)
        difference |= uchar(actual[i]) ^ uchar(expected[i]);
    return difference == 0;
}

} // namespace stintor
