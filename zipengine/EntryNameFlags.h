#pragma once
// The UTF-8 flag (general purpose bit 11) of the entry names the zip engine
// writes: set exactly for names that are valid UTF-8.
#include <QByteArray>
#include <QSet>
#include <QString>

namespace zipengine {

// Valid UTF-8 (no overlong form, surrogate or code point past U+10FFFF) with
// no control character but tab, CR and LF: what libzip stores with the flag.
bool StoredAsUtf8(const QByteArray &name);

// Whether libzip, given the name to guess, would take it for UTF-8: every
// lead byte with its continuation bytes, which overlong forms and surrogates
// pass too.
bool LooksLikeUtf8(const QByteArray &name);

// libzip sets the flag on every name that looks like UTF-8; a strict reader
// (Python's zipfile) then cannot open the archive at all. The entries of
// `names` in the archive at `path` lose the flag, in the central record and
// the local header; the file is synced. False when it cannot be done.
bool ClearUtf8Flags(const QString &path, const QSet<QByteArray> &names);

} // namespace zipengine
