#pragma once
// The item lists of both engines: a single name or specification, or the
// selection string (names separated by blanks, a name holding a blank in
// double quotes), and DOS-style wildcard matching of names.
#include <QString>
#include <QStringList>

namespace zipengine {

// Splits a selection string into its names. A text that as a whole names an
// existing file or folder is one name even when it holds unquoted blanks.
QStringList SplitSelection(const QString &items);

bool HasWildcards(const QString &pattern);

// platform::MatchesNamePattern, ignoring case, of text names (the window's
// matcher too; byte names call it directly): `*` any run (also over "/" in
// entry names, as Info-ZIP's matching does), `?` one character, "*.*" every
// name, "x.*" also "x", "*." only names without an extension.
bool WildcardMatch(const QString &pattern, const QString &name);

} // namespace zipengine
