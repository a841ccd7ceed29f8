// Tallivor's main window, its list and help windows, driven as a user would.
#include "tallivor/frmByteList.h"
#include "tallivor/frmHelp.h"
#include "tallivor/frmTallivor.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Places.h"
#include "platform/Recorders.h"
#include "platform/WindowRaise.h"
#include "FixtureFiles.h"

#include "Unprivileged.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

using tallivor::frmTallivor;

namespace {

// Gives the entries as stored, with their leading spaces, from a hidden list as well as a shown
// one.
QStringList Entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// `label` must be the object name of an existing QLabel, because the result of the lookup is used
// at once.
QString Text(const frmTallivor &window, const char *label)
{
    return window.findChild<QLabel *>(label)->text();
}

// The ruled line of the report, 78 underscores wide.
const QString Rule(78, u'_');

} // namespace

// Drives the main window through its own buttons, lists and keys, and checks labels, lists, report
// lines and recorded messages. initTestCase() builds two file trees with known totals that the
// tests share; tests needing another shape make their own temporary tree. Most tests start from
// CountedWindow(), which returns a window whose count has ended. The report is checked against
// ExpectedReport() in the list window, on the printer and in the file. A RecordedServices object
// comes before the window in a test, so that it outlives the window and catches its messages and
// print jobs.
class TestFrmTallivor : public QObject {
    Q_OBJECT
private:
    // Holds the shared trees and the program folder until the test object goes. The figures
    // expected in many tests depend on these trees, so a test must leave them as it found them.
    QTemporaryDir dir;
    QString reportTree, sortTree, programFolder;

    // The option and the folder are set before the click, because changing the folder or the
    // sub-folder option afterwards clears the results. The click returns when the count is over.
    // The window is not shown, so tests on it use isHidden() rather than isVisible().
    std::unique_ptr<frmTallivor> CountedWindow(const QString &folder, bool quiet = false)
    {
        auto window = std::make_unique<frmTallivor>(QString(), programFolder);
        window->chkQuiet->setChecked(quiet);
        window->dirStart->setPath(folder);
        window->cmdCount->click();
        return window;
    }

    // The lines of the list window, read while it is shown and then closed with OK.
    QStringList ListWindowLines(frmTallivor &window)
    {
        // The click on List below does not return while the list window is open, so the timer's
        // handler runs inside it. The handler fills these locals by reference, and they are read
        // once the click has returned.
        QStringList lines;
        bool seen = false;
        QString title;
        QWidget *focused = nullptr;
        QWidget *ok = nullptr;
        // The report runs pending events before the window opens, and the
        // focus reaches OK only once the window is up, so keep looking until
        // both are there; give up after five seconds. The checks come after
        // the window has closed, so that a failing one cannot leave it open.
        QTimer poll;
        poll.setInterval(10);
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *list = qobject_cast<tallivor::frmByteList *>(modal);
            if (!list) {
                // No list window yet: keep polling. Some other modal window still there after five
                // seconds is closed, because the click on List could not return otherwise.
                if (waited.elapsed() > 5000 && modal)
                    modal->close();
                return;
            }
            // Past five seconds the lines are read even without the focus on OK. The focus check
            // after closing then fails, and the test does not hang.
            if (QApplication::focusWidget() != list->cmdOK && waited.elapsed() < 5000)
                return;
            poll.stop();
            seen = true;
            title = list->windowTitle();
            focused = QApplication::focusWidget();
            ok = list->cmdOK;
            for (int i = 0; i < list->lstByteExt->count(); ++i)
                lines.append(list->lstByteExt->item(i)->text());
            list->cmdOK->click();
        });
        poll.start();
        window.cmdList->click();
        if (!seen) {
            qWarning("the list window was not shown");
            return lines;
        }
        // A failing QCOMPARE executes a plain "return;", which a function returning a list does
        // not allow, so the checks sit in a lambda without a result. A failure is still recorded
        // for the test, and the lines are returned all the same.
        [&] {
            QCOMPARE(title, QStringLiteral("Tallivor Extension List"));
            QCOMPARE(focused, ok);
        }();
        return lines;
    }

    QStringList ExpectedReport(const QString &folder)
    {
        // The txt row is a.txt and b.TXT: 1500 + 500 = 2,000 bytes, 2,000 / 1024 = 2.0 kb, and
        // 2,000 of 4,000 is 50.0%. Its read-only part is b.TXT with 500 / 1024 = 0.5 kb. An empty
        // type, as keep, has nothing after its byte count. These are the lines as the file gets
        // them; the list window and the printer get each with one space added.
        return {Rule,
                "",
                "    'Tallivor' File Extension List - " + QLocale::c().toString(QDate::currentDate(), "dd MMMM yyyy") + ".",
                "",
                "     From -  " + folder.toUpper() + "  including Sub-Directory Files.",
                Rule,
                "",
                "Type   Number   <------- Total Bytes ------>   Archived  Read Only  Sys/Hidden",
                "",
                "gz        1         1,000    1.0 kb   25.0%     0.0 kb     0.0 kb     0.0 kb",
                "keep        1             0",
                "txt        2         2,000    2.0 kb   50.0%     0.0 kb     0.5 kb     0.0 kb",
                "none       1         1,000    1.0 kb   25.0%     0.0 kb     0.0 kb     0.0 kb",
                Rule,
                "",
                " ALL       5         4,000    3.9 kb             0.0 kb     0.5 kb     0.0 kb",
                Rule};
    }

private slots:
    void initTestCase()
    {
        // Set before a window exists, so that texts formatted with the default locale do not
        // follow the settings of the machine.
        QLocale::setDefault(QLocale::c());
        QVERIFY(dir.isValid());
        reportTree = dir.path() + "/report";
        // Each file has a part: a.txt and b.TXT must fall together whatever their case, README has
        // no extension, .keep is hidden and empty, and c.gz is reached only when sub-folders are
        // included. Together they are 5 files and 4,000 bytes.
        QVERIFY(testsupport::WriteFileOfSize(reportTree + "/a.txt", 1500));
        QVERIFY(testsupport::WriteFileOfSize(reportTree + "/b.TXT", 500));
        // The permission is taken away after the writing. Without write permission the file
        // belongs to the read-only class.
        QVERIFY(QFile::setPermissions(reportTree + "/b.TXT", QFile::ReadOwner));
        QVERIFY(testsupport::WriteFileOfSize(reportTree + "/README", 1000));
        QVERIFY(testsupport::WriteFileOfSize(reportTree + "/.keep", 0));
        QVERIFY(testsupport::WriteFileOfSize(reportTree + "/sub/c.gz", 1000));
        sortTree = dir.path() + "/sort";
        // The totals are chosen so that the three orders differ: aaa has 1 file and 500 bytes, bbb
        // 3 files and 30 bytes, ccc 2 files and 200 bytes. By type that gives aaa, bbb, ccc; by
        // size aaa, ccc, bbb; by number bbb, ccc, aaa.
        QVERIFY(testsupport::WriteFileOfSize(sortTree + "/x.aaa", 500));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(testsupport::WriteFileOfSize(sortTree + QStringLiteral("/y%1.bbb").arg(i), 10));
            QVERIFY(QFile::setPermissions(sortTree + QStringLiteral("/y%1.bbb").arg(i), QFile::ReadOwner));
        }
        QVERIFY(testsupport::WriteFileOfSize(sortTree + "/z0.ccc", 100));
        QVERIFY(testsupport::WriteFileOfSize(sortTree + "/z1.ccc", 100));
        programFolder = dir.path() + "/program";
        QVERIFY(QDir().mkpath(programFolder));
    }

    void loads_with_its_controls()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tallivor File Summarizer"));
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("Version 32.00 - 1996"));
        QVERIFY(window.lblSearchDir->alignment() & Qt::AlignHCenter);
        QCOMPARE(window.lblStartDir->text(), window.dirStart->path());
        QVERIFY(window.chkSubs->isChecked());
        QVERIFY(!window.chkQuiet->isChecked());
        QCOMPARE(window.chkSubs->text(), QStringLiteral("Include Sub-fol&der Contents"));
        QCOMPARE(window.chkQuiet->text(), QStringLiteral("Use '&Quiet' Mode Scanning"));
        QVERIFY(window.cmdCount->isEnabled() && window.cmdCount->isDefault());
        QVERIFY(window.cmdExit->isEnabled());
        // These buttons need a running count or its results, and there is neither yet.
        for (QPushButton *off : {window.cmdStop, window.cmdList, window.cmdPrint, window.cmdFile, window.cmdTypeSort,
                                 window.cmdSizeSort, window.cmdNumSort})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        QVERIFY(window.optAll->isChecked());
        // The window is not shown, so isVisible() would be false for all its controls. isHidden()
        // tells whether the control itself was hidden.
        QVERIFY(!window.picAbout->isHidden());
        QVERIFY(window.lstUnsort->isHidden());
        QVERIFY(!window.CKeys->isChecked());
        QCOMPARE(window.dirStart->property("Tag").toString(), QStringLiteral("DIR"));
        // The folder list opens the root of the drive shown.
        QCOMPARE(window.dirStart->path(), window.drvStart->currentData().toString());
        QVERIFY(services.messages.asked.isEmpty());
    }

    void count_shows_the_totals()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        QCOMPARE(window->lblSearchDir->text(), QStringLiteral("- Finished -"));
        // Types are in alphabetical order with the files without an extension last. Their entry is
        // indented by one space, the others by two.
        QCOMPARE(Entries(window->lstFiles), QStringList({"  gz", "  keep", "  txt", " [none]"}));
        QVERIFY(window->picAbout->isHidden());
        // The list is already in type order after a count, so the button for that order is off
        // while the other two are on.
        QVERIFY(!window->cmdTypeSort->isEnabled());
        for (QPushButton *on : {window->cmdSizeSort, window->cmdNumSort, window->cmdList, window->cmdPrint,
                                window->cmdFile, window->cmdCount})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        QVERIFY(!window->cmdStop->isEnabled());
        QVERIFY(window->optArchive->isEnabled());
        // The first entry is current and shows its totals.
        QCOMPARE(window->lstFiles->currentRow(), 0);
        QCOMPARE(Text(*window, "lblSelExt"), QStringLiteral("gz"));
        QCOMPARE(Text(*window, "lblFilSelect"), QStringLiteral("1"));
        QCOMPARE(Text(*window, "lblTotSelect"), QStringLiteral("1,000"));
        QCOMPARE(Text(*window, "lblKSelect"), QStringLiteral("1.0 kb"));
        // The share is 1,000 of 4,000 bytes.
        QCOMPARE(Text(*window, "lblPCSelect"), QStringLiteral("25%"));
        QCOMPARE(Text(*window, "lblTotNum"), QStringLiteral("5"));
        QCOMPARE(Text(*window, "lblTotBytes"), QStringLiteral("4,000"));
        QCOMPARE(Text(*window, "lblTotKB"), QStringLiteral("3.9 kb"));
        QCOMPARE(Text(*window, "lblTotPC"), QStringLiteral("100%"));
        window->lstFiles->setCurrentRow(3);
        QCOMPARE(Text(*window, "lblSelExt"), QStringLiteral("[none]"));
        QCOMPARE(Text(*window, "lblTotSelect"), QStringLiteral("1,000"));
        // Empty files: 0% and no size text would be wrong; 0.0 kb and 0% it is.
        window->lstFiles->setCurrentRow(1);
        QCOMPARE(Text(*window, "lblKSelect"), QStringLiteral("0.0 kb"));
        QCOMPARE(Text(*window, "lblPCSelect"), QStringLiteral("0%"));
        QVERIFY(services.messages.asked.isEmpty());
    }

    // The largest figures the 64-bit tallies hold fit their labels whole, in
    // every class and for the selected extension as for the whole tree.
    void the_largest_figures_fit_their_labels()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tallivor::ExtensionTable counted;
        // One file carries the whole figure, so the selected type and the whole tree show the same
        // numbers. It is counted in each of the classes chosen below.
        counted.tallyFile("huge.img", std::numeric_limits<qint64>::max(), tallivor::ClassesOf(true, true, false, true));
        // The table is handed over directly, since no file of this size could be written for a
        // scan to find.
        window.showCountOf(counted);
        QCOMPARE(Text(window, "lblTotBytes"), QStringLiteral("9,223,372,036,854,775,807"));
        for (QRadioButton *option : {window.optAll, window.optReadOnly, window.optSysHidden, window.optArchive}) {
            option->click();
            // Lets pending layout work finish, so that the width measured is the one on screen.
            QCoreApplication::processEvents();
            for (const char *name : {"lblFilSelect", "lblTotSelect", "lblKSelect", "lblPCSelect", "lblTotNum",
                                     "lblTotBytes", "lblTotKB", "lblTotPC"}) {
                const QLabel *label = window.findChild<QLabel *>(name);
                // An empty label would pass the width check without proving anything.
                QVERIFY2(!label->text().isEmpty(), name);
                // Measured in the label's own font and against the room inside its frame.
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(needed <= label->contentsRect().width(),
                         qPrintable(QStringLiteral("%1: [%2] needs %3 px, has %4 (%5)")
                                        .arg(name, label->text())
                                        .arg(needed)
                                        .arg(label->contentsRect().width())
                                        .arg(option->objectName())));
            }
        }
        // The size texts and the share reach their widest too.
        QCOMPARE(Text(window, "lblTotKB"), QStringLiteral("8,796,093,022,208.0 Mb"));
        QCOMPARE(Text(window, "lblTotPC"), QStringLiteral("100%"));
    }

    void classes_change_the_figures_not_the_shares()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        window->lstFiles->setCurrentRow(2);  // txt: a.txt and the read-only b.TXT
        // The class changes what is counted, but the share is still taken of all 4,000 bytes:
        // b.TXT alone gives 500 / 4,000 = 12.5%.
        window->optReadOnly->click();
        QCOMPARE(Text(*window, "lblFilSelect"), QStringLiteral("1"));
        QCOMPARE(Text(*window, "lblTotSelect"), QStringLiteral("500"));
        QCOMPARE(Text(*window, "lblPCSelect"), QStringLiteral("12%"));  // 12.5 rounds to even
        QCOMPARE(Text(*window, "lblTotNum"), QStringLiteral("1"));
        QCOMPARE(Text(*window, "lblTotPC"), QStringLiteral("12%"));
        window->optSysHidden->click();
        // The leading dot makes .keep hidden. It counts as a file but adds no bytes, and since the
        // whole tree does have bytes, size and share are shown as zeros and not left blank.
        QCOMPARE(Text(*window, "lblTotNum"), QStringLiteral("1"));  // .keep
        QCOMPARE(Text(*window, "lblTotBytes"), QStringLiteral("0"));
        QCOMPARE(Text(*window, "lblTotKB"), QStringLiteral("0.0 kb"));
        QCOMPARE(Text(*window, "lblTotPC"), QStringLiteral("0%"));
        window->optArchive->click();  // no DOS bits here: nothing is archived
        QCOMPARE(Text(*window, "lblTotNum"), QStringLiteral("0"));
        // Left over are a.txt, README and c.gz: 1,500 + 1,000 + 1,000 bytes. 3,500 / 4,000 is
        // 87.5%, which goes to the even 88.
        window->optNormal->click();
        QCOMPARE(Text(*window, "lblTotNum"), QStringLiteral("3"));
        QCOMPARE(Text(*window, "lblTotBytes"), QStringLiteral("3,500"));
        QCOMPARE(Text(*window, "lblTotPC"), QStringLiteral("88%"));
    }

    void only_empty_files_leave_size_and_share_empty()
    {
        platform::RecordedServices services;
        QTemporaryDir empty;
        QVERIFY(testsupport::WriteFileOfSize(empty.path() + "/a.log", 0));
        auto window = CountedWindow(empty.path());
        // The whole tree has no bytes, so there is nothing to take a share of. The byte count
        // still shows its 0, in contrast to the empty type in a tree that has bytes.
        QCOMPARE(Text(*window, "lblTotBytes"), QStringLiteral("0"));
        QCOMPARE(Text(*window, "lblTotKB"), QString());
        QCOMPARE(Text(*window, "lblTotPC"), QString());
        QCOMPARE(Text(*window, "lblKSelect"), QString());
        QCOMPARE(Text(*window, "lblPCSelect"), QString());
    }

    void sorts_order_by_all_files()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(sortTree);
        // Ordered by read-only bytes, bbb would come first, as aaa and ccc have none. The order
        // expected below therefore shows that the chosen class plays no part.
        window->optReadOnly->click();  // the sort still uses all files
        window->cmdSizeSort->click();
        // The sorts by size and number fill a second list that takes the place of the first. The
        // sort by type brings the first one back.
        QVERIFY(!window->lstUnsort->isHidden());
        QVERIFY(window->lstFiles->isHidden());
        QCOMPARE(Entries(window->lstUnsort), QStringList({"  aaa", "  ccc", "  bbb"}));
        QVERIFY(!window->cmdSizeSort->isEnabled());
        QVERIFY(window->cmdTypeSort->isEnabled() && window->cmdNumSort->isEnabled());
        QCOMPARE(window->lstUnsort->currentRow(), 0);
        QCOMPARE(Text(*window, "lblSelExt"), QStringLiteral("aaa"));
        QCOMPARE(Text(*window, "lblFilSelect"), QStringLiteral("0"));  // no read-only aaa files

        window->cmdNumSort->click();
        QCOMPARE(Entries(window->lstUnsort), QStringList({"  bbb", "  ccc", "  aaa"}));
        // The new first entry is selected after a sort, and its figures follow the read-only
        // class: all three bbb files.
        QCOMPARE(Text(*window, "lblFilSelect"), QStringLiteral("3"));
        QVERIFY(!window->cmdNumSort->isEnabled());

        // Going back to type order swaps the lists again and frees the size button.
        window->cmdTypeSort->click();
        QVERIFY(!window->lstFiles->isHidden());
        QVERIFY(window->lstUnsort->isHidden());
        QCOMPARE(Entries(window->lstFiles), QStringList({"  aaa", "  bbb", "  ccc"}));
        QVERIFY(!window->cmdTypeSort->isEnabled());
        QVERIFY(window->cmdSizeSort->isEnabled());
    }

    void stop_during_a_count_empties_the_lists()
    {
        platform::RecordedServices services;
        QTemporaryDir tree;
        // Forty folders with one extension each: the list gains a row per folder, so the row count
        // tells how far the walk has come.
        for (int i = 0; i < 40; ++i)
            QVERIFY(testsupport::WriteFileOfSize(tree.path() + QStringLiteral("/d%1/f.e%1").arg(i), 1));
        frmTallivor window(QString(), programFolder);
        window.dirStart->setPath(tree.path());
        // Stop is pressed as soon as the count has listed something. The
        // count lets events run at most every 50 ms; each round before that
        // takes longer here, as a busy desktop's would, so the count looks
        // again at its next folder.
        int rowsAtStop = -1;
        QTimer stopper;
        stopper.setInterval(0);
        connect(&stopper, &QTimer::timeout, this, [&] {
            // counting() keeps the key from being sent before the walk starts, and the other two
            // conditions make sure that there are rows to throw away and a Stop button to press.
            if (window.counting() && window.lstFiles->count() > 0 && window.cmdStop->isEnabled()) {
                rowsAtStop = window.lstFiles->count();
                QTest::keyClick(window.lstFiles, Qt::Key_Escape);  // St&op is the cancel button
                stopper.stop();
            } else if (window.counting()) {
                QTest::qSleep(60);
            }
        });
        stopper.start();
        window.cmdCount->click();
        // More than none and fewer than forty rows: the count was cut short in the middle, neither
        // before it began nor after its end.
        QVERIFY(rowsAtStop > 0 && rowsAtStop < 40);
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("** Stopped **"));
        // A count stopped by the user leaves no partial result: list and table are empty, and
        // Count can be pressed again.
        QCOMPARE(window.lstFiles->count(), 0);
        QCOMPARE(window.table().usedRows(), 0);
        QVERIFY(window.cmdCount->isEnabled());
        QVERIFY(!window.cmdStop->isEnabled());
        QVERIFY(!window.cmdList->isEnabled());
        QVERIFY(services.messages.asked.isEmpty());
    }

    void a_quiet_count_leaves_the_window_running()
    {
        platform::RecordedServices services;
        QTemporaryDir tree;
        // 4,000 files over 40 folders make the walk long enough for events to run in it. The
        // extensions repeat with i % 7, so a full count lists seven types.
        for (int i = 0; i < 4000; ++i)
            QVERIFY(testsupport::WriteFileOfSize(tree.path() + QStringLiteral("/d%1/f%2.e%3").arg(i % 40).arg(i).arg(i % 7), 1));
        frmTallivor window(QString(), programFolder);
        window.chkQuiet->setChecked(true);
        window.dirStart->setPath(tree.path());
        // The window's own timer keeps firing while the count walks the
        // tree (the first tick may come before the walk), and its Stop ends
        // the count: in Quiet mode too, which shows nothing while it counts.
        int ticksWhileCounting = 0;
        QTimer stopper;
        stopper.setInterval(0);
        connect(&stopper, &QTimer::timeout, this, [&] {
            // Ticks outside a count are not counted, because the first condition ends the test
            // before the increment. The second tick within the count goes on to press Escape and
            // ends the timer, so the number stays at exactly 2.
            if (!window.counting() || ++ticksWhileCounting < 2)
                return;
            QTest::keyClick(window.lstFiles, Qt::Key_Escape);
            stopper.stop();
        });
        stopper.start();
        window.cmdCount->click();
        QCOMPARE(ticksWhileCounting, 2);
        QCOMPARE(window.lastOutcome().end, tallivor::ScanEnd::Stopped);
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("** Stopped **"));
        QCOMPARE(window.table().usedRows(), 0);
        QCOMPARE(window.lstFiles->count(), 0);
        // A stopped count must take its pointer down too, or the whole application would keep
        // showing it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Counted again to its end, the same tree gives every file.
        stopper.disconnect();
        window.cmdCount->click();
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("- Finished -"));
        QCOMPARE(Entries(window.lstFiles).size(), 7);
    }

    void quiet_mode_counts_and_restores_the_pointer()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree, true);
        QCOMPARE(window->lblSearchDir->text(), QStringLiteral("- Finished -"));
        QCOMPARE(Entries(window->lstFiles), QStringList({"  gz", "  keep", "  txt", " [none]"}));
        // No override pointer is left after a quiet count that runs to its end.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void sub_folders_can_be_left_out()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.dirStart->setPath(reportTree);
        // The box starts out checked, so one click turns sub-folders off.
        window.chkSubs->click();
        window.cmdCount->click();
        // The gz type is gone, since its one file lies in the sub-folder.
        QCOMPARE(Entries(window.lstFiles), QStringList({"  keep", "  txt", " [none]"}));
        QStringList lines;
        window.WriteReport([&lines](const QString &line) { lines.append(line); });
        QCOMPARE(lines.at(4), "     From -  " + reportTree.toUpper());
    }

    void changes_of_folder_or_option_clear_the_results()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        // Opening another folder is enough to clear the list, the totals and the buttons that
        // depend on them.
        window->dirStart->setPath(reportTree + "/sub");
        QCOMPARE(window->lblStartDir->text(), reportTree + "/sub");
        QCOMPARE(window->lstFiles->count(), 0);
        QCOMPARE(Text(*window, "lblTotNum"), QString());
        QVERIFY(!window->cmdFile->isEnabled());
        QVERIFY(!window->optAll->isEnabled());
        window->cmdCount->click();
        // c.gz is the one file here.
        QCOMPARE(window->lstFiles->count(), 1);
        // The results would no longer match the option shown, so they go, together with the status
        // text.
        window->chkSubs->click();
        QCOMPARE(window->lstFiles->count(), 0);
        QCOMPARE(window->lblSearchDir->text(), QString());
    }

    void drive_change_opens_that_drives_folder()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        // findData() gives -1 for a place that is not in the list, and both are checked before
        // they are used as an index.
        const int home = window->drvStart->findData(QDir::homePath());
        const int system = window->drvStart->findData(QStringLiteral("/"));
        QVERIFY2(home >= 0 && system >= 0, "the home folder and / are places");
        window->drvStart->setCurrentIndex(home);
        QCOMPARE(window->dirStart->path(), QDir::homePath());
        QCOMPARE(window->lblStartDir->text(), QDir::homePath());
        QCOMPARE(window->lstFiles->count(), 0);
        QVERIFY(!window->cmdList->isEnabled());
        // Each place keeps the folder last open on it.
        window->drvStart->setCurrentIndex(system);
        // The answer is the tree opened by CountedWindow(), not the root itself.
        QCOMPARE(window->dirStart->path(), reportTree);
    }

    void a_drive_that_cannot_be_read_returns_to_the_programs_drive()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        // An extra entry whose folder does not exist stands for a drive that is no longer there.
        // Choosing it has to fail, whatever the machine has mounted.
        window.drvStart->addItem(QStringLiteral("/media/gone (gone)"), dir.path() + "/no such volume");
        window.drvStart->setCurrentIndex(window.drvStart->count() - 1);
        // The selection goes back to the place that holds the program folder, without a message.
        QCOMPARE(window.drvStart->currentData().toString(), platform::PlaceOf(programFolder).root);
        QVERIFY(services.messages.asked.isEmpty());
    }

    void a_full_table_stops_at_1999_rows()
    {
        platform::RecordedServices services;
        QTemporaryDir many;
        // Each file has an extension of its own, so every file needs a new row and the table is
        // full long before the 2,500th.
        for (int i = 0; i < 2500; ++i)
            QVERIFY(testsupport::WriteFileOfSize(many.path() + QStringLiteral("/f.x%1").arg(i), 1));
        auto window = CountedWindow(many.path(), true);
        QCOMPARE(services.messages.texts(), QStringList{"Out of storage space, List incomplete"});
        QCOMPARE(services.messages.asked.at(0).title, QStringLiteral("Tallivor"));
        QCOMPARE(services.messages.asked.at(0).icon, platform::MessageIcon::Exclamation);
        QCOMPARE(window->lblSearchDir->text(), QStringLiteral("** Stopped **"));
        // Unlike a Stop by the user, a full table keeps the rows it has.
        QCOMPARE(window->lstFiles->count(), 1999);
        // Row 0 holds the totals of the whole count, here one file for each of the 1999 types.
        QCOMPARE(window->table().value(0, tallivor::AllFiles, tallivor::Files), 1999);
        // An incomplete list can be looked at, but not reported or sorted.
        QVERIFY(!window->cmdList->isEnabled());
        QVERIFY(!window->cmdSizeSort->isEnabled());
    }

    // A folder of mode 000 chosen in the folder list, by a click or by Enter
    // in cursor-key mode, is reported and the list stays where it was.
    void an_unreadable_folder_is_reported_data()
    {
        QTest::addColumn<bool>("cursorKeys");
        QTest::newRow("a click") << false;
        QTest::newRow("Enter with the cursor keys") << true;
    }
    void an_unreadable_folder_is_reported()
    {
        QFETCH(bool, cursorKeys);
        QTemporaryDir tree;
        const QString locked = tree.path() + "/locked";
        QVERIFY(QDir().mkdir(locked));
        // A temporary folder is open to its owner alone, so the tree is opened up for the
        // unprivileged run, which may belong to another user. The inner folder is locked after
        // that.
        QVERIFY(testsupport::OpenToEveryone(tree.path()));
        QVERIFY(QFile::setPermissions(locked, {}));
        const QString folder = tree.path(), program = programFolder;
        QByteArray result;
        QString why;
        // Root can read a folder of any mode, so the window has to run without that privilege.
        // Changes to variables in a forked child do not reach this process; what the window showed
        // therefore comes back as one byte array.
        const bool ran = testsupport::RunUnprivileged(
            [&]() -> QByteArray {
                platform::RecordedServices services;
                frmTallivor window(QString(), program);
                // As root this runs in a forked child, which cannot paint (the
                // parent's drawing threads are not in it): the window is shown
                // without painting, so that the clicks reach it.
                window.setUpdatesEnabled(false);
                window.show();
                window.setCursorKeys(cursorKeys);
                if (!window.dirStart->setPath(folder))
                    return "cannot open the tree";
                QListWidgetItem *entry = window.dirStart->findItems("locked", Qt::MatchExactly).value(0);
                if (!entry)
                    return "no entry for the locked folder";
                if (cursorKeys) {
                    window.dirStart->setCurrentItem(entry);
                    QTest::keyClick(window.dirStart, Qt::Key_Return);
                } else {
                    QTest::mouseClick(window.dirStart->viewport(), Qt::LeftButton, {},
                                      window.dirStart->visualItemRect(entry).center());
                }
                // The first line is the folder still shown. Each message follows on a line of its
                // own as icon number, title and text, so a second message or a changed folder
                // would make the comparison fail.
                QStringList seen{window.lblStartDir->text()};
                for (const platform::MessageRequest &asked : services.messages.asked)
                    seen << QString::number(int(asked.icon)) + u'|' + asked.title + u'|' + asked.text;
                return seen.join(u'\n').toUtf8();
            },
            &result, &why);
        // The permissions are given back before the skip or the comparison can leave the test, so
        // that no locked folder stays behind.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!ran)
            QSKIP(qPrintable(why));
        // The reason is taken from strerror() here too, so the test does not depend on the wording
        // of the system.
        const QString expected = folder + u'\n' + QString::number(int(platform::MessageIcon::Exclamation))
                               + "|Tallivor|File Read Error: " + QString::fromLocal8Bit(std::strerror(EACCES));
        QCOMPARE(QString::fromUtf8(result), expected);
    }

    void a_vanished_folder_is_a_read_error()
    {
        platform::RecordedServices services;
        QTemporaryDir gone;
        const QString folder = gone.path() + "/soon gone";
        QVERIFY(testsupport::WriteFileOfSize(folder + "/a.txt", 1));
        frmTallivor window(QString(), programFolder);
        // The folder exists when it is opened and is removed before the count, so the error arises
        // in the count and not in the choice of folder.
        window.dirStart->setPath(folder);
        QVERIFY(QDir(folder).removeRecursively());
        window.cmdCount->click();
        QCOMPARE(services.messages.texts(), QStringList{"Directory Read Error"});
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("** Stopped **"));
    }

    void command_line_data()
    {
        // REPORT and MISSING are placeholders that command_line() replaces with real paths.
        // `counted` says whether the window starts a count by itself.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("/KEYS alone") << "/KEYS" << true << false << QStringList();
        QTest::newRow("folder and /KEYS") << "REPORT /KEYS" << true << true << QStringList();
        QTest::newRow("folder") << "REPORT" << false << true << QStringList();
        QTest::newRow("folder ending in the separator") << "REPORT/" << false << true << QStringList();
        QTest::newRow("missing folder") << "MISSING" << false << false << QStringList{"Command Line Error"};
        QTest::newRow("a file, not a folder") << "REPORT/a.txt" << false << false
                                              << QStringList{"Command Line Error"};
    }
    void command_line()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, keys);
        QFETCH(bool, counted);
        QFETCH(QStringList, messages);
        // A file name after the placeholder stays in place, so "REPORT/a.txt" becomes the path of
        // a file in the shared tree.
        commandLine.replace("REPORT", reportTree).replace("MISSING", dir.path() + "/missing");
        platform::RecordedServices services;
        frmTallivor window(commandLine, programFolder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The count from the command line starts once the window is shown, so its end is waited
        // for. Where no count is expected, the 50 ms give an unwanted one time to start and be
        // noticed.
        if (counted)
            QTRY_COMPARE_WITH_TIMEOUT(window.lblSearchDir->text(), QStringLiteral("- Finished -"), 5000);
        else
            QTest::qWait(50);
        QCOMPARE(window.CKeys->isChecked(), keys);
        // In cursor-key mode Enter belongs to the lists, so Count gives up being the default
        // button.
        QCOMPARE(window.cmdCount->isDefault(), !keys);
        QCOMPARE(services.messages.texts(), messages);
        if (counted) {
            // The separator at the end of "REPORT/" is gone from the folder shown.
            QCOMPARE(window.lblStartDir->text(), reportTree);
            QCOMPARE(window.lstFiles->count(), 4);
        } else {
            QCOMPARE(window.lstFiles->count(), 0);
        }
        if (!messages.isEmpty())
            QCOMPARE(services.messages.asked.at(0).title, QStringLiteral("Tallivor"));
        // Showing the window again (after the help or list window) starts nothing.
        window.lblSearchDir->setText("marker");
        window.hide();
        window.show();
        QTest::qWait(50);
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("marker"));
    }

    void report_in_the_list_window()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        // Another row is made current, so that the return to the first one below can be seen.
        window->lstFiles->setCurrentRow(2);
        const QStringList lines = ListWindowLines(*window);
        QStringList expected;
        for (const QString &line : ExpectedReport(reportTree))
            expected.append(line + u' ');
        QCOMPARE(lines, expected);
        // The first entry is current again afterwards.
        QCOMPARE(window->lstFiles->currentRow(), 0);
        QCOMPARE(Text(*window, "lblSelExt"), QStringLiteral("gz"));
    }

    void report_follows_the_sorted_list()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        window->cmdSizeSort->click();
        const QStringList lines = ListWindowLines(*window);
        // The number of lines is checked before they are read by index.
        QCOMPARE(lines.size(), 17);
        QStringList types;
        // Nine lines come before the first type, from the ruled line down to the blank one under
        // the column heads. Rows 9 to 12 are therefore the four types.
        for (int i = 9; i < 13; ++i)
            types.append(lines.at(i).section(u' ', 0, 0));
        // gz and [none] tie at 1,000 bytes; their order is the list's, whichever it is.
        QStringList shown;
        for (const QString &entry : Entries(window->lstUnsort))
            shown.append(entry.trimmed() == "[none]" ? QStringLiteral("none") : entry.trimmed());
        QCOMPARE(types, shown);
        // The tie does not touch the ends: txt has the most bytes with 2,000 and keep has none.
        QCOMPARE(types.front(), QStringLiteral("txt"));
        QCOMPARE(types.back(), QStringLiteral("keep"));
    }

    void printing_sends_the_same_lines()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        // The expected lines are those for all files, so a report that followed the class would
        // differ.
        window->optReadOnly->click();  // the printed figures do not follow the chosen class
        window->cmdPrint->click();
        QCOMPARE(services.printing.jobs, 1);
        QStringList expected;
        for (const QString &line : ExpectedReport(reportTree))
            expected.append(line + u' ');
        QCOMPARE(services.printing.lines, expected);
        QCOMPARE(window->lblSearchDir->text(), QString());
        QVERIFY(services.messages.asked.isEmpty());

        // The recording service now refuses the job, which must lead to one message and no second
        // one.
        services.printing.succeed = false;
        window->cmdPrint->click();
        QCOMPARE(services.messages.texts(), QStringList{"Printer Error"});
        QCOMPARE(services.messages.asked.at(0).icon, platform::MessageIcon::Exclamation);
    }

    void printing_to_a_pdf_writes_the_report()
    {
        platform::RecordedServices services;
        QTemporaryDir out;
        // The real print service takes over from the recording one, while messages are still
        // recorded.
        platform::PrinterPrintService pdf(out.path() + "/report.pdf");
        platform::SetPrintModuleFolder(KESTROW_PROGRAM_DIR);
        platform::SetPrintService(&pdf);
        auto window = CountedWindow(reportTree);
        window->cmdPrint->click();
        // `pdf` is a local object, so it is taken out of use before the checks, any of which could
        // leave the test and destroy it.
        platform::SetPrintService(nullptr);
        QVERIFY(services.messages.asked.isEmpty());
        // Comes before the skip, so that a machine without pdftotext still proves that something
        // was printed.
        QVERIFY(QFileInfo(out.path() + "/report.pdf").size() > 0);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QProcess text;
        // The "-" sends the text to standard output, and -layout keeps the columns in place.
        text.start("pdftotext", {"-layout", out.path() + "/report.pdf", "-"});
        QVERIFY(text.waitForFinished(10000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains("'Tallivor' File Extension List"), qPrintable(printed));
        QVERIFY2(printed.contains("4,000"), qPrintable(printed));
    }

    void to_file_writes_tallivor_lst()
    {
        platform::RecordedServices services;
        auto window = CountedWindow(reportTree);
        // Another test may have left this file in the shared program folder. With it gone, the
        // lower-case file is the one that matches.
        QFile::remove(programFolder + "/TALLIVOR.LST");
        // An existing file of another case is the one that gets replaced.
        QVERIFY(testsupport::WriteFileOfSize(programFolder + "/tallivor.lst", 3));
        window->cmdFile->click();
        QVERIFY(services.messages.asked.isEmpty());
        QCOMPARE(window->lblSearchDir->text(), "TALLIVOR.LST created in " + programFolder);
        QCOMPARE(window->reportFilePath(), programFolder + "/tallivor.lst");
        // The existing name is kept, and no second file that differs in case appears beside it.
        QVERIFY(!QFile::exists(programFolder + "/TALLIVOR.LST"));
        QFile file(programFolder + "/tallivor.lst");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        // Lines end in CR LF, the last one too, and have no added space, unlike those for the list
        // window and the printer.
        QCOMPARE(contents, (ExpectedReport(reportTree).join("\r\n") + "\r\n").toUtf8());
        // Removed, so that the next write has to create the file under its upper-case name.
        QVERIFY(QFile::remove(programFolder + "/tallivor.lst"));

        // A second time replaces the first file.
        window->cmdFile->click();
        window->cmdFile->click();
        QFile again(programFolder + "/TALLIVOR.LST");
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Equal contents show that the second write replaced the first and did not add to it.
        QCOMPARE(again.readAll(), contents);
    }

    void to_file_falls_back_to_the_config_folder()
    {
        platform::RecordedServices services;
        // A program folder that does not exist cannot take the file, so the second choice is used.
        const QString noProgramFolder = dir.path() + "/not there";
        auto window = std::make_unique<frmTallivor>(QString(), noProgramFolder);
        window->dirStart->setPath(reportTree);
        window->cmdCount->click();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        window->cmdFile->click();
        QVERIFY(services.messages.asked.isEmpty());
        QCOMPARE(window->reportFilePath(), config + "/TALLIVOR.LST");
        QVERIFY(QFile::exists(config + "/TALLIVOR.LST"));
        QCOMPARE(window->lblSearchDir->text(), "TALLIVOR.LST created in " + config);

        // Neither folder can take the file: the message, and nothing claimed.
        QVERIFY(QDir(config).removeRecursively());
        QVERIFY(testsupport::WriteFileOfSize(config, 1));  // a file where the folder should be
        window->cmdFile->click();
        // The blocking file goes before the result is checked, so that a failed check does not
        // leave it in the way of later tests.
        QVERIFY(QFile::remove(config));
        QCOMPARE(services.messages.texts(), QStringList{"Cannot create file TALLIVOR.LST"});
        QCOMPARE(services.messages.asked.at(0).title, QStringLiteral("Tallivor"));
    }

    void to_file_matches_an_independent_count()
    {
        if (QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("python3 is not installed");
        platform::RecordedServices services;
        QTemporaryDir tree;
        // The names cover letters of either case, no dot at all, two dots and a dot at the end.
        // The number put in front makes ".profile" an ordinary name such as "4.profile", and "6e."
        // has an empty extension, which counts as none.
        const QStringList names = {"a.txt", "B.TXT", "c.Jpeg", "README", ".profile", "d.tar.gz", "e.", "f.c", "g.H"};
        for (int i = 0; i < 180; ++i)
            QVERIFY(testsupport::WriteFileOfSize(
                tree.path() + QStringLiteral("/d%1/e%2/%3%4").arg(i % 7).arg(i % 3).arg(i).arg(names[i % names.size()]),
                (i * 7919) % 5000));
        auto window = CountedWindow(tree.path(), true);
        window->cmdFile->click();
        QFile file(window->reportFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        QMap<QString, QString> reported;
        // The nine heading lines are skipped, and five at the end: rule, blank, totals, rule and
        // the empty piece that split() leaves after the last CR LF.
        for (int i = 9; i < lines.size() - 5; ++i) {
            // simplified() turns the column gaps into single spaces, so the first three parts are
            // type, number and bytes. The txt row of the shared tree would become "txt" with "2
            // 2000".
            const QStringList parts = lines.at(i).simplified().split(u' ');
            reported.insert(parts.at(0), parts.at(1) + u' ' + QString(parts.at(2)).remove(u','));
        }
        QProcess python;
        // The script walks the tree by itself, leaves links out, takes what follows the last dot
        // in lower case and prints type, number and bytes. The result does not depend on any code
        // of the window.
        python.start("python3", {"-c", R"(
import os, sys, collections
n = collections.Counter(); b = collections.Counter()
for top, dirs, files in os.walk(sys.argv[1]):
    for f in files:
        p = os.path.join(top, f)
        if os.path.islink(p) or not os.path.isfile(p): continue
        e = f.rsplit('.', 1)[1].lower() if '.' in f else ''
        e = e if e.strip() else 'none'
        n[e] += 1; b[e] += os.path.getsize(p)
for e in sorted(n): print(e, n[e], b[e])
)", tree.path()});
        QVERIFY(python.waitForFinished(20000));
        QMap<QString, QString> independent;
        for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            independent.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
        // A script that failed prints nothing; this says so before the maps are compared.
        QVERIFY(!independent.isEmpty());
        QCOMPARE(reported, independent);
    }

    void help_window_mirrors_the_cursor_keys()
    {
        platform::RecordedServices services;
        auto window = std::make_unique<frmTallivor>(QString(), programFolder);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::keyClick(window->dirStart, Qt::Key_F1);
        auto *help = QApplication::topLevelWidgets().isEmpty() ? nullptr : window->findChild<tallivor::frmHelp *>();
        // The help window is looked for among all top-level windows, so it is found whether or not
        // it is a child of the main window.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<tallivor::frmHelp *>(top))
                help = found;
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("Tallivor Help"));
        QCOMPARE(help->chkCursorKeys->text(),
                 QStringLiteral("Use the &Cursor Keys for Selecting in File and Folder lists."));
        QVERIFY(!help->chkCursorKeys->isChecked());
        // The box in the help window and the hidden state in the main window move together, and
        // Count loses its default role at once.
        help->chkCursorKeys->click();
        QVERIFY(window->CKeys->isChecked());
        QVERIFY(!window->cmdCount->isDefault());
        help->cmdOK->click();
        QVERIFY(!help->isVisible());
        QVERIFY(window->lblSearchDir->text().startsWith("Version"));  // closing it counted nothing

        QTest::keyClick(window->lstFiles, Qt::Key_F1);
        // Closing the main window may delete the help window. A QPointer then turns null, where a
        // plain pointer would dangle.
        QPointer<tallivor::frmHelp> again;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<tallivor::frmHelp *>(top); found && found->isVisible())
                again = found;
        QVERIFY(again);
        // The help window opened later starts from the current setting.
        QVERIFY(again->chkCursorKeys->isChecked());
        // Closing the main window takes an open help window with it.
        window->close();
        QVERIFY(!again || !again->isVisible());
    }

    void enter_counts_unless_cursor_keys_are_on()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The folder is set after the window is up, and the list gets the focus because Enter must
        // be tried from there.
        window.dirStart->setPath(reportTree);
        window.dirStart->setFocus();
        // Without the option Enter presses Count, the default button.
        QTest::keyClick(window.dirStart, Qt::Key_Return);
        QCOMPARE(window.lblSearchDir->text(), QStringLiteral("- Finished -"));
        // With it, Enter opens the highlighted folder.
        window.setCursorKeys(true);
        const QList<QListWidgetItem *> sub = window.dirStart->findItems("sub", Qt::MatchContains);
        // Checked before the one match is taken from the list.
        QCOMPARE(sub.size(), 1);
        window.dirStart->setCurrentItem(sub.front());
        QTest::keyClick(window.dirStart, Qt::Key_Return);
        QCOMPARE(window.lblStartDir->text(), reportTree + "/sub");
        // Opening a folder with Enter clears the count made before, and no new one is started.
        QCOMPARE(window.lstFiles->count(), 0);
        // Space opens a folder in both modes.
        window.setCursorKeys(false);
        // The folder "sub" has no folders of its own, so it is the last row itself and its parent
        // the one before.
        window.dirStart->setCurrentRow(window.dirStart->count() - 2);  // the parent, report
        QTest::keyClick(window.dirStart, Qt::Key_Space);
        QCOMPARE(window.lblStartDir->text(), reportTree);
    }

    void a_click_on_a_folder_opens_it_unless_cursor_keys_are_on()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.dirStart->setPath(reportTree);
        // A failed QVERIFY leaves just this lambda; the test goes on to its next check.
        auto clickSub = [&window] {
            QListWidgetItem *sub = window.dirStart->findItems("sub", Qt::MatchContains).value(0);
            QVERIFY(sub);
            // The rectangle is in viewport coordinates, so the click is sent to the viewport and
            // not to the list.
            const QRect place = window.dirStart->visualItemRect(sub);
            QTest::mouseClick(window.dirStart->viewport(), Qt::LeftButton, {}, place.center());
        };
        window.setCursorKeys(true);
        clickSub();
        // Nothing should happen here, so the test waits briefly to give a late change the chance
        // to show itself.
        QTest::qWait(20);
        QCOMPARE(window.lblStartDir->text(), reportTree);
        window.setCursorKeys(false);
        clickSub();
        // The folder may open some time after the click, so this waits for it for up to two
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(window.lblStartDir->text(), reportTree + "/sub", 2000);
    }

    void exit_closes_the_window()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.cmdExit->click();
        QVERIFY(!window.isVisible());
    }

    void kestrow_can_bring_it_to_the_front()
    {
        platform::RecordedServices services;
        frmTallivor window(QString(), programFolder);
        window.show();
        // The window is found by its title alone, so this text must stay the same as the title
        // that the main window sets.
        QVERIFY(platform::RaiseRunningWindow("Tallivor File Summarizer", 3000));
    }
};

QTEST_MAIN(TestFrmTallivor)
#include "test_frmtallivor.moc"
