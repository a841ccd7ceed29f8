#pragma once
// The main and Advanced windows as the parents of other windows, for the
// folders above that open a window of their own over them and need no
// control of theirs.
class QWidget;

namespace kestrow {

QWidget &MainWindowWidget();
QWidget &AdvancedWindowWidget();
// The main window when it is loaded, else nullptr (a window without a parent).
QWidget *LoadedMainWindowWidget();

} // namespace kestrow
