#include "vnstampo/frmDateTime.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vnstampo"));
    // The command line as one text: a folder with blanks arrives whether or not it was quoted.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(u' ');
    vnstampo::frmDateTime window(commandLine);
    window.show();
    return app.exec();
}
