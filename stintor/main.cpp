// Stintor: the access-control panel of Kestrow's program folder.
#include "common/ProgramInfo.h"
#include "platform/WindowRaise.h"
#include "stintor/frmStintor.h"

#include <QApplication>
#include <QDir>

namespace {
const char Usage[] =
    "Usage: stintor\n"
    "Stintor sets which operations Kestrow allows. An installed copy keeps them in\n"
    "/etc/kestrow/KESTROW.SYS (only root can save there); a portable copy keeps\n"
    "KESTROW.SYS beside its programs.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
} // namespace

int main(int argc, char *argv[])
{
    if (common::PrintedProgramInfo(argc, argv, "stintor", Usage))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stintor"));
    stintor::frmStintor window(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Kestrow's "&Access Controls" brings a running panel to the front by its title.
    platform::WindowRaiseServer raise(&window, window.windowTitle());
    window.show();
    return app.exec();
}
