// The paths that Search and drag and drop hand over keep the bytes that name
// a file, also when they are not UTF-8 (their text would name another file).
#include "kestrow/selection/DropHandling.h"
#include "kestrow/selection/FolderSearch.h"
#include "ScratchDir.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrow;

class TestSelectionPaths : public QObject {
    Q_OBJECT
private slots:
    void dropped_urls_give_the_bytes_of_the_path()
    {
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file:///tmp/caf%E9.txt"), QUrl::fromEncoded("file:///tmp/caf%C3%A9%20x.txt"),
                      QUrl("https://example.org/a.txt")});
        QCOMPARE(DroppedPaths(&data), (QList<QByteArray>{"/tmp/caf\xe9.txt", "/tmp/caf\xc3\xa9 x.txt"}));
    }

    void search_matches_keep_the_bytes_of_their_path()
    {
        testsupport::ScratchDir dir;  // QDir cannot name these files
        const QByteArray folder = QFile::encodeName(dir.path()) + "/dir\xe9";
        QVERIFY(mkdir(folder.constData(), 0755) == 0);
        const int fd = open((folder + "/caf\xe9.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        close(fd);
        const FolderSearchOutcome outcome = SearchFolderTree(dir.path(), "*.txt", {});
        QCOMPARE(outcome.matchPaths, QList<QByteArray>{folder + "/caf\xe9.txt"});
        QCOMPARE(outcome.matches.size(), 1);
    }
};

QTEST_MAIN(TestSelectionPaths)
#include "test_selection_paths.moc"
