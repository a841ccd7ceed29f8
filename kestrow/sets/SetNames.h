#pragma once
// Option-set names: at most 8 characters of a fixed set (upper-case letters,
// digits and a few signs); a set NAME is stored as NAME.SET with NAME.LST.
#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace kestrow {

extern const QString SetNameCharacters;
constexpr int SetNameLength = 8;
// The name the Sets window shows for the default set.
inline const QString DefaultSetTitle = QStringLiteral("(Kestrow Default)");

// The names of the stored sets in `folder`: SetNameOf of every "*.SET" file
// (hidden files included), sorted; false when the folder cannot be listed.
bool StoredSetNames(const QString &folder, QStringList &names);

// The current set's name as the Sets window shows it: SetNameOf(SetFileName),
// or "(Kestrow Default)" for the default set.
QString CurrentSetTitle();

// A name made only of SetNameCharacters, 1 to 8 of them: it names a file in
// the set folder and nothing outside it.
bool IsSetName(const QString &name);
// `text` as the set-name box takes it: letters in upper case, other
// characters left out, at most `room` characters.
QString FilterSetNameText(const QString &text, qsizetype room);

// Installed on a set-name box: the selected text is deleted first; a typed
// letter is entered in upper case; only Backspace and SetNameCharacters are
// accepted, and nothing but Backspace once the box holds 8 characters.
// Pasted and dropped text goes through FilterSetNameText.
class SetNameKeyFilter : public QObject {
    Q_OBJECT
public:
    SetNameKeyFilter(QWidget *box, QLineEdit *edit);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit_;
};

} // namespace kestrow
