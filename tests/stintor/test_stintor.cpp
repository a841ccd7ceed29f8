/*
 * Tests the frmStintor panel, which writes Kestrow's restrictions to KESTROW.SYS, together with
 * the code in Kestrow that reads them. The data runs from ticked boxes through Save() to the file,
 * and back through ReadAccessFlags(), a fresh panel or a whole StartKestrow(). Each restriction is
 * one bit, 1 to 64, and the file holds their sum. The first save also sets an administrator
 * password, after which a new panel opens locked. A RecordedServices or StartedKestrow has to
 * exist before a button is clicked, since it takes the messages a click brings up.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"
#include "PythonZip.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/app/ProgramState.h"
#include "common/CommandPath.h"
#include "kestrow/contents/frmListFile.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/InstalledLayout.h"
#include "platform/StatusBar.h"
#include "stintor/AccessFile.h"
#include "stintor/frmStintor.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stintor;

namespace {
// A fake installed copy: <root>/usr/bin beside <root>/usr/share/kestrow/, and
// <root>/etc/kestrow/ standing for /etc/kestrow/ (not made yet).
struct FakeInstall {
    QTemporaryDir root;
    QString prefix() const { return root.filePath("usr"); }
    QString bin() const { return prefix() + "/bin/"; }
    QString etc() const { return root.filePath("etc/kestrow") + "/"; }
    FakeInstall()
    {
        // Lays out only the prefix. etc/kestrow stays unmade, so that a first save has to create
        // it and a portable copy can be seen not to.
        QDir().mkpath(prefix() + "/bin");
        QDir().mkpath(prefix() + "/share/kestrow/help/kestrow");
        QDir().mkpath(prefix() + "/libexec/kestrow");
    }
};

// Every file and folder below `folder` with its size and modification time.
QStringList Listing(const QString &folder)
{
    QStringList lines;
    // Hidden and system entries count too, so that no stray file goes unseen. The iterator
    // promises no order, hence the sort below; with times in milliseconds even a rewrite with the
    // same bytes changes the line.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        lines << QString("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(
                     info.lastModified().toMSecsSinceEpoch());
    }
    lines.sort();
    return lines;
}

bool PythonWritesZip(const QString &zipPath)
{
    return testsupport::MakeArchive(zipPath, {{"a.txt", "alpha", 0}}).isEmpty();
}
} // namespace

class TestStintor : public QObject {
    Q_OBJECT

    QCheckBox *box(frmStintor &w, int bit) { return w.findChild<QCheckBox *>(QString("chkRestriction(%1)").arg(bit)); }
    // Ticks the boxes, types one password twice and clicks Save. This works only in a folder whose
    // access file holds no password yet, as the panel would otherwise open locked. The unnamed
    // RecordedServices is not read, but makes the caller keep one alive to take the message.
    void firstSave(const QString &folder, QList<int> bits, platform::RecordedServices &,
                   const QString &systemFolder = kestrow::SystemAccessFolder)
    {
        frmStintor w(folder, systemFolder);
        for (int bit : bits)
            box(w, bit)->setChecked(true);
        w.txtNewPassword->setText("s3cret-admin");
        w.txtConfirm->setText("s3cret-admin");
        w.cmdSave->click();
    }

private slots:
    void the_key_derivation_agrees_with_python_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("length");
        // The lengths cover the cases around SHA-256's 32-byte output: 64 needs two blocks, 32
        // exactly one, and 40 a second block cut after 8 bytes. The 100-byte password exceeds
        // HMAC's 64-byte block and is hashed first.
        QTest::newRow("one round") << QByteArray("passwd") << QByteArray("salt") << 1 << 64;
        QTest::newRow("many rounds") << QByteArray("Password") << QByteArray("NaCl") << 1000 << 32;
        QTest::newRow("a password longer than a block") << QByteArray(100, 'p') << QByteArray("\x01\x02", 2) << 3
                                                        << 40;
    }
    void the_key_derivation_agrees_with_python()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(int, length);
        if (QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("python3 is not installed");
        QProcess python;
        // Password and salt go as hex digits, so that bytes such as 0x01 survive the command line.
        // The first arg() fills %1 and %2 together, the next two %3 and %4.
        python.start("python3", {"-c", QString("import hashlib,sys;print(hashlib.pbkdf2_hmac('sha256',"
                                               "bytes.fromhex('%1'),bytes.fromhex('%2'),%3,%4).hex())")
                                           .arg(QString(password.toHex()), QString(salt.toHex()))
                                           .arg(iterations)
                                           .arg(length)});
        QVERIFY(python.waitForFinished(20000));
        QCOMPARE(Pbkdf2Sha256(password, salt, iterations, length).toHex(),
                 python.readAllStandardOutput().trimmed());
    }

    void a_first_save_writes_the_bits_kestrow_reads_and_no_password()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        firstSave(dir.path(), {1, 32}, services);
        // Bits 1 and 32 add up to the 33 that also stands in the first line of the file; the key
        // derived from the password follows on the second.
        QCOMPARE(kestrow::ReadAccessFlags(dir.path()), uint16_t(33));
        QFile file(dir.filePath("KESTROW.SYS"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("STNT1:33\r\npbkdf2-sha256$"));
        QVERIFY(!text.contains("s3cret"));
        QCOMPARE(services.messages.asked.size(), 1);
        QCOMPARE(services.messages.texts().front(),
                 "The restrictions are saved in " + dir.filePath("KESTROW.SYS") +
                     ". They take effect when Kestrow is started again.");
    }

    void every_single_bit_reads_back_data()
    {
        QTest::addColumn<int>("bit");
        for (int bit : {1, 2, 4, 8, 16, 32, 64})
            QTest::newRow(qPrintable(QString::number(bit))) << bit;
    }
    void every_single_bit_reads_back()
    {
        QFETCH(int, bit);
        QTemporaryDir dir;
        platform::RecordedServices services;
        firstSave(dir.path(), {bit}, services);
        QCOMPARE(int(kestrow::ReadAccessFlags(dir.path())), bit);
        // A new panel starts from the file alone, so a ticked box proves that the bit was stored
        // and not just remembered.
        frmStintor again(dir.path());
        QVERIFY(box(again, bit)->isChecked());
    }

    void no_save_without_an_administrator_password()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        frmStintor w(dir.path());
        box(w, 4)->setChecked(true);
        w.cmdSave->click();
        QCOMPARE(services.messages.texts(), QStringList{"Choose an administrator password first."});
        w.txtNewPassword->setText("abc");
        w.txtConfirm->setText("abd");
        w.cmdSave->click();
        QCOMPARE(services.messages.texts().last(), QString("The two new passwords differ."));
        QVERIFY(!QFile::exists(dir.filePath("KESTROW.SYS")));
    }

    void changes_need_the_administrator_password()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        firstSave(dir.path(), {2, 32}, services);
        frmStintor w(dir.path());
        // A locked panel still shows the stored ticks, but neither they nor Save can be used.
        QVERIFY(!box(w, 32)->isEnabled());
        QVERIFY(!w.cmdSave->isEnabled());
        QVERIFY(box(w, 32)->isChecked());
        w.txtPassword->setText("wrong-password");
        w.cmdUnlock->click();
        QCOMPARE(services.messages.texts().last(), QString("The administrator password is not correct."));
        QVERIFY(!w.Unlocked());
        // Called directly because click() does nothing on a disabled button; Save() has to check
        // the lock itself.
        w.Save();  // locked: nothing is written
        QCOMPARE(int(kestrow::ReadAccessFlags(dir.path())), 34);
        w.txtPassword->setText("s3cret-admin");
        w.cmdUnlock->click();
        QVERIFY(w.Unlocked());
        // 34 less 32 leaves 2. No new password is typed, so the save must keep the old one, which
        // the later panel proves.
        box(w, 32)->setChecked(false);
        w.cmdSave->click();
        QCOMPARE(int(kestrow::ReadAccessFlags(dir.path())), 2);
        frmStintor later(dir.path());  // the password stays when no new one is given
        later.txtPassword->setText("s3cret-admin");
        later.cmdUnlock->click();
        QVERIFY(later.Unlocked());
    }

    // Hand-edited first lines: the panel ticks exactly the bits Kestrow enforces.
    void the_panel_shows_what_kestrow_reads_data()
    {
        // The number counts when the first field of the first line has its colon in sixth place,
        // as in ADMIN: or STNT1:. So the quoted AD,IN: still counts, ADMINX: does not, and
        // whatever follows a comma outside quotes is ignored. 128 is past 127, the sum of the
        // seven bits, and gives 0.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("bits");
        QTest::newRow("blank before the number") << QByteArray("ADMIN: 33\r\n") << 33;
        QTest::newRow("a fraction rounds up") << QByteArray("ADMIN:0.6\r\n") << 1;
        QTest::newRow("a quoted field keeps its comma") << QByteArray("\"AD,IN:1\"\r\n") << 1;
        // The literal is split after the mark because A is a hex digit and would be taken into the
        // escape before it.
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF" "ADMIN:33\r\n") << 33;
        // The length is given since the text holds zero bytes: 2 for the mark and 2 for each of 8
        // characters make 18. The digits stand in literals of their own, as a 6 right after a \0
        // would join it as an octal escape.
        QTest::newRow("UTF-16 byte-order mark") << QByteArray("\xFF\xFE" "A\0D\0M\0I\0N\0:\0" "6\0" "4\0", 18) << 64;
        QTest::newRow("a lone CR ends the line") << QByteArray("ADMIN:3\r3\r\n") << 3;
        QTest::newRow("a field after a comma") << QByteArray("ADMIN:4,ADMIN:127\r\n") << 4;
        QTest::newRow("a number past 127") << QByteArray("ADMIN:128\r\n") << 0;
        QTest::newRow("colon at seventh") << QByteArray("ADMINX:33\r\n") << 0;
    }
    void the_panel_shows_what_kestrow_reads()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, bits);
        QTemporaryDir dir;
        platform::RecordedServices services;
        QFile file(dir.filePath("KESTROW.SYS"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(int(kestrow::ReadAccessFlags(dir.path())), bits);
        frmStintor w(dir.path());
        int shown = 0;
        for (int bit : {1, 2, 4, 8, 16, 32, 64})
            shown |= box(w, bit)->isChecked() ? bit : 0;
        QCOMPARE(shown, bits);
        // Saved unchanged, the file still gives Kestrow the same restrictions.
        w.txtNewPassword->setText("s3cret-admin");
        w.txtConfirm->setText("s3cret-admin");
        // These files hold no password, so the panel is open without unlocking, and the save has
        // to bring one.
        w.cmdSave->click();
        QCOMPARE(int(kestrow::ReadAccessFlags(dir.path())), bits);
    }

    // The panel, Kestrow's start and a listing to file of an installed copy
    // leave its prefix as it was: the access file goes to the system folder
    // (a stale one in bin/ is not read), the list to the user's own folder.
    void an_installed_copy_writes_nothing_into_its_prefix()
    {
        if (QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("python3 is needed to write the zip file");
        FakeInstall install;
        // Makes sure the layout is taken for an installed copy; the checks below would mean
        // nothing for a folder that follows other rules.
        QVERIFY(platform::IsInstalledProgramFolder(install.bin()));
        // 127 has all seven bits set, so reading this file by mistake would show at once in the
        // panel and in AccessFlags.
        QVERIFY(testsupport::WriteFile(install.bin() + "KESTROW.SYS", "STNT1:127\r\n"));
        const QString zips = install.root.filePath("zips");
        QVERIFY(QDir().mkpath(zips));
        QVERIFY(PythonWritesZip(zips + "/backup.zip"));
        const QStringList before = Listing(install.prefix());

        // Made before the panel, whose message goes to its services; Kestrow itself starts only at
        // StartKestrow() below, after the access file is written.
        StartedKestrow run;
        {
            frmStintor w(install.bin(), install.etc());
            const QString file = install.etc() + "KESTROW.SYS";
            QCOMPARE(w.findChild<QLabel *>("lblAccessFile")->text(),
                     "Restrictions for Kestrow in " + install.prefix() + "/bin, kept in " + file);
            QVERIFY(!box(w, 2)->isChecked());  // the stale file in bin/ is not read
            box(w, 2)->setChecked(true);
            w.txtNewPassword->setText("s3cret-admin");
            w.txtConfirm->setText("s3cret-admin");
            w.cmdSave->click();
            QCOMPARE(run.services.messages.texts(),
                     QStringList{"The restrictions are saved in " + file +
                                 ". They take effect when Kestrow is started again."});
            QCOMPARE(int(kestrow::ReadAccessFlags(install.etc())), 2);
        }

        kestrow::StartKestrow({install.bin(), {}, install.etc()});
        QCOMPARE(int(kestrow::App().AccessFlags), 2);
        kestrow::frmAdvanced &advanced = kestrow::AdvancedWindow();
        const QString listFolder = advanced.ListPath->text();
        QCOMPARE(listFolder + "/", platform::DefaultListFolder(install.bin()));
        QVERIFY(!listFolder.startsWith(install.prefix()));

        kestrow::frmKestrow &w = kestrow::MainWindow();
        QVERIFY(w.SetSourceFolder(zips));
        w.SourceSpec->setEditText("backup.zip");
        w.Advanced->setChecked(true);
        // The list-file chooser opens on the default folder; OK keeps it.
        QString chooserFolder;
        QTimer chooserAnswer;
        // Ticking ListToFile opens the chooser, whose modal loop holds up setChecked() until it is
        // closed. The timer fires within that loop every 10 ms and presses OK as soon as the
        // chooser is the active modal window.
        chooserAnswer.callOnTimeout([&] {
            if (auto *chooser = qobject_cast<kestrow::frmListFile *>(QApplication::activeModalWidget())) {
                chooserFolder = chooser->ListPath->text();
                chooser->cmdListOK->click();
            }
        });
        chooserAnswer.start(10);
        advanced.ListToFile->setChecked(true);
        chooserAnswer.stop();
        QCOMPARE(common::WithoutTrailingSeparator(chooserFolder), listFolder);
        QCOMPARE(advanced.ListPath->text(), listFolder);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The run may outlast the click, so the list file is looked for only once Busy has fallen.
        QTRY_VERIFY(!kestrow::App().Busy);
        const QString listFile = listFolder + "/" + advanced.ListFile->text();
        QVERIFY2(QFile::exists(listFile), qPrintable(listFile + ": " + w.DZStat2->statusText()));

        QCOMPARE(Listing(install.prefix()), before);
    }

    // A portable copy (its help pages beside it) keeps the file beside itself,
    // even where an installed data folder happens to be next to it.
    void a_portable_copy_keeps_the_file_beside_itself()
    {
        FakeInstall install;
        // The help folder right beside the program turns the same layout from installed to
        // portable, so bin/ now wins over the etc/ folder given.
        QVERIFY(QDir().mkpath(install.bin() + "help/kestrow"));
        platform::RecordedServices services;
        firstSave(install.bin(), {4}, services, install.etc());
        QCOMPARE(int(kestrow::ReadAccessFlags(install.bin())), 4);
        QVERIFY(!QFileInfo::exists(install.etc()));
        QCOMPARE(services.messages.texts(),
                 QStringList{"The restrictions are saved in " + install.bin() + "KESTROW.SYS" +
                             ". They take effect when Kestrow is started again."});
        StartedKestrow run;
        kestrow::StartKestrow({install.bin(), {}, install.etc()});
        QCOMPARE(int(kestrow::App().AccessFlags), 4);
        // Lists go beside the program too, not to a folder outside the prefix as with an installed
        // copy.
        QCOMPARE(kestrow::AdvancedWindow().ListPath->text(), install.prefix() + "/bin");
    }

    void kestrow_starts_with_the_restrictions_stintor_wrote()
    {
        StartedKestrow run;
        // Saved before run.start(), because Kestrow reads the restrictions while starting; a later
        // save would take effect only at the next start.
        firstSave(run.programFolder(), {1}, run.services);
        run.start();
        QCOMPARE(int(kestrow::App().AccessFlags), 1);
    }
};

QTEST_MAIN(TestStintor)
#include "test_stintor.moc"
