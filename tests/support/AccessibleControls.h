#pragma once
// Checks of what a screen reader and the keyboard get from a window: every
// control the user can reach has a name, every control takes the focus, and
// no caption shows a literal "&".
#include <QStringList>

class QWidget;

namespace testsupport {

// One line per control of `window` (shown or not, but not one the window keeps
// hidden for itself) that takes the focus but has no accessible name, or whose
// name is only its value (a combo box or a text box announced by what it
// holds): "name (class)".
QStringList UnnamedControls(const QWidget *window);

// One line per control of `window` (button, box, list, scroll bar ...) that
// the keyboard cannot reach: it takes no focus and nothing passes focus to it.
QStringList UnreachableControls(const QWidget *window);

// One line per caption of `window` that shows a literal "&" where an access
// key was meant: a label's "&x" without a buddy, a caption ending in "&".
QStringList LiteralAmpersands(const QWidget *window);

} // namespace testsupport
