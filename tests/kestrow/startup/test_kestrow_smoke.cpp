// Starts the real kestrow executable from a copy of the program folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool CopyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(copy))
                return false;
        } else if (!QFile::copy(path, copy)) {
            return false;
        }
    }
    return true;
}
} // namespace

class TestKestrowSmoke : public QObject {
    Q_OBJECT
private slots:
    void starts_from_a_copied_program_folder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Kestrow Pro");
        QVERIFY(CopyFolder(KESTROW_PROGRAM_DIR, folder));
        QVERIFY(QFile::exists(folder + "/kestrow"));
        QVERIFY(QFile::exists(folder + "/sendarc"));

        QProcess kestrow;
        kestrow.setProcessChannelMode(QProcess::ForwardedChannels);
        kestrow.start(folder + "/kestrow", {});
        QVERIFY2(kestrow.waitForStarted(10000), qPrintable(kestrow.errorString()));
        // Still running after start-up: the splash has gone and the main window waits.
        QVERIFY2(!kestrow.waitForFinished(2500), "kestrow ended during start-up");
        kestrow.terminate();
        QVERIFY(kestrow.waitForFinished(10000));
        // Start-up writes nothing into the program folder.
        QVERIFY(!QFile::exists(folder + "/KESTROW.INI"));
    }

    void mail_helper_checks_its_arguments()
    {
        QProcess sendarc;
        sendarc.start(QString(KESTROW_PROGRAM_DIR) + "/sendarc", {});
        QVERIFY(sendarc.waitForFinished(10000));
        QCOMPARE(sendarc.exitCode(), 2);
        sendarc.start(QString(KESTROW_PROGRAM_DIR) + "/sendarc", {"/no/such/file.zip"});
        QVERIFY(sendarc.waitForFinished(10000));
        QCOMPARE(sendarc.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKestrowSmoke)
#include "test_kestrow_smoke.moc"
