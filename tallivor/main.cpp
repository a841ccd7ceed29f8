/*
 * Starts the Tallivor window: command-line requests for information are answered first, then the
 * Qt application is set up and the remaining arguments are handed to the window as one text.
 */
#include "tallivor/CommandLine.h"
#include "tallivor/frmTallivor.h"
#include "common/ProgramInfo.h"
#include "platform/AppIcons.h"

#include <QApplication>

namespace {
const char Usage[] =
    "Usage: tallivor [FOLDER] [/KEYS]\n"
    "Tallivor totals the files and bytes of every file extension below a folder.\n"
    "\n"
    "  FOLDER     the folder to summarize (blanks need no quotes)\n"
    "  /KEYS      work the lists with the cursor keys\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
} // namespace

int main(int argc, char *argv[])
{
    // Runs before QApplication is constructed, so the help and version texts need no display.
    if (common::PrintedProgramInfo(argc, argv, "tallivor", Usage))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallivor"));
    QApplication::setOrganizationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROW_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fernhollow.Tallivor"));
    QApplication::setWindowIcon(platform::AppIcon(platform::AppIconKind::Tallivor));
    // mid(1) drops the program's own name, so the window gets the folder and keys alone.
    tallivor::frmTallivor window(tallivor::CommandLineText(QApplication::arguments().mid(1)));
    window.show();
    return app.exec();
}
