#include "kestrow/mainwindow/KeyFilters.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace kestrow {

const QString SpecificationCharacters = QStringLiteral(" .?*abcdefghijklmnopqrstuvwxyz0123456789!\u00a3$%^&_~#' ");
const QString ZipNameCharacters = QStringLiteral(" .abcdefghijklmnopqrstuvwxyz0123456789!\u00a3$%^&_~#' ");

QChar FilterSpecificationCharacter(QChar typed)
{
    const QChar lower = typed.toLower();
    return SpecificationCharacters.contains(lower) ? lower : QChar();
}

QChar FilterTargetCharacter(QChar typed, bool zipMode)
{
    const QChar lower = typed.toLower();
    if (zipMode)
        return ZipNameCharacters.contains(lower) ? typed : QChar();
    if (SpecificationCharacters.contains(lower) || typed == QDir::separator())
        return typed;
    return QChar();
}

QString FilterTargetName(const QString &name, bool zipMode)
{
    QString kept;
    for (const QChar c : name) {
        const QChar accepted = FilterTargetCharacter(c, zipMode);
        if (!accepted.isNull())
            kept += accepted;
    }
    for (const QString &part : kept.split(QDir::separator())) {
        if (!part.isEmpty() && part.count(u'.') == part.size())
            return QString();
    }
    return kept.trimmed().isEmpty() ? QString() : kept;
}

SpecificationKeyFilter::SpecificationKeyFilter(QWidget *box, QLineEdit *edit, std::function<void()> onEscape)
    : QObject(box), box_(box), edit_(edit), onEscape_(std::move(onEscape))
{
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
    const QChar accepted = FilterSpecificationCharacter(text.at(0));
    if (!accepted.isNull())
        edit_->insert(QString(accepted));
    return true;
}

} // namespace kestrow
