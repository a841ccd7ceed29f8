// Zip repair from the Un-Zip path of the real main window: the damaged zip
// file is rebuilt through "~VNKWFIX.ZIP" (in a folder of the run's own) and
// the engine's two passes, and replaced only when they succeeded; a split
// set is repaired whole into a new zip file beside it; a failed repair
// explains itself in frmHelpFix.
#include "OperationFixture.h"
#include "FixtureFiles.h"

#include "kestrow/operations/ZipRepair.h"
#include "kestrow/operations/frmHelpFix.h"

#include "zipengine/RepairFolder.h"
#include "zipengine/ZipEngine.h"

#include <QDirIterator>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace kestrow;

namespace {
const QString Complete = "Operation complete - no errors";

// A zip file of three entries, written by Python, whose central directory is cut off.
bool WriteWithoutDirectory(const QString &zip)
{
    if (!OperationFixture::pythonWrite(zip, {"a.txt=alpha alpha alpha", "sub/b.txt=beta", "c.txt=gamma"}))
        return false;
    QByteArray data = testsupport::ReadFile(zip);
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

// What the repair leaves in a folder: its own folders "~VNKWFIX-...", copies and work files.
QStringList RepairLeftOvers(const QString &folder)
{
    return QDir(folder).entryList({"~VNKWFIX*", "_z*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A split set made by Info-ZIP (zip -s 64k) of seven entries in src: sp.z01,
// sp.z02, sp.zip; the entries' data by name.
QMap<QString, QByteArray> WriteSplitSet(const QString &src)
{
    QMap<QString, QByteArray> data;
    const QString tree = src + "/../split-tree";
    QDir().mkpath(tree);
    quint32 seed = 17;
    for (int i = 0; i < 7; ++i) {
        QByteArray bytes;
        for (int k = 0; k < 20000; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes.append(char(seed >> 24));
        }
        data.insert(QString("f%1.bin").arg(i), bytes);
        testsupport::WriteFile(tree + QString("/f%1.bin").arg(i), bytes);
    }
    QProcess zip;
    zip.setWorkingDirectory(tree);
    zip.start("zip", {"-q", "-r", "-s", "64k", src + "/sp.zip", "."});
    zip.waitForFinished(30000);
    return data;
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
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), QByteArray("alpha alpha alpha"));
        QCOMPARE(testsupport::ReadFile(f.target("b.txt")), QByteArray("beta"));
        QCOMPARE(testsupport::ReadFile(f.target("c.txt")), QByteArray("gamma"));
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(OperationFixture::pythonRead(zip), (QStringList{"OK", "a.txt", "c.txt", "sub/b.txt"}));
        QCOMPARE(RepairLeftOvers(f.tempFolder()), QStringList());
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
        QCOMPARE(testsupport::ReadFile(zip), junk);
        QCOMPARE(RepairLeftOvers(f.tempFolder()), QStringList());
        QCOMPARE(f.status2(), QString("Operation Cancelled"));
        QCOMPARE(AdvancedWindow().TryFixZip->checkState(), Qt::Unchecked);
    }

    // The copy goes to a folder of its own in the temporary folder, or in the
    // set folder when there is none: whatever lies there under the copy's
    // name (another user's copy, a link) is neither used nor in the way, and
    // the folders that killed repairs left there are removed, unless a
    // running repair holds one.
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
        const QString used = tempFolder ? f.tempFolder() : App().SetFolder;
        const QString unused = tempFolder ? App().SetFolder : f.tempFolder();
        // In the way of a fixed name: a link to a victim, and a folder (a
        // file this user cannot remove, as another user's would be).
        const QString victim = f.root + "/victim.txt";
        QVERIFY(testsupport::WriteFile(victim, "not to be touched"));
        QVERIFY(QFile::link(victim, used + "~VNKWFIX.ZIP"));
        QVERIFY(QDir().mkpath(unused + "~VNKWFIX.ZIP/held"));
        // Left by killed repairs: one in each folder, and one a running repair holds.
        for (const QString &folder : {used, unused}) {
            QVERIFY(QDir().mkpath(folder + "~VNKWFIX-kil1ed"));
            QVERIFY(testsupport::WriteFile(folder + "~VNKWFIX-kil1ed/~VNKWFIX.ZIP", QByteArray(5000, 'c')));
            QVERIFY(testsupport::WriteFile(folder + "~VNKWFIX-kil1ed/_zAb12Cd", QByteArray(3000, 'w')));
        }
        const zipengine::RepairFolder running(used);
        QVERIFY(running.Made());
        QVERIFY(testsupport::WriteFile(running.CopyPath(), "in use"));

        QString path = zip;
        QVERIFY(RepairZip(path, "BROKEN.ZIP"));
        QCOMPARE(path, zip);
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(testsupport::ReadFile(victim), QByteArray("not to be touched"));
        QVERIFY(QFileInfo(used + "~VNKWFIX.ZIP").isSymLink());
        QCOMPARE(testsupport::ReadFile(running.CopyPath()), QByteArray("in use"));
        QCOMPARE(RepairLeftOvers(used), (QStringList{QFileInfo(running.Path()).fileName(), "~VNKWFIX.ZIP"}));
        QCOMPARE(RepairLeftOvers(unused), (QStringList{"~VNKWFIX-kil1ed", "~VNKWFIX.ZIP"}));
    }

    // Two repairs at once in one temporary folder each work in their own folder.
    void repair_beside_a_running_one()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        f.openWithDriver();
        const zipengine::RepairFolder other(f.tempFolder());
        QVERIFY(other.Made());
        QString path = zip;
        QVERIFY(RepairZip(path, "broken.zip"));
        QCOMPARE(RepairLeftOvers(f.tempFolder()), QStringList{QFileInfo(other.Path()).fileName()});
    }

    // The last part of a split set is never rewritten. Its parts absent: the
    // repair refuses and names the part missing. Its parts present: the whole
    // set is repaired into a new zip file beside it, and the Un-Zip goes on
    // with that file.
    void split_set_last_part_data()
    {
        QTest::addColumn<bool>("partsPresent");
        QTest::newRow("parts absent") << false;
        QTest::newRow("parts present, one entry damaged") << true;
    }
    void split_set_last_part()
    {
        QFETCH(bool, partsPresent);
        if (!QFileInfo::exists("/usr/bin/zip"))
            QSKIP("Info-ZIP zip is needed to write the split set");
        OperationFixture f;
        const QString src = f.drive + "/src";
        const QMap<QString, QByteArray> data = WriteSplitSet(src);
        QVERIFY(QFileInfo::exists(src + "/sp.z01") && QFileInfo::exists(src + "/sp.z02"));
        // The second entry, whose data lies in the first part, is damaged.
        QByteArray first = testsupport::ReadFile(src + "/sp.z01");
        const qsizetype second = first.indexOf("PK\x03\x04", first.indexOf("PK\x03\x04") + 1);
        QVERIFY(second > 0);
        const auto u16 = [&](qsizetype at) { return int(uchar(first[at])) | (int(uchar(first[at + 1])) << 8); };
        const QString damaged = QString::fromLatin1(first.mid(second + 30, u16(second + 26)));
        QVERIFY(data.contains(damaged));
        const qsizetype inData = second + 30 + u16(second + 26) + u16(second + 28) + 500;
        first[inData] = char(first[inData] ^ 0x55);
        QVERIFY(testsupport::WriteFile(src + "/sp.z01", first));
        if (!partsPresent) {
            QVERIFY(QFile::remove(src + "/sp.z01"));
            QVERIFY(QFile::remove(src + "/sp.z02"));
        }
        const QMap<QString, QByteArray> before{{"sp.z01", testsupport::ReadFile(src + "/sp.z01")},
                                               {"sp.z02", testsupport::ReadFile(src + "/sp.z02")},
                                               {"sp.zip", testsupport::ReadFile(src + "/sp.zip")}};
        frmKestrow &w = f.openWithDriver();
        InstallRepairHooks();
        w.SourceSpec->setEditText("sp.zip");
        w.Advanced->setChecked(true);
        AdvancedWindow().TryFixZip->setCheckState(Qt::Checked);
        const auto help = AnswerHelpFix();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(testsupport::ReadFile(src + "/" + it.key()), it.value());
        const QString lastPart = src + "/sp.zip";
        const QString repaired = src + "/sp repaired.zip";
        if (!partsPresent) {
            QCOMPARE(f.services.messages.texts(),
                     QStringList{"Sorry - Cannot Repair Zip File\r\n" + lastPart
                                 + "\r\n\r\nIt is part of a split zip file whose part sp.z01 is missing. Put every part "
                                   "of the set in its folder and try again; the parts are left as they are."});
            QVERIFY(!QFileInfo::exists(repaired));
            QCOMPARE(f.status2(), QString("Operation Cancelled"));
        } else {
            QCOMPARE(f.services.messages.texts(),
                     QStringList{"Zip File Successfully Repaired\r\n" + repaired
                                 + "\r\n\r\nThe repaired zip file is a new file; the parts of " + lastPart
                                 + " are left as they are."});
            QCOMPARE(f.status2(), Complete);
            QStringList names = data.keys();
            names.removeOne(damaged);
            QCOMPARE(OperationFixture::pythonRead(repaired), QStringList{"OK"} + names);
            for (const QString &name : names)
                QCOMPARE(testsupport::ReadFile(f.target(name)), data[name]);
        }
        QCOMPARE(RepairLeftOvers(f.tempFolder()), QStringList());
        QCOMPARE(QDir(src).entryList({"_z*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A set Kestrow's engine spanned itself: the same.
    void own_spanned_set_is_repaired_beside_it()
    {
        OperationFixture f;
        const QString src = f.drive + "/src";
        const QString tree = f.root + "/span-tree";
        QDir().mkpath(tree);
        for (int i = 0; i < 4; ++i) {
            QByteArray bytes;
            for (int k = 0; k < 30000; ++k)
                bytes.append(char((k * 7919 + i * 104729) >> 3));
            QVERIFY(testsupport::WriteFile(tree + QString("/s%1.bin").arg(i), bytes));
        }
        {
            zipengine::ZipEngine engine;
            engine.Reset();
            engine.SetSpanMedium({src, 40 * 1024});
            engine.SetProperty(zipengine::ZipEngine::ZipFile, src + "/own.zip");
            engine.SetProperty(zipengine::ZipEngine::ItemList, tree + "/*.*");
            engine.SetProperty(zipengine::ZipEngine::CompressionLevel, 0);
            engine.SetProperty(zipengine::ZipEngine::Spanning, zipengine::ZipEngine::SpanOn);
            engine.SetProperty(zipengine::ZipEngine::Action, zipengine::ZipEngine::Add);
            QCOMPARE(engine.Property(zipengine::ZipEngine::Result).toInt(), 0);
        }
        QVERIFY(QFileInfo::exists(src + "/own.z01"));
        const QByteArray last = testsupport::ReadFile(src + "/own.zip");
        f.openWithDriver();
        QString path = src + "/own.zip";
        QVERIFY(RepairZip(path, "own.zip"));
        QCOMPARE(path, src + "/own repaired.zip");
        QCOMPARE(testsupport::ReadFile(src + "/own.zip"), last);
        QCOMPARE(OperationFixture::pythonRead(path), (QStringList{"OK", "s0.bin", "s1.bin", "s2.bin", "s3.bin"}));
        // A second repair does not replace the first one's result.
        QString again = src + "/own.zip";
        QVERIFY(RepairZip(again, "own.zip"));
        QCOMPARE(again, src + "/own repaired 001.zip");
    }

    // An AES entry in a form nobody here reads fails alone: the archive is
    // read, the entry is skipped and named, and no repair is offered for it
    // (a repair could not make it readable, and offering one looped).
    void an_entry_in_an_unknown_aes_form_gets_no_repair_offer()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/aes.zip";
        const QByteArray aes = testsupport::ReadFile(QFINDTESTDATA("../../zipengine/fuzz-regressions/repair/aes-unknown-vendor-version.zip"));
        QVERIFY(aes.size() > 100);
        f.touch("src/aes.zip", aes);
        frmKestrow &w = f.openWithDriver();
        InstallRepairHooks();
        w.SourceSpec->setEditText("aes.zip");
        int repairs = 0;
        OperationHandOver().RepairZip = [&](QString &) { return ++repairs, false; };
        f.services.messages.fallback = platform::MessageAnswer::Yes;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(repairs, 0);
        QVERIFY(f.services.messages.texts().filter("Fix").isEmpty());
        QCOMPARE(f.status2(), QString("File skipped, encrypted"));
        QCOMPARE(testsupport::ReadFile(zip), aes);
        QVERIFY(!App().Busy);
    }

    void read_only_zip_file_is_replaced_keeping_its_mode()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/broken.zip";
        QVERIFY(WriteWithoutDirectory(zip));
        QVERIFY(chmod(QFile::encodeName(zip).constData(), 0444) == 0);
        f.openWithDriver();
        QString path = zip;
        QVERIFY(RepairZip(path, "broken.zip"));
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
        const QByteArray before = testsupport::ReadFile(zip);
        f.openWithDriver();
        QString path = zip;
        QVERIFY(!RepairZip(path, "other.zip"));
        QCOMPARE(f.services.messages.texts(), QStringList{"Error attempting to repair zip file\r\n" + zip});
        QCOMPARE(testsupport::ReadFile(zip), before);
        QCOMPARE(RepairLeftOvers(f.tempFolder()), QStringList());
    }
};

QTEST_MAIN(TestZipRepair)
#include "test_zip_repair.moc"
