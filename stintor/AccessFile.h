#pragma once
// The access-control file KESTROW.SYS as Stintor writes it. Its first line is
// what Kestrow reads: a five-character administrator field ("STNT1", the
// layout of this file), ":" and the restriction number. The second line holds
// the administrator's password as a salted PBKDF2-HMAC-SHA256 hash
// ("pbkdf2-sha256$<iterations>$<salt>$<hash>", base64); the password itself is
// never stored.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace stintor {

inline const QString AccessFileName = QStringLiteral("KESTROW.SYS");

// The restrictions, one bit each (1 to 64).
struct Restriction {
    uint16_t bit;
    const char *text;
};
extern const Restriction Restrictions[7];

struct AccessFile {
    uint16_t restrictions = 0;
    QString passwordRecord;  // empty: no administrator password set yet
};

// Reads the file in `folder` (its name ignoring case). A missing file gives
// no restrictions and no password; false only when a file is there but
// cannot be read.
bool ReadAccessFile(const QString &folder, AccessFile &file);
// Writes the file beside the old one and renames it over it; false, with the
// old file untouched, on any failure.
bool WriteAccessFile(const QString &folder, const AccessFile &file);

// A new record for a password (a fresh random salt), and its check.
QString HashPassword(const QString &password);
bool PasswordMatches(const QString &record, const QString &password);

// PBKDF2 with HMAC-SHA256 (RFC 8018), `length` bytes.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace stintor
