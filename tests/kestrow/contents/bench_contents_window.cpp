// Opens the real contents window (offscreen) on one archive, as Browse in
// Un-Zip mode does, and prints how long it took until the entries were read,
// sorted, listed and painted, the number listed and the peak resident memory.
//   QT_QPA_PLATFORM=offscreen bench_contents_window archive.zip
#include "kestrow/app/ProgramState.h"
#include "kestrow/contents/ContentsHooks.h"
#include "kestrow/selection/SelectionHooks.h"
#include "kestrow/contents/frmExpand.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/FolderList.h"
#include "PeakMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s archive.zip\n", argv[0]);
        return 2;
    }
    const QFileInfo archive(QString::fromLocal8Bit(argv[1]));
    kestrow::frmKestrow &main = kestrow::MainWindow();
    main.SetPlaces({{QStringLiteral("/"), QStringLiteral("/ (File System)"), QStringLiteral("system"), false}});
    main.SourceDir->setPath(archive.absolutePath());
    kestrow::InstallSelectionHooks();
        kestrow::InstallContentsHooks();

    double seconds = -1;
    qsizetype listed = 0;
    QElapsedTimer clock;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        kestrow::frmExpand *window = kestrow::ContentsWindowIfLoaded();
        if (!window || !window->isVisible() || window->WaitLabel->isVisible() || !window->cmdExpCancel->isEnabled())
            return;
        window->ExpList->viewport()->repaint();
        seconds = clock.nsecsElapsed() / 1e9;
        listed = window->ExpList->model()->rowCount();
        poll.stop();
        window->cmdExpCancel->click();
    });
    poll.start(0);
    clock.start();
    kestrow::ShowContentsWindow(archive.fileName());
    if (seconds < 0) {
        std::fprintf(stderr, "the window did not finish reading\n");
        return 1;
    }
    std::printf("seconds %.4f entries %lld peak_kb %ld\n", seconds, static_cast<long long>(listed), testsupport::PeakMemoryKb());
    return 0;
}
