#pragma once
// The two encryptions of new zip files, offered in the password window and on
// the Options window's Security page: the classic zip encryption, which every
// unzip program reads, and AES-256. The classic one keeps the password rules
// (letters and digits, upper case when forced, the length limits); an AES
// password may hold any printable character.
#include <QString>

namespace kestrow {

inline const QString ClassicEncryptionCaption = QStringLiteral("Classic &zip encryption");
inline const QString AesEncryptionCaption = QStringLiteral("AES-25&6 (strong; not read by older unzip programs)");

// The longest AES password the window takes.
constexpr int AesPasswordMaxLength = 128;

// An AES password character: printable, not a line or other control character.
inline bool AesPasswordCharacter(QChar c) { return c.isPrint(); }

} // namespace kestrow
