#pragma once
// The item lists of both engines: a single name or specification, or the
// selection string (names separated by blanks, a name holding a blank in
// double quotes), and DOS-style wildcard matching of names.
#include <QByteArray>
#include <QList>
#include <QSet>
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

// Entries the user chose by the names the archive gives them (the stored
// bytes, or the name of a valid Unicode Path field, as libzip reads it):
// matched exactly, byte for byte, never as patterns and never ignoring case.
// A chosen name ending in "/" (a folder) also takes every entry inside it.
class ChosenEntries {
public:
    ChosenEntries() = default;
    explicit ChosenEntries(const QList<QByteArray> &names);
    // No entry was chosen by name (the item list's patterns apply).
    bool IsEmpty() const { return !given_; }
    bool Takes(const QByteArray &name) const;

private:
    QSet<QByteArray> names_;
    bool given_ = false;
    bool anyFolder_ = false;
};

} // namespace zipengine
