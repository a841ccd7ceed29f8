#pragma once
// Reaching what a row of the key table binds: the window, the control by its
// objectName, or the program-wide variable; the value as a set file holds it.
#include "kestrow/app/KeyTable.h"

#include <QString>

class QWidget;

namespace kestrow {

// The main or Advanced window of a row; nullptr for the others (the Options
// window and the File Selector bind variables or read their keys themselves).
QWidget *WindowOf(KeyWindow window);
// The control a row binds, found by its objectName; nullptr when none.
QWidget *ControlOf(const OptionKey &row);

// The value of the bound variable or control as the save step writes it:
// check boxes "0" or "1", numbers as digits, positions as the shortest text of
// a single-precision number of twips, texts as they stand.
QString BoundValue(const OptionKey &row);

// Puts an accepted value into the bound variable or control. Setting a
// control runs its own handling, as the user's change would. Folder lists are
// not set here: the load's source and target steps apply them by their rules.
void ApplyBoundValue(const OptionKey &row, const QString &value);

// True when the window is neither minimised nor maximised.
bool InNormalState(const QWidget *window);

} // namespace kestrow
