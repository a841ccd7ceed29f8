/*
 * Checks how the restriction flags are read from KESTROW.SYS and who can save that file. The
 * reading rows write one small file each and expect either its number or 0, which means no
 * restrictions. The saving test tries the same write twice, first without privileges and then as
 * the user running the test, and reads the result back.
 */
#include "kestrow/app/AccessControl.h"

#include "FixtureFiles.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class TestAccessControl : public QObject {
    Q_OBJECT
private slots:
    void reads_flags_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("flags");
        // The flags add up as bits: 33 is 1 + 32.
        QTest::newRow("bits 1 and 32") << "KESTROW.SYS" << QByteArray("ADMIN:33\r\n") << 33;
        // The five characters before the colon can be other than ADMIN, and the number ends at the
        // first letter, so 64abc counts as 64.
        QTest::newRow("number then letters") << "KESTROW.SYS" << QByteArray("xY3#q:64abc\r\n") << 64;
        QTest::newRow("first field only") << "KESTROW.SYS" << QByteArray("ADMIN:4,ADMIN:127\r\n") << 4;
        // A fraction is rounded, not cut off: 1.6 gives 2. The line also needs no line end.
        QTest::newRow("rounded") << "KESTROW.SYS" << QByteArray("ADMIN:1.6") << 2;
        // The colon has to be the sixth character; this row and the next place it one too early
        // and one too late.
        QTest::newRow("colon at fifth") << "KESTROW.SYS" << QByteArray("ADMI:33\r\n") << 0;
        QTest::newRow("colon at seventh") << "KESTROW.SYS" << QByteArray("ADMINX:33\r\n") << 0;
        QTest::newRow("no colon") << "KESTROW.SYS" << QByteArray("ADMIN 33\r\n") << 0;
        QTest::newRow("zero") << "KESTROW.SYS" << QByteArray("ADMIN:0\r\n") << 0;
        // 127 has all seven bits set and is the highest number accepted; 128 lies past it and
        // gives 0.
        QTest::newRow("128") << "KESTROW.SYS" << QByteArray("ADMIN:128\r\n") << 0;
        QTest::newRow("127") << "KESTROW.SYS" << QByteArray("ADMIN:127\r\n") << 127;
        QTest::newRow("no digits") << "KESTROW.SYS" << QByteArray("ADMIN:all\r\n") << 0;
        QTest::newRow("empty file") << "KESTROW.SYS" << QByteArray() << 0;
        // The file is found whatever the case of its name, even on a file system that tells cases
        // apart.
        QTest::newRow("name in other case") << "kestrow.sys" << QByteArray("ADMIN:2\r\n") << 2;
        QTest::newRow("other file") << "KESTROW.SY" << QByteArray("ADMIN:2\r\n") << 0;
    }
    void reads_flags()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, flags);
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath(fileName), content));
        QCOMPARE(int(ReadAccessFlags(dir.path() + "/")), flags);
    }

    void missing_or_unreadable_file_gives_no_restrictions()
    {
        QTemporaryDir dir;
        QCOMPARE(int(ReadAccessFlags(dir.path() + "/")), 0);
        QDir(dir.path()).mkdir("KESTROW.SYS");  // a folder of that name cannot be read
        QCOMPARE(int(ReadAccessFlags(dir.path() + "/")), 0);
    }

    // A user's save of an installed copy's file (in a folder only root may
    // write, as /etc is) fails and leaves nothing behind.
    void a_user_cannot_save_in_the_system_folder()
    {
        QTemporaryDir root;
        // A temporary folder is open to its owner alone. Without this the other user could not
        // even reach etc, and the refusal would not come from the permissions of etc itself.
        QVERIFY(testsupport::OpenToEveryone(root.path()));
        const QString etc = root.filePath("etc");
        QVERIFY(QDir().mkpath(etc));
        QVERIFY(QFile::setPermissions(etc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
        const QString folder = etc + "/kestrow/";
        QByteArray result;
        QString why;
        const bool ran = testsupport::RunUnprivileged(
            [&]() -> QByteArray { return WriteAccessFile(folder, AccessFile{2, QString()}) ? "saved" : "refused"; },
            &result, &why);
        // When the call could not be run without privileges there is no result to judge, so the
        // test is skipped with the reason given.
        if (!ran)
            QSKIP(qPrintable(why));
        QCOMPARE(result, QByteArray("refused"));
        QVERIFY(!QFileInfo::exists(folder));
        // Whoever may write there (root, for /etc) creates the folder.
        QVERIFY(WriteAccessFile(folder, AccessFile{2, QString()}));
        // Reading 2 back shows that the second save created both the folder and a valid file.
        QCOMPARE(int(ReadAccessFlags(folder)), 2);
    }
};

QTEST_GUILESS_MAIN(TestAccessControl)
#include "test_access_control.moc"
