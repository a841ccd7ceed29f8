/*
 * Decides which characters may enter the specification and target boxes, and applies that decision
 * to keys, pastes and drops. The character functions answer with the character to enter or a null
 * QChar; the text functions run a string through them and leave out what is refused.
 * SpecificationKeyFilter takes ordinary typing and puts a PastedTextFilter on the same line edit
 * for text that arrives in bulk. Both are Qt event filters: true means the event is used up, false
 * lets the widget handle it.
 */
#include "kestrow/mainwindow/KeyFilters.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace kestrow {

// The signs common in file names ("two-readmes.zip", "notes (old).txt")
// besides the letters and digits of any script: without them a typed name
// would lose characters without a word.
const QString SpecificationCharacters = QStringLiteral(" .?*abcdefghijklmnopqrstuvwxyz0123456789!\u00a3$%^&_~#'-+=,;@()[] ");
const QString ZipNameCharacters = QStringLiteral(" .abcdefghijklmnopqrstuvwxyz0123456789!\u00a3$%^&_~#'-+=,;@()[] ");

namespace {
// `signs` lists letters in lower case, so the caller lowers the character first. Beyond ASCII a
// letter or digit passes without being listed: é is accepted that way, while £ is neither and
// needs its place in the list.
bool IsNameCharacter(QChar lower, const QString &signs)
{
    return signs.contains(lower) || (lower.unicode() > 127 && lower.isLetterOrNumber());
}
} // namespace

QChar FilterSpecificationCharacter(QChar typed)
{
    const QChar lower = typed.toLower();
    return IsNameCharacter(lower, SpecificationCharacters) ? lower : QChar();
}

QChar FilterTargetCharacter(QChar typed, bool zipMode)
{
    // Lowered for the look-up alone: A is tested as a and comes back as A.
    const QChar lower = typed.toLower();
    if (zipMode)
        return IsNameCharacter(lower, ZipNameCharacters) ? typed : QChar();
    if (IsNameCharacter(lower, SpecificationCharacters) || typed == QDir::separator())
        return typed;
    return QChar();
}

QString FilterTargetName(const QString &name, bool zipMode)
{
    // Filtering comes before the check for dots because it can create such a part: ".:." loses its
    // colon and becomes "..", which is refused. Empty parts, as in "a//b", pass. In zip mode a
    // separator is dropped here, so "../x" becomes the single part "..x" and is kept.
    const QString kept = FilterTargetText(name, zipMode);
    for (const QString &part : kept.split(QDir::separator())) {
        if (!part.isEmpty() && part.count(u'.') == part.size())
            return QString();
    }
    return kept.trimmed().isEmpty() ? QString() : kept;
}

QString FilterSpecificationText(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        const QChar accepted = FilterSpecificationCharacter(c);
        if (!accepted.isNull())
            kept += accepted;
    }
    return kept;
}

QString FilterTargetText(const QString &text, bool zipMode)
{
    QString kept;
    for (const QChar c : text) {
        const QChar accepted = FilterTargetCharacter(c, zipMode);
        if (!accepted.isNull())
            kept += accepted;
    }
    return kept;
}

PastedTextFilter::PastedTextFilter(QLineEdit *edit, std::function<QString(const QString &)> filter)
    : QObject(edit), edit_(edit), filter_(std::move(filter))
{
    edit->installEventFilter(this);
}

void PastedTextFilter::InsertFiltered(const QString &offered)
{
    if (edit_->isReadOnly())
        return;
    const QString kept = filter_(offered);
    // insert() replaces the selected text, so when the filter leaves nothing it must not be
    // called: the selection would be deleted.
    if (!kept.isEmpty())
        edit_->insert(kept);
}

bool PastedTextFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            InsertFiltered(QGuiApplication::clipboard()->text());
            return true;
        }
        return false;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()->hasText()) {
            // The text goes in where it was dropped, with nothing selected, since insert() would
            // replace a selection.
            edit_->setCursorPosition(edit_->cursorPositionAt(drop->position().toPoint()));
            edit_->deselect();
            InsertFiltered(drop->mimeData()->text());
            drop->acceptProposedAction();
        } else {
            drop->ignore();
        }
        edit_->setFocus();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // X11's paste of the selection with the middle button.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        edit_->deselect();
        edit_->setCursorPosition(edit_->cursorPositionAt(mouse->position().toPoint()));
        InsertFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = edit_->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction *action : menu->actions()) {
            // Newer Qt names the action; older Qt gives it only its (translated) text.
            if (action->objectName() == QLatin1String("edit-paste")
                || action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste")) {
                // The standard paste would bypass the filter, so its connection is cut before
                // InsertFiltered takes its place.
                action->disconnect();
                connect(action, &QAction::triggered, this,
                        [this] { InsertFiltered(QGuiApplication::clipboard()->text()); });
            }
        }
        menu->popup(menuEvent->globalPos());
        return true;
    }
    default:
        return false;
    }
}

SpecificationKeyFilter::SpecificationKeyFilter(QWidget *box, QLineEdit *edit, std::function<void()> onEscape)
    : QObject(box), box_(box), edit_(edit), onEscape_(std::move(onEscape))
{
    // Qt calls the filter installed last first, so SpecificationKeyFilter sees a key before
    // PastedTextFilter does. It lets Ctrl+V and Shift+Insert pass as keys without plain text, and
    // PastedTextFilter then takes them.
    new PastedTextFilter(edit, FilterSpecificationText);
    box->installEventFilter(this);
    if (edit != box)
        edit->installEventFilter(this);
}

bool SpecificationKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched != edit_ && watched != box_) || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        if (onEscape_) {
            onEscape_();
            return true;
        }
        return false;
    }
    const QString text = key->text();
    // Keys without a printable character (Backspace, arrows, Delete, Enter,
    // short-cuts) keep their usual meaning.
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // A typed A enters a; a typed quotation mark enters nothing. The event is used up either way,
    // or the line edit would add the original character itself.
    const QChar accepted = FilterSpecificationCharacter(text.at(0));
    if (!accepted.isNull())
        edit_->insert(QString(accepted));
    return true;
}

} // namespace kestrow
