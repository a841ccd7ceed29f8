#pragma once
// The main and Advanced windows as plain windows: the parents of other
// windows, and what the closing steps close, for the folders above that need
// no control of theirs.
class QWidget;

namespace kestrow {

QWidget &MainWindowWidget();
QWidget &AdvancedWindowWidget();
// The window when it is loaded, else nullptr (a window without a parent).
QWidget *LoadedMainWindowWidget();
QWidget *LoadedAdvancedWindowWidget();

} // namespace kestrow
