#pragma once
// What Stintor adds to the access-control file KESTROW.SYS, which it reads and
// writes through Kestrow's own library (kestrow/app/AccessControl.h), so that
// the panel shows the restrictions exactly as Kestrow reads them. The second
// line holds the administrator's password as a salted PBKDF2-HMAC-SHA256 hash
// ("pbkdf2-sha256$<iterations>$<salt>$<hash>", base64); the password itself is
// never stored.
#include "kestrow/app/AccessControl.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace stintor {

using kestrow::AccessFile;
using kestrow::AccessFileName;

// The restrictions as the panel names them, one bit each.
struct Restriction {
    kestrow::AccessRestriction bit;
    const char *text;
};
extern const Restriction Restrictions[7];

// Whether a second line is a password record of this panel's scheme.
bool IsPasswordRecord(const QString &record);

// A new record for a password (a fresh random salt), and its check.
QString HashPassword(const QString &password);
bool PasswordMatches(const QString &record, const QString &password);

// PBKDF2 with HMAC-SHA256 (RFC 8018), `length` bytes.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace stintor
