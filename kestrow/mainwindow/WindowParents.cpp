/*
 * Hands out the two windows as QWidget, a conversion that needs their full classes here and spares
 * callers those headers; the Loaded variants test before they touch a window.
 */
#include "kestrow/mainwindow/WindowParents.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"

namespace kestrow {

QWidget &MainWindowWidget() { return MainWindow(); }
QWidget &AdvancedWindowWidget() { return AdvancedWindow(); }
QWidget *LoadedMainWindowWidget() { return MainWindowLoaded() ? &MainWindow() : nullptr; }
QWidget *LoadedAdvancedWindowWidget() { return AdvancedWindowLoaded() ? &AdvancedWindow() : nullptr; }

} // namespace kestrow
