#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/startup/MainWindowLoad.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationName(QStringLiteral("Kestrow"));
    kestrow::StartKestrow({QString(), QApplication::arguments().mid(1)});
    // An auto-run may have finished and closed every window already.
    int result = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            result = QApplication::exec();
            break;
        }
    }
    kestrow::UnloadKestrowWindows();
    return result != 0 ? result : kestrow::App().ExitStatus;
}
