/*
 * Carries option values between the rows of the key table and what they bind. BoundValue reads a
 * value as text for the save, and ApplyBoundValue puts a loaded text back. Both try the row's
 * number member first, then its text member, then a window position, and only then a control,
 * whose Qt class decides how it is read or set. Windows come from WindowOf and controls from
 * ControlOf; a null from either makes the read empty and the write do nothing.
 */
#include "kestrow/optionsets/KeyBinding.h"

#include "kestrow/mainwindow/WindowParents.h"
#include "platform/FolderList.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <cmath>

namespace kestrow {

using platform::MoveWindowTwips, platform::WindowLeftTwips, platform::WindowTopTwips;

namespace {

bool IsTop(const OptionKey &row) { return QLatin1String(row.control) == QLatin1String("Top"); }

// A position as the shortest text of a single-precision number ("1470").
QString TwipsText(double twips)
{
    char text[32];
    // The cast to float keeps the text short: the float nearest 1470.1 prints as "1470.1", while
    // the same value widened to double would print its rounding error too. to_chars writes no
    // terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, float(twips));
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

QWidget *WindowOf(KeyWindow window)
{
    switch (window) {
    case KeyWindow::Main: return &MainWindowWidget();
    case KeyWindow::Advanced: return &AdvancedWindowWidget();
    case KeyWindow::None:
    case KeyWindow::Options:
    case KeyWindow::Selector: break;
    }
    return nullptr;
}

QWidget *ControlOf(const OptionKey &row)
{
    QWidget *window = WindowOf(row.window);
    // On a Twips row the control field tells which coordinate is meant and is no objectName, so it
    // must not be searched for.
    if (!window || row.kind == KeyKind::Twips || !*row.control)
        return nullptr;
    return window->findChild<QWidget *>(QString::fromLatin1(row.control));
}

QString BoundValue(const OptionKey &row)
{
    if (row.kind == KeyKind::Version)
        return QStringLiteral("32.00");
    ProgramState &state = App();
    if (row.number)
        return QString::number(state.*row.number);
    if (row.text)
        return state.*row.text;
    if (row.kind == KeyKind::Twips) {
        const QWidget *window = WindowOf(row.window);
        return window ? TwipsText(IsTop(row) ? WindowTopTwips(window) : WindowLeftTwips(window)) : QString();
    }
    QWidget *control = ControlOf(row);
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *folders = qobject_cast<platform::FolderList *>(control))
        return folders->path();
    return QString();
}

void ApplyBoundValue(const OptionKey &row, const QString &value)
{
    ProgramState &state = App();
    if (row.number) {
        state.*row.number = int(std::lround(LeadingNumber(value)));
        return;
    }
    if (row.text) {
        state.*row.text = value;
        return;
    }
    if (row.kind == KeyKind::Twips) {
        if (QWidget *window = WindowOf(row.window)) {
            const double twips = LeadingNumber(value);
            // A move takes both coordinates, so the one this row does not hold is read from the
            // window and passed back.
            if (IsTop(row))
                MoveWindowTwips(window, WindowLeftTwips(window), twips);
            else
                MoveWindowTwips(window, twips, WindowTopTwips(window));
        }
        return;
    }
    QWidget *control = ControlOf(row);
    if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setChecked(LeadingNumber(value) == 1);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setEditText(value);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(value);
}

// The window must not be null: its state is read without a check.
bool InNormalState(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace kestrow
