#include "tallivor/CommandLine.h"
#include "tallivor/frmTallivor.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallivor"));
    QApplication::setOrganizationName(QStringLiteral("Kestrow"));
    tallivor::frmTallivor window(tallivor::CommandLineText(QApplication::arguments().mid(1)));
    window.show();
    return app.exec();
}
