// Figures, not a test: the program's test of one archive, whole, offscreen,
// as a user runs it: the main window on the archive's folder, "&Test
// Integrity of Zip Contents" checked, T&est pressed, the result message
// answered. No option set chooses a test (the check box is not stored in a
// set), so `kestrow /S NAME /A` cannot run one; this drives the same windows.
// Prints the time from the press to the message, the message and the peak
// resident memory; the process's own time is taken from outside.
//   bench_program_test archive.zip
#include "OperationFixture.h"
#include "PeakMemory.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace kestrow;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s archive.zip\n", argv[0]);
        return 2;
    }
    const QFileInfo archive(QString::fromLocal8Bit(argv[1]));
    OperationFixture f;
    // The archive itself, under the fixture's source folder (a link: no copy).
    const QString shown = f.drive + QStringLiteral("/src/") + archive.fileName();
    if (symlink(QFile::encodeName(archive.absoluteFilePath()).constData(), QFile::encodeName(shown).constData()) != 0) {
        std::perror("symlink");
        return 1;
    }
    frmKestrow &w = f.openWithDriver();
    AdvancedWindow().ViewZip->setText(frmAdvanced::TestCaption);
    AdvancedWindow().ViewZip->setChecked(true);
    w.SourceSpec->setEditText(archive.fileName());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
    const double seconds = clock.nsecsElapsed() / 1e9;
    QStringList said = f.services.messages.texts();
    std::printf("seconds %.4f status \"%s\" message \"%s\" peak_kb %ld\n", seconds, qPrintable(f.status2()),
                qPrintable(said.isEmpty() ? QString() : QString(said.front()).replace(QStringLiteral("\r\n"), QStringLiteral(" "))),
                testsupport::PeakMemoryKb());
    return said.size() == 1 && said.front().startsWith(QStringLiteral("No errors detected")) ? 0 : 1;
}
