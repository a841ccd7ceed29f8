#pragma once
// The keystroke filters of the specification and target boxes.
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

namespace kestrow {

// Characters a file specification may hold (typed characters are lower-cased),
// besides the letters and digits beyond ASCII.
extern const QString SpecificationCharacters;
// Characters a target zip name may hold in "&Zip" mode (no wildcards, no folders).
extern const QString ZipNameCharacters;

// The character to enter for a typed one in a specification box: lower case,
// or a null QChar when it is refused.
QChar FilterSpecificationCharacter(QChar typed);

// The character to enter for a typed one in the target box: as typed, or a
// null QChar when refused. In "&Zip" mode only ZipNameCharacters; otherwise
// the specification characters and the folder separator too.
QChar FilterTargetCharacter(QChar typed, bool zipMode);

// A target name that did not come from the keyboard (a set file's) as the
// target box would have taken it typed: each character through
// FilterTargetCharacter. Empty when nothing is left, or when a part of it
// between separators is made only of dots ("..", "..."): such a name would
// leave the target folder or name a hidden file, and is no target.
QString FilterTargetName(const QString &name, bool zipMode);

// Text that reaches `edit` other than by typing one key (Ctrl+V, Shift+Insert,
// the context menu's Paste, a drop, the middle button's selection paste)
// goes through `filter` first and only what it returns is inserted, so a box
// holds nothing by pasting that it would refuse typed. `filter` gets the text
// offered and returns the text to insert.
class PastedTextFilter : public QObject {
    Q_OBJECT
public:
    PastedTextFilter(QLineEdit *edit, std::function<QString(const QString &)> filter);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InsertFiltered(const QString &offered);

    QLineEdit *edit_;
    std::function<QString(const QString &)> filter_;
};

// Each character of `text` through FilterSpecificationCharacter; the refused
// ones are left out.
QString FilterSpecificationText(const QString &text);
// Each character of `text` through FilterTargetCharacter.
QString FilterTargetText(const QString &text, bool zipMode);

// Installed on a specification box (the main window's SourceSpec, the File
// Selector's and the Search window's): typed characters pass through
// FilterSpecificationCharacter into `edit`; Backspace and editing keys work;
// Esc runs `onEscape` when given; pasted and dropped text is filtered the
// same way (PastedTextFilter). `box` is the widget that receives the keys
// (an editable combo box passes them on to its line edit).
class SpecificationKeyFilter : public QObject {
    Q_OBJECT
public:
    SpecificationKeyFilter(QWidget *box, QLineEdit *edit, std::function<void()> onEscape = {});
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *box_;
    QLineEdit *edit_;
    std::function<void()> onEscape_;
};

} // namespace kestrow
