// Stintor: the access-control panel of Kestrow's program folder.
#include "platform/WindowRaise.h"
#include "stintor/frmStintor.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stintor"));
    stintor::frmStintor window(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Kestrow's "&Access Controls" brings a running panel to the front by its title.
    platform::WindowRaiseServer raise(&window, window.windowTitle());
    window.show();
    return app.exec();
}
