#include "AccessibleControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

namespace testsupport {

namespace {

QString Name(const QWidget *widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
}

// Parts of a compound control (a combo box's or spin box's text box, a list's
// own scroll bars) belong to it and are named through it.
bool PartOfAnother(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
            || qobject_cast<const QAbstractScrollArea *>(w))
            return true;
        if (w == window)
            break;
    }
    return false;
}

bool IsControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

// The value a control holds, which is no name for it.
QString ValueOf(const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    return QString();
}

bool Takes(const QWidget *widget) { return (widget->focusPolicy() & Qt::TabFocus) != 0; }

// A control the window keeps hidden for its own use (a state holder, a button
// other code presses) is no control of the user's.
bool ForTheWindowOnly(const QWidget *widget) { return widget->isHidden(); }

// The arrow keys move among the radio buttons of a group, Tab reaches the group.
bool InARadioGroup(const QWidget *widget)
{
    const auto *radio = qobject_cast<const QRadioButton *>(widget);
    if (!radio || !radio->autoExclusive() || !radio->parentWidget())
        return false;
    for (const QRadioButton *other : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (other->autoExclusive() && Takes(other))
            return true;
    return false;
}

} // namespace

QStringList UnnamedControls(const QWidget *window)
{
    QStringList found;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(window));
    for (QWidget *widget : widgets) {
        if (!Takes(widget) || widget->focusProxy() || PartOfAnother(widget, window) || ForTheWindowOnly(widget))
            continue;
        if (widget == window && !IsControl(widget))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        const QString value = ValueOf(widget);
        // A combo box or a text box is announced by its label; on Linux Qt
        // gives a combo box without an accessible name its value as name.
        const bool valueOnly = !value.isEmpty() && name == value.trimmed() && widget->accessibleName().isEmpty();
        if (name.isEmpty() || valueOnly || (qobject_cast<QComboBox *>(widget) && widget->accessibleName().isEmpty()))
            found << Name(widget);
    }
    return found;
}

QStringList UnreachableControls(const QWidget *window)
{
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!IsControl(widget) || PartOfAnother(widget, window) || ForTheWindowOnly(widget)
            || qobject_cast<QTabBar *>(widget->parentWidget()) || InARadioGroup(widget))
            continue;
        const QWidget *target = widget;
        while (target->focusProxy())
            target = target->focusProxy();
        if (!Takes(target))
            found << Name(widget);
    }
    return found;
}

QStringList LiteralAmpersands(const QWidget *window)
{
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QString caption;
        if (const auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
                continue;
            // A label draws "&x" as an access key only when it has a buddy;
            // without one an "&" before a letter shows as it stands.
            if (!label->buddy() && label->text().contains(QRegularExpression(QStringLiteral("&[^\\s&]"))))
                found << Name(widget) + QStringLiteral(": \"%1\"").arg(label->text());
            continue;
        } else if (const auto *button = qobject_cast<QAbstractButton *>(widget)) {
            caption = button->text();
        } else if (const auto *box = qobject_cast<QGroupBox *>(widget)) {
            caption = box->title();
        } else {
            continue;
        }
        // "&&" shows one "&"; an "&" at the end shows as it stands.
        if (caption.endsWith(u'&') && !caption.endsWith(QLatin1String("&&")))
            found << Name(widget) + QStringLiteral(": \"%1\"").arg(caption);
    }
    return found;
}

} // namespace testsupport
