// Times a Quiet-mode count of a folder through the real main window (shown)
// and prints the figures: tallivor_bench FOLDER [--walk-only | --not-quiet]
// With --walk-only it times the walk alone, without the window; with
// --not-quiet the count runs with Quiet mode off (events run once per folder).
#include "tallivor/FolderScan.h"
#include "tallivor/frmTallivor.h"

#include "platform/FolderList.h"
#include "platform/Recorders.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: tallivor_bench FOLDER [--walk-only | --not-quiet]\n");
        return 2;
    }
    const QString folder = arguments.at(1);
    const bool walkOnly = arguments.contains(QStringLiteral("--walk-only"));
    platform::RecordedServices services;  // a message is printed, never shown

    QElapsedTimer timer;
    tallivor::ScanOutcome outcome;
    const tallivor::ExtensionTable *table = nullptr;
    tallivor::ExtensionTable walked;
    QTemporaryDir programFolder;
    std::unique_ptr<tallivor::frmTallivor> window;
    if (walkOnly) {
        timer.start();
        outcome = tallivor::ScanFolder(walked, folder, true);
        walked.formGrandTotals();
        table = &walked;
    } else {
        window = std::make_unique<tallivor::frmTallivor>(QString(), programFolder.path());
        window->chkQuiet->setChecked(!arguments.contains(QStringLiteral("--not-quiet")));
        // On screen (the offscreen platform paints too), so that the count
        // pays for its repaints as it does in front of a user.
        window->show();
        QApplication::processEvents();
        if (!window->dirStart->setPath(folder)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(folder));
            return 2;
        }
        timer.start();
        window->cmdCount->click();
        outcome = window->lastOutcome();
        table = &window->table();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (const QString &text : services.messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    std::printf("seconds %.3f\nfiles %lld\nbytes %lld\nextensions %d\nskipped %d\n", seconds,
                static_cast<long long>(table->value(0, tallivor::AllFiles, tallivor::Files)),
                static_cast<long long>(table->value(0, tallivor::AllFiles, tallivor::Bytes)), table->usedRows(),
                outcome.skippedFolders);
    return outcome.end == tallivor::ScanEnd::Completed ? 0 : 1;
}
