// sendarc: puts a file into a new message of the user's mail program.
// Kestrow starts it with the path of a zip file it has just written.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: sendarc FILE\n");
        return 2;
    }
    const QFileInfo file(arguments.front());
    if (!file.isFile()) {
        std::fprintf(stderr, "sendarc: %s: no such file\n", qPrintable(file.filePath()));
        return 1;
    }
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (mailer.isEmpty()) {
        std::fprintf(stderr, "sendarc: no mail program is set up (xdg-email not found)\n");
        return 1;
    }
    // The path goes as one argument: nothing of it reaches a shell.
    const QStringList mailArguments = {QStringLiteral("--subject"), file.fileName(),
                                       QStringLiteral("--attach"), file.absoluteFilePath()};
    return QProcess::startDetached(mailer, mailArguments) ? 0 : 1;
}
