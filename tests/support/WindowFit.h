#pragma once
// Checks of a window's controls that need no pixels: every caption fits the
// control that shows it in the control's own font, and every caption stands
// out from the background behind it.
#include <QPalette>
#include <QStringList>

class QWidget;

namespace testsupport {

// One line per visible QLabel, QCheckBox, QRadioButton or QPushButton of
// `window` whose text is wider than the room the control gives it (or, for a
// word-wrapped label, needs more lines than it has), or that pokes out of the
// widget holding it: "name: needs W x H, has w x h". Empty when all fit.
QStringList ClippedTexts(const QWidget *window);

// One line per visible caption whose text colour and background colour have
// a contrast ratio below `minimum` (WCAG: 4.5 for normal text).
QStringList LowContrastTexts(const QWidget *window, double minimum = 4.5);

// The WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// A dark desktop palette: light text on dark grey.
QPalette DarkPalette();

} // namespace testsupport
