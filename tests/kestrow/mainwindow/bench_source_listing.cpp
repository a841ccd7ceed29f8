// Prints how long the source file listing takes on a large folder: the plain
// listing, and a full evaluation of the specification in the main window
// (what every keystroke in SourceSpec costs). Usage: bench_source_listing [files]
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/Recorders.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

using namespace kestrow;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i)
        QFile(dir.filePath(QString("file%1.%2").arg(i, 6, 10, QChar('0')).arg(i % 2 ? "txt" : "doc")))
            .open(QIODevice::WriteOnly);
    platform::RecordedServices services;

    QElapsedTimer timer;
    timer.start();
    const QStringList all = ListMatchingFiles(dir.path(), "*.*", PlainFilesMask);
    std::printf("listing %lld files: %lld ms\n", (long long)all.size(), (long long)timer.elapsed());

    frmKestrow &w = MainWindow();
    w.SourceDir->setPath(dir.path());
    const char *specs[] = {"*.*", "*.txt", "file00001*.doc", "*.doc   { Documents }"};
    for (const char *spec : specs) {
        timer.restart();
        w.SourceSpec->setEditText(spec);
        std::printf("SourceSpec \"%s\": %d files listed, %lld ms\n", spec, w.SourceFile->count(),
                    (long long)timer.elapsed());
    }
    UnloadKestrowWindows();
    return 0;
}
