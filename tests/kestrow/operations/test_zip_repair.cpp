// Zip repair from the Un-Zip path of the real main window: the damaged zip
// file is rebuilt through "~VNKWFIX.ZIP" and the engine's two passes, and
// replaced only when they succeeded; a failed repair explains itself in
// frmHelpFix.
#include "OperationFixture.h"
#include "FixtureFiles.h"

#include "kestrow/operations/ZipRepair.h"
#include "kestrow/operations/frmHelpFix.h"

#include <sys/stat.h>

using namespace kestrow;

namespace {
const QString Complete = "Operation complete - no errors";

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A zip file of three entries, written by Python, whose central directory is cut off.
bool WriteWithoutDirectory(const QString &zip)
{
    if (!OperationFixture::pythonWrite(zip, {"a.txt=alpha alpha alpha", "sub/b.txt=beta", "c.txt=gamma"}))
        return false;
    QByteArray data = ReadAll(zip);
    const qsizetype directory = data.indexOf("PK\x01\x02");
    return directory > 0 && testsupport::WriteFile(zip, data.left(directory));
}

// Records frmHelpFix's texts when it shows, and closes it with cmdOK.
struct HelpFixSeen {
    bool shown = false;
    QString title;
    QStringList texts;
};
std::shared_ptr<HelpFixSeen> AnswerHelpFix()
{
    auto seen = std::make_shared<HelpFixSeen>();
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *help = qobject_cast<frmHelpFix *>(QApplication::activeModalWidget());
        if (!help) {
            if (clock->elapsed() > 5000)
                timer->deleteLater();
            return;
        }
        seen->shown = true;
        seen->title = help->windowTitle();
        seen->texts = {help->lblFix1->text(), help->lblFix2->text(), help->lblFix3->text()};
        QTest::mouseClick(help->cmdOK, Qt::LeftButton);
        timer->deleteLater();
    });
    timer->start(10);
    return seen;
}
} // namespace

class TestZipRepair : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    void cut_off_zip_is_repaired_after_yes_and_extracted()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        frmKestrow &w = f.openWithDriver();
        InstallRepairHooks();
        w.SourceSpec->setEditText("broken.zip");
        f.services.messages.answers = {platform::MessageAnswer::Yes};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        QCOMPARE(f.services.messages.texts().size(), 2);
        QCOMPARE(f.services.messages.texts()[1], "Zip File Successfully Repaired\r\n" + zip);
        QCOMPARE(f.services.messages.asked[1].icon, platform::MessageIcon::Information);
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(ReadAll(f.target("a.txt")), QByteArray("alpha alpha alpha"));
        QCOMPARE(ReadAll(f.target("b.txt")), QByteArray("beta"));
        QCOMPARE(ReadAll(f.target("c.txt")), QByteArray("gamma"));
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "c.txt", "sub/b.txt"}));
        QVERIFY(!QFileInfo::exists(f.tempFolder() + RepairCopyName));
        QCOMPARE(AdvancedWindow().TryFixZip->checkState(), Qt::Unchecked);
        QVERIFY(!App().Busy);
    }

    void failed_repair_keeps_the_file_and_explains_the_fix()
    {
        OperationFixture f;
        const QByteArray junk = QByteArray("PK\x03\x04", 4) + QByteArray(300, 'j');
        f.touch("src/junk.zip", junk);
        frmKestrow &w = f.openWithDriver();
        InstallRepairHooks();
        w.SourceSpec->setEditText("junk.zip");
        w.Advanced->setChecked(true);
        AdvancedWindow().TryFixZip->setCheckState(Qt::Checked);
        const auto help = AnswerHelpFix();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        const QString zip = f.drive + "/src/junk.zip";
        QCOMPARE(f.services.messages.texts(), QStringList{"Sorry - Cannot Repair Zip File\r\n" + zip});
        QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
        QTRY_VERIFY_WITH_TIMEOUT(help->shown, 5000);
        QCOMPARE(help->title, QString("Repairing Damager Zip Files"));
        QCOMPARE(help->texts.size(), 3);
        QVERIFY(help->texts[0].startsWith("Kestrow contains routines which will attempt to rebuild the header"));
        QCOMPARE(help->texts[2], QString("Note: Kestrow makes a copy of the original file during the process, and only "
                                         "replaces the original with this file if the fix is successful."));
        QCOMPARE(ReadAll(zip), junk);
        QVERIFY(!QFileInfo::exists(f.tempFolder() + RepairCopyName));
        QCOMPARE(f.status2(), QString("Operation Cancelled"));
        QCOMPARE(AdvancedWindow().TryFixZip->checkState(), Qt::Unchecked);
    }

    // The copy goes to the temporary folder, or to the set folder when there
    // is none; a copy left there before is replaced, a link planted there is
    // removed, never written through.
    void copy_place_data()
    {
        QTest::addColumn<bool>("tempFolder");
        QTest::newRow("temporary folder") << true;
        QTest::newRow("no temporary folder: set folder") << false;
    }
    void copy_place()
    {
        QFETCH(bool, tempFolder);
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        f.openWithDriver();
        if (!tempFolder)
            App().TempFolder.clear();
        const QString used = (tempFolder ? f.tempFolder() : App().SetFolder) + RepairCopyName;
        const QString unused = (tempFolder ? App().SetFolder : f.tempFolder()) + RepairCopyName;
        const QString victim = f.root + "/victim.txt";
        QVERIFY(testsupport::WriteFile(victim, "not to be touched"));
        QVERIFY(QFile::link(victim, used));
        QVERIFY(testsupport::WriteFile(unused, "stale copy elsewhere"));

        QVERIFY(RepairZip(zip, "BROKEN.ZIP"));
        QCOMPARE(ReadAll(victim), QByteArray("not to be touched"));
        QVERIFY(!QFileInfo::exists(used) && !QFileInfo(used).isSymLink());
        QCOMPARE(ReadAll(unused), QByteArray("stale copy elsewhere"));
        QVERIFY(OperationFixture::infoZipTests(zip));
    }

    void read_only_zip_file_is_replaced_keeping_its_mode()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        QVERIFY(chmod(QFile::encodeName(zip).constData(), 0444) == 0);
        f.openWithDriver();
        QVERIFY(RepairZip(zip, "broken.zip"));
        QCOMPARE(f.services.messages.texts(), QStringList{"Zip File Successfully Repaired\r\n" + zip});
        QVERIFY(OperationFixture::infoZipTests(zip));
        struct stat st {};
        QVERIFY(stat(QFile::encodeName(zip).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0444);
    }

    // A name that is not the file's (the file at the path changed) is not replaced.
    void other_file_name_is_not_replaced()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        const QByteArray before = ReadAll(zip);
        f.openWithDriver();
        QVERIFY(!RepairZip(zip, "other.zip"));
        QCOMPARE(f.services.messages.texts(), QStringList{"Error attempting to repair zip file\r\n" + zip});
        QCOMPARE(ReadAll(zip), before);
        QVERIFY(!QFileInfo::exists(f.tempFolder() + RepairCopyName));
    }
};

QTEST_MAIN(TestZipRepair)
#include "test_zip_repair.moc"
