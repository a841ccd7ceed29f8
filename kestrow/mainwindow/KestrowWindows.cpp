#include "kestrow/mainwindow/KestrowWindows.h"

#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"

#include <QApplication>
#include <QPointer>

namespace kestrow {

namespace {
QPointer<frmKestrow> mainWindow;
QPointer<frmAdvanced> advancedWindow;

// The program's windows: top-level widgets that are windows or dialogs, not
// menus, tool tips or other pop-ups.
QList<QWidget *> LoadedWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::SplashScreen)
            windows.append(widget);
    }
    return windows;
}
} // namespace

frmKestrow &MainWindow()
{
    if (!mainWindow)
        mainWindow = new frmKestrow;
    return *mainWindow;
}

frmAdvanced &AdvancedWindow()
{
    if (!advancedWindow)
        advancedWindow = new frmAdvanced;
    return *advancedWindow;
}

bool MainWindowLoaded() { return !mainWindow.isNull(); }
bool AdvancedWindowLoaded() { return !advancedWindow.isNull(); }

bool IsWindowOpen(const QString &caption)
{
    for (QWidget *window : LoadedWindows())
        if (window->windowTitle() == caption)
            return true;
    return false;
}

void CloseOtherWindows()
{
    const QList<QWidget *> windows = LoadedWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QPointer<QWidget> window = *it;
        if (!window || window == mainWindow || window == advancedWindow)
            continue;
        if (mainWindow && window->windowTitle() == mainWindow->windowTitle())
            continue;
        if (window->windowTitle() == AdvancedCaption)
            continue;
        window->close();
        if (window)
            window->deleteLater();
    }
}

void UnloadKestrowWindows()
{
    // The main window goes first, so that unloading the Advanced window has no
    // main window box left to clear.
    delete mainWindow.data();
    delete advancedWindow.data();
}

} // namespace kestrow
