/*
 * Turns an administrator password into a text record that describes itself, and checks a typed
 * password against such a record. HashPassword joins scheme, iteration count, salt and hash with
 * "$"; PasswordMatches splits them again and repeats Pbkdf2Sha256 with the count and salt it finds
 * there. The table pairs each restriction bit with the text shown for it.
 */
#include "stintor/AccessFile.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

namespace stintor {

const Restriction Restrictions[7] = {
    {kestrow::NoZipOperations, "Disable zip operations (zipping and deleting entries)"},
    {kestrow::NoPasswords, "Disable passwords"},
    {kestrow::NoDeleting, "Disable deleting entries from zip files"},
    {kestrow::UnusedRestriction8, "Restriction 8 (no effect in this version of Kestrow)"},
    {kestrow::UnusedRestriction16, "Restriction 16 (no effect in this version of Kestrow)"},
    {kestrow::NoSavingSets, "Disable option sets (no saving, no new sets, no Set Wizard)"},
    {kestrow::NoMovingFiles, "Disable moving files into zip files"},
};

namespace {
// Applies to new records only: a check takes the count from the record, so changing this leaves
// existing records usable.
constexpr int Iterations = 120000;
const QString Scheme = QStringLiteral("pbkdf2-sha256");
} // namespace

bool IsPasswordRecord(const QString &record) { return record.startsWith(Scheme + u'$'); }

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray key;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Each pass yields 32 bytes and blocks count from 1, so 40 bytes would take two passes, with
    // the last 24 bytes cut off.
    for (quint32 block = 1; key.size() < length; ++block) {
        QByteArray index(4, '\0');
        qToBigEndian(block, index.data());
        mac.reset();
        mac.addData(salt);
        mac.addData(index);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Starts at 1 because u already holds the first round.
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
    // Base64 has no "$" in its alphabet, so splitting the record gives exactly four parts.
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
    // With an empty hash the loop below would compare nothing and accept every password.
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
