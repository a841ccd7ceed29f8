// Spanning through the real main window: the SpanDiscs box opens
// frmSpanSelect, SetSpanOptions turns the choice into the engine's bits and
// the wipe warning, and a zip operation onto the removable target drive (a
// scratch folder here, with a tiny part size) writes a split set that asks
// for each next disk and that Kestrow reads back from its last part.
#include "OperationFixture.h"

#include "kestrow/spanning/SpanOptions.h"
#include "kestrow/spanning/frmSpanSelect.h"
#include "zipengine/ZipEngine.h"

#include <QPointer>
#include <QRadioButton>
#include <QRandomGenerator>

using namespace kestrow;

namespace {

// Compared with the whole status text, so a result that mentions errors does not match.
const QString Complete = "Operation complete - no errors";

// The fixed seed gives the same bytes on each run, so extracted data can be compared with them.
// Random bytes hardly compress: 150000 of them stay near that size in the zip and need three parts
// of 65536 bytes, since two hold only 131072.
QByteArray Noise(int size)
{
    QRandomGenerator random(42);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

// Filled in by the timer and read by the test, which share it through a shared_ptr.
struct SpanWindowSeen {
    bool shown = false;
    QString checked;  // objectName of the option selected when it came up
    QString note;
    QPointer<QTimer> timer;  // until the window was answered or 5 s passed
};

// Answers the next frmSpanSelect: selects `choose` (when not empty), then
// presses OK or Cancel. Gives up after 5 s.
std::shared_ptr<SpanWindowSeen> AnswerSpanSelect(const QString &choose, bool ok)
{
    // Call AnswerSpanSelect before the click that opens the window. The window is modal, so that
    // click does not return until the window is answered, and the timer has to be running already
    // to fire inside the window's own event loop.
    auto seen = std::make_shared<SpanWindowSeen>();
    // Owned by the application, because it has to go on polling after this function returns.
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Captures by value, so the lambda holds its own references to seen and clock. With the timer
    // as context object, the connection and those references end when the timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // The cast gives null for no modal window and also for one of another type, so the timer
        // leaves other windows alone and keeps polling.
        auto *window = qobject_cast<frmSpanSelect *>(QApplication::activeModalWidget());
        if (!window) {
            if (clock->elapsed() > 5000)
                timer->deleteLater();
            return;
        }
        // Everything is read before the clicks below, so checked holds the option the window came
        // up with and not the one chosen here.
        seen->shown = true;
        for (QRadioButton *option : window->findChildren<QRadioButton *>())
            if (option->isChecked())
                seen->checked = option->objectName();
        seen->note = window->lblFormatNote->text();
        // The name must be the objectName of a radio button in the window, such as "Wipe".
        if (!choose.isEmpty())
            QTest::mouseClick(window->findChild<QRadioButton *>(choose), Qt::LeftButton);
        QTest::mouseClick(ok ? window->cmdOK : window->cmdCancel, Qt::LeftButton);
        // Deletion is deferred because this code still runs inside the timer's own signal.
        timer->deleteLater();
    });
    timer->start(10);
    seen->timer = timer;
    return seen;
}

} // namespace

class TestSpanning : public QObject {
    Q_OBJECT
private:
    // The main window zipping drv/src onto the floppy place.
    static frmKestrow &OnFloppy(OperationFixture &f)
    {
        // The fixture must outlive the returned reference. The drive is set to the floppy place,
        // which makes the target a removable one, and the name "Backup" becomes Backup.zip there.
        frmKestrow &w = f.openWithDriver();
        InstallSpanningHooks();
        w.SourceSpec->setEditText("*.*");
        w.ZipDrive->setDrive(f.floppy);
        w.ZipFile->setText("Backup");
        return w;
    }

private slots:
    // ZipControl() is reached without the fixture, so the small part size a test sets is put back
    // here and not left for the next one.
    void cleanup() { ZipControl().SetSpanMedium({}); }

    void the_window_shows_the_stored_choice_data()
    {
        QTest::addColumn<int>("wipe");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("formatLow");
        QTest::addColumn<QString>("checked");
        // "Add" has no setting of its own: it is what three zeros mean.
        QTest::newRow("none stored: Add") << 0 << 0 << 0 << "Add";
        QTest::newRow("wipe") << 1 << 0 << 0 << "Wipe";
        QTest::newRow("format") << 0 << 1 << 0 << "UFormat";
        // Wipe and low density are both stored, yet a single button can be selected. After OK the
        // three settings add up to 1, so the wipe setting has been cleared.
        QTest::newRow("low density, the later one wins") << 1 << 0 << 1 << "UFormatLow";
    }
    void the_window_shows_the_stored_choice()
    {
        QFETCH(int, wipe);
        QFETCH(int, format);
        QFETCH(int, formatLow);
        QFETCH(QString, checked);
        OperationFixture f;
        frmKestrow &w = OnFloppy(f);
        // Stored before the box is checked, since the window picks its button from these settings
        // when it opens.
        App().SpanWipe = wipe;
        App().SpanFormat = format;
        App().SpanFormatLow = formatLow;
        // Update and Freshen are switched on first, so the checks below show that choosing to span
        // switches them off.
        w.UpdateZip->setChecked(true);
        w.Advanced->setChecked(true);
        AdvancedWindow().Freshen->setChecked(true);
        QVERIFY(w.SpanDiscs->isEnabled());
        // The empty name leaves the selection alone, so OK confirms what was stored.
        auto seen = AnswerSpanSelect(QString(), true);
        w.SpanDiscs->setChecked(true);
        QVERIFY(seen->shown);
        QCOMPARE(seen->checked, checked);
        QCOMPARE(seen->note, QString("Disks are not formatted by Kestrow: both Format choices\n"
                                     "delete all files from each disk instead, as Wipe does."));
        QVERIFY(w.SpanDiscs->isChecked());
        QVERIFY(!w.UpdateZip->isChecked());
        QVERIFY(!AdvancedWindow().Freshen->isChecked());
        QVERIFY(!AdvancedWindow().IndivZip->isChecked());
        // OK keeps the choice: at most one setting true.
        QCOMPARE(App().SpanWipe + App().SpanFormat + App().SpanFormatLow, checked == "Add" ? 0 : 1);
    }

    void ok_stores_the_choice_and_cancel_unchecks_span_discs()
    {
        OperationFixture f;
        frmKestrow &w = OnFloppy(f);
        auto chosen = AnswerSpanSelect("UFormat", true);
        w.SpanDiscs->setChecked(true);
        QVERIFY(chosen->shown);
        QCOMPARE((QList<int>{App().SpanWipe, App().SpanFormat, App().SpanFormatLow}), (QList<int>{0, 1, 0}));
        QVERIFY(w.SpanDiscs->isChecked());

        // Unchecked first because setChecked(true) on a checked box changes nothing and would not
        // open the window.
        w.SpanDiscs->setChecked(false);
        auto cancelled = AnswerSpanSelect("Wipe", false);
        w.SpanDiscs->setChecked(true);
        QVERIFY(cancelled->shown);
        // The window comes up with the choice stored by the first round.
        QCOMPARE(cancelled->checked, QString("UFormat"));
        QVERIFY(!w.SpanDiscs->isChecked());
        // Wipe was selected before Cancel, but the stored choice is still the format one.
        QCOMPARE((QList<int>{App().SpanWipe, App().SpanFormat, App().SpanFormatLow}), (QList<int>{0, 1, 0}));
    }

    void f1_opens_its_help_topic()
    {
        OperationFixture f;
        frmKestrow &w = OnFloppy(f);
        // Built directly and shown without being modal, so the test keeps control and no timer has
        // to answer it.
        frmSpanSelect window(&w);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(f.services.help.topics, QList<int>{205});
        QCOMPARE(window.windowTitle(), QString("Span Across Disk Options"));
        QCOMPARE(window.cmdCancel->text(), QString(" Cancel"));
        QVERIFY(window.cmdOK->isDefault());
    }

    void a_set_load_does_not_open_the_window()
    {
        OperationFixture f;
        frmKestrow &w = OnFloppy(f);
        App().SkipSpanClick = true;
        auto seen = AnswerSpanSelect(QString(), true);
        w.SpanDiscs->setChecked(true);
        // The flag works once: checking the box uses it up, so the next check opens the window
        // again.
        QVERIFY(!App().SkipSpanClick);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 200);
        // Had the window opened, setChecked() would have waited for the timer to answer it, and
        // shown would be true by now.
        QVERIFY(!seen->shown);
        QVERIFY(w.SpanDiscs->isChecked());
        // Left alone, the timer could answer a window that the next test opens within its 5
        // seconds.
        delete seen->timer;  // no window will come for it
    }

    void span_bits_and_the_wipe_warning_data()
    {
        QTest::addColumn<int>("wipe");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("formatLow");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("bits");  // as the 16-bit property keeps them
        QTest::addColumn<bool>("result");
        // A value with bit 32768 set reads as negative in 16 bits, that is, less 65536. So 32768
        // alone gives -32768, and 32768 + 1792 = 34560 gives -30976.
        QTest::newRow("add: spanning bit alone, no warning") << 0 << 0 << 0 << true << -32768 << true;
        QTest::newRow("wipe accepted: 32768 + 1792") << 1 << 0 << 0 << true << -30976 << true;
        // Refusing changes only the result: the bits are the same as when the wipe is accepted.
        QTest::newRow("wipe refused") << 1 << 0 << 0 << false << -30976 << false;
        // The format choices add 1 or 2 to the spanning bit: 32769 reads as -32767 and 32770 as
        // -32766.
        QTest::newRow("format") << 0 << 1 << 0 << true << -32767 << true;
        QTest::newRow("format at low density") << 0 << 0 << 1 << true << -32766 << true;
    }
    void span_bits_and_the_wipe_warning()
    {
        QFETCH(int, wipe);
        QFETCH(int, format);
        QFETCH(int, formatLow);
        QFETCH(bool, accept);
        QFETCH(int, bits);
        QFETCH(bool, result);
        OperationFixture f;
        frmKestrow &w = OnFloppy(f);
        // Checks the box without the window, so the settings below reach SetSpanOptions just as
        // the row gives them.
        App().SkipSpanClick = true;
        w.SpanDiscs->setChecked(true);
        App().SpanWipe = wipe;
        App().SpanFormat = format;
        App().SpanFormatLow = formatLow;
        // Switches the temporary folder on, so the checks below show that SetSpanOptions turns it
        // off and empties its path.
        SetZip(zipengine::ZipEngine::UseTempFolder, true);
        SetZip(zipengine::ZipEngine::TempFolder, f.tempFolder());
        f.services.messages.answers = {accept ? platform::MessageAnswer::OK : platform::MessageAnswer::Cancel};
        QCOMPARE(SetSpanOptions(w.ZipDir->path() + "/Backup.zip"), result);
        QCOMPARE(ZipControl().Property(zipengine::ZipEngine::Spanning).toInt(), bits);
        QCOMPARE(ZipControl().Property(zipengine::ZipEngine::UseTempFolder).toBool(), false);
        QCOMPARE(ZipControl().Property(zipengine::ZipEngine::TempFolder).toString(), QString());
        QCOMPARE(ZipControl().CurrentSpanMedium().root, f.floppy);
        // Each of the three settings leads to the same warning, the format choices too, because
        // they also delete the files on the disk. Plain adding asks nothing, and the queued answer
        // stays unused.
        if (wipe + format + formatLow == 0) {
            QVERIFY(f.services.messages.asked.isEmpty());
        } else {
            QCOMPARE(f.services.messages.asked.size(), 1);
            const platform::MessageRequest &asked = f.services.messages.asked[0];
            QCOMPARE(asked.text, "WARNING: All files on the target\r\ndrive  " + f.floppy + "  will be deleted ..");
            QCOMPARE(asked.icon, platform::MessageIcon::Stop);
            QCOMPARE(asked.title, QString("Kestrow"));
            QCOMPARE(asked.buttons, platform::MessageButtons::OKCancel);
        }
        ResetZipEngine();
    }

    void spanned_zip_is_written_across_disks_and_read_back_data()
    {
        QTest::addColumn<bool>("wipe");
        QTest::newRow("add to the disks") << false;
        QTest::newRow("wipe the disks") << true;
    }
    void spanned_zip_is_written_across_disks_and_read_back()
    {
        QFETCH(bool, wipe);
        OperationFixture f;
        const QByteArray noise = Noise(150000);
        f.touch("src/noise.bin", noise);
        f.touch("src/notes.txt", "notes");
        // A file that was there before tells the two rows apart: adding keeps it, wiping removes
        // it.
        testsupport::WriteFile(f.floppy + "/old letter.doc", "on the disk before");
        frmKestrow &w = OnFloppy(f);
        App().SpanWipe = wipe ? 1 : 0;
        auto seen = AnswerSpanSelect(QString(), true);
        w.SpanDiscs->setChecked(true);
        QVERIFY(seen->shown);
        // 65536 bytes for each part. Set after the window was answered and before the operation
        // starts.
        ZipControl().SetSpanMedium({QString(), 64 * 1024});
        // No answers are queued here. The recording service then replies in a way that lets the
        // run go on, as the completed status shows.
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        QCOMPARE(f.status2(), Complete);
        // The first disk counts as inserted, so three parts lead to two questions, for disks 2 and
        // 3.
        QStringList texts{"Insert disk 2 of the spanned zip file\r\nfor  " + f.floppy
                              + "\r\nthen select OK - Cancel to Abort",
                          "Insert disk 3 of the spanned zip file\r\nfor  " + f.floppy
                              + "\r\nthen select OK - Cancel to Abort"};
        // The warning comes once, before the first question about a disk, and not again for each
        // disk.
        if (wipe)
            texts.prepend("WARNING: All files on the target\r\ndrive  " + f.floppy + "  will be deleted ..");
        QCOMPARE(f.services.messages.texts(), texts);
        // The last part carries the .zip name and the earlier ones are numbered. One folder stands
        // for all the disks, so the parts collect there, and wiping must not remove the parts
        // already written.
        QStringList onDisk{"Backup.z01", "Backup.z02", "Backup.zip"};
        if (!wipe)
            onDisk.append("old letter.doc");
        QCOMPARE(QDir(f.floppy).entryList(QDir::Files, QDir::Name), onDisk);

        // Kestrow reads the set from its last part: Un-Zip it into drv/target.
        f.services.messages.asked.clear();
        // Naming a zip file as the source turns the main window to unzipping, which Mode()
        // confirms before the target is moved off the floppy place.
        w.SourceDrive->setDrive(f.floppy);
        w.SourceDir->setPath(f.floppy);
        w.SourceSpec->setEditText("Backup.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        w.ZipDrive->setDrive(f.drive);
        w.ZipDir->setPath(f.drive + "/target");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        // All parts lie in the one folder, so reading them back asks for no disk.
        QVERIFY(f.services.messages.asked.isEmpty());
        QFile extracted(f.target("noise.bin"));
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QVERIFY(extracted.readAll() == noise);
    }

    void cancel_at_the_next_disk_cancels_the_zip()
    {
        OperationFixture f;
        f.touch("src/noise.bin", Noise(150000));
        frmKestrow &w = OnFloppy(f);
        App().SkipSpanClick = true;
        w.SpanDiscs->setChecked(true);
        ZipControl().SetSpanMedium({QString(), 64 * 1024});
        // The data outgrows the first part, so the first question is the one for disk 2, and it
        // gets this answer.
        f.services.messages.answers = {platform::MessageAnswer::Cancel};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts().size(), 2);  // the question, then the result
        QCOMPARE(f.services.messages.texts()[1], QString("Operation cancelled by user"));
        QCOMPARE(f.status2(), QString("Operation cancelled by user"));
        // The part already written is removed again. Hidden files are listed too, so a leftover
        // temporary file would show up.
        QCOMPARE(QDir(f.floppy).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void refused_wipe_writes_nothing()
    {
        OperationFixture f;
        f.touch("src/a.txt", "a");
        testsupport::WriteFile(f.floppy + "/old letter.doc", "on the disk before");
        frmKestrow &w = OnFloppy(f);
        App().SkipSpanClick = true;
        w.SpanDiscs->setChecked(true);
        // Set after the box is checked: the window was skipped, so nothing else stores a choice.
        App().SpanWipe = 1;
        f.services.messages.answers = {platform::MessageAnswer::Cancel};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Refusing the wipe ends with its own status text, different from the one for cancelling
        // at a later disk.
        QCOMPARE(f.status2(), QString("Operation Cancelled"));
        // The old file is still there and no part was begun, so the question comes before both the
        // deleting and the writing.
        QCOMPARE(QDir(f.floppy).entryList(QDir::Files), QStringList{"old letter.doc"});
    }
};

QTEST_MAIN(TestSpanning)
#include "test_spanning.moc"
