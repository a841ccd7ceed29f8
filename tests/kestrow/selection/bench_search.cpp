// Figures, not a test: the Search window's walk below DIR for PATTERN, and the
// File Selector's pane filling of DIR, with their times.
//   bench_search DIR PATTERN
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/selection/FolderSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_search DIR PATTERN\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString pattern = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    // Both start at 0, so the first gap runs from the start of the clock to the first folder.
    // Folders entered at 2, 5 and 11 ms give a longest gap of 6 ms; the time after the last folder
    // is not counted as a gap.
    qint64 longestGap = 0, last = 0;
    kestrow::FolderSearchHooks hooks;
    hooks.folderEntered = [&](const QString &) {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        return true;
    };
    const kestrow::FolderSearchOutcome outcome = kestrow::SearchFolderTree(dir, pattern, hooks);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("search seconds %.3f\nmatches %lld\nlongest gap between folders ms %.2f\n", seconds,
                qint64(outcome.matches.size()), longestGap / 1e6);
    // The pane filling is timed from zero, but it runs after the search has walked the same
    // folder, so the system may already hold its entries in memory.
    clock.restart();
    const QStringList names = kestrow::ListMatchingFiles(dir, "*.*", kestrow::PlainFilesMask);
    std::printf("pane fill seconds %.3f\nfiles %lld\n", clock.nsecsElapsed() / 1e9, qint64(names.size()));
    return 0;
}
