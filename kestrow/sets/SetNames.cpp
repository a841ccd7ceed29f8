/*
 * Lists the stored option sets and keeps set names within the permitted characters and length.
 * SetNameCharacters is the one list behind IsSetName, FilterSetNameText and the key filter. Typed
 * keys pass through eventFilter, while pasted text takes the path through FilterSetNameText, so
 * both ways into the box follow the same rule.
 */
#include "kestrow/sets/SetNames.h"

#include "kestrow/app/OptionTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KeyFilters.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

namespace kestrow {

const QString SetNameCharacters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_#'&^%$£!");

bool StoredSetNames(const QString &folder, QStringList &names)
{
    // On failure names is left untouched; on success the names are appended to what it already
    // holds, without duplicates.
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return false;
    // The pattern is matched with its case: a lower-case ".set" is no set.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setNameFilters({QStringLiteral("*.SET")});
    dir.setSorting(QDir::Name);
    const QStringList files = dir.entryList();
    for (const QString &file : files) {
        // QDir's name filters ignore case by default, so this test is what drops a lower-case
        // ".set".
        if (!file.endsWith(QLatin1String(".SET")))
            continue;
        const QString name = SetNameOf(file);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return true;
}

QString CurrentSetTitle()
{
    const QString name = SetNameOf(App().SetFileName);
    return name.isEmpty() ? DefaultSetTitle : name;
}

bool IsSetName(const QString &name)
{
    if (name.isEmpty() || name.size() > SetNameLength)
        return false;
    // The comparison is case-sensitive, so a lower-case letter makes the name invalid here,
    // whereas FilterSetNameText converts it.
    for (const QChar c : name)
        if (!SetNameCharacters.contains(c))
            return false;
    return true;
}

QString FilterSetNameText(const QString &text, qsizetype room)
{
    QString kept;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        // Dropped characters use up no room: "my set-1" with room 8 gives "MYSET1". With room 0 or
        // less the result is empty.
        if (kept.size() < room && SetNameCharacters.contains(upper))
            kept += upper;
    }
    return kept;
}

SetNameKeyFilter::SetNameKeyFilter(QWidget *box, QLineEdit *edit) : QObject(box), edit_(edit)
{
    if (edit)
        new PastedTextFilter(edit, [edit](const QString &text) {
            // Selected text will be replaced, so it counts as free: with 6 characters, 3 of them
            // selected, the room is 8 - (6 - 3) = 5.
            return FilterSetNameText(text, SetNameLength - (edit->text().size() - edit->selectedText().size()));
        });
    box->installEventFilter(this);
    // When the box contains a separate line edit, keys can arrive at either widget, so both are
    // watched.
    if (edit && edit != box)
        edit->installEventFilter(this);
}

bool SetNameKeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !edit_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    const bool backspace = key->key() == Qt::Key_Backspace;
    // Editing and moving keys (arrows, Delete, Return, Tab) pass unchanged.
    if (!backspace && (typed.isEmpty() || !typed.at(0).isPrint()))
        return false;
    // Ctrl and Alt combinations stay with the widget, so shortcuts such as copy and paste keep
    // working.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // The selection goes before the length is tested, so a full box with selected text still
    // accepts a letter. A refused character clears the selection as well.
    if (edit_->hasSelectedText()) {
        edit_->del();
        if (backspace)
            return true;
    } else if (backspace) {
        edit_->backspace();
        return true;
    }
    const QChar upper = typed.at(0).toUpper();
    if (edit_->text().size() >= SetNameLength || !SetNameCharacters.contains(upper))
        return true;
    edit_->insert(QString(upper));
    // Returning true stops the key here; otherwise the line edit would enter the character a
    // second time, as typed.
    return true;
}

} // namespace kestrow
