/*
 * Starts the program: answers the information options, sets up the application's name, version and
 * icon, joins the arguments into one command line and runs the main window until it closes.
 */
#include "vnstampo/frmDateTime.h"
#include "common/ProgramInfo.h"
#include "platform/AppIcons.h"

#include <QApplication>

namespace {
const char Usage[] =
    "Usage: vnstampo [FOLDER] [/KEYS]\n"
    "VNStampo sets the time stamps of chosen files.\n"
    "\n"
    "  FOLDER     the folder whose files are listed (blanks need no quotes)\n"
    "  /KEYS      work the lists with the cursor keys\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
} // namespace

int main(int argc, char *argv[])
{
    // Comes before QApplication, so the help and version texts can be printed without a display.
    if (common::PrintedProgramInfo(argc, argv, "vnstampo", Usage))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vnstampo"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fernhollow.VNStampo"));
    QApplication::setWindowIcon(platform::AppIcon(platform::AppIconKind::VNStampo));
    // The command line as one text: a folder with blanks arrives whether or not it was quoted.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(u' ');
    // Lives on the stack after app, so it is destroyed before the application object is.
    vnstampo::frmDateTime window(commandLine);
    window.show();
    return app.exec();
}
