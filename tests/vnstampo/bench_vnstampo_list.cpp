// Prints how long filling the file list takes for a large folder:
//   build/tests/bench_vnstampo_list [files]   (default 20000)
#include "vnstampo/FileListEntry.h"
#include "vnstampo/FolderFiles.h"
#include "vnstampo/frmDateTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Fills a temporary folder with empty files and times three stages: reading the folder, formatting
// and sorting the entries, and refilling the list of a window already shown. The first two call
// the library functions directly, so they can be set against the window's figure.
int main(int argc, char *argv[])
{
    // Must be set before QApplication is constructed, which picks the platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Zero, a negative number or text that is no number becomes one file.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(QStringLiteral("file %1.txt").arg(i, 6, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }

    QElapsedTimer timer;
    timer.start();
    const vnstampo::FolderReading reading = vnstampo::ReadFolderFiles(dir.path());
    // restart returns the elapsed time and begins the next stage at zero.
    const qint64 readMs = timer.restart();
    const vnstampo::ListEntryFormat format = vnstampo::ListEntryFormatFor(QLocale::system());
    QStringList entries;
    for (const vnstampo::FolderFile &file : reading.files)
        entries.append(vnstampo::FormatListEntry(format, file.modified, file.name));
    std::sort(entries.begin(), entries.end(), vnstampo::ListEntryLess);
    const qint64 formatMs = timer.restart();

    vnstampo::frmDateTime window(dir.path());
    window.show();
    QCoreApplication::processEvents();
    // Drops the time spent building and showing the window.
    timer.restart();
    window.ListFolderFiles();
    const qint64 windowMs = timer.elapsed();

    std::printf("files: %d\nread folder: %lld ms\nformat and sort entries: %lld ms\n"
                "window list refill (ListFolderFiles): %lld ms (%d entries)\n",
                count, readMs, formatMs, windowMs, window.filList->count());
    return 0;
}
