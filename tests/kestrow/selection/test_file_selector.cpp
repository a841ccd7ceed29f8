// The File Selector, drops on the source file list and the hint windows,
// through the real windows.
#include "OperationFixture.h"
#include "platform/Twips.h"
#include "FixtureFiles.h"

#include "kestrow/selection/DropHandling.h"
#include "kestrow/selection/HintWindows.h"
#include "kestrow/selection/SelectionHooks.h"
#include "kestrow/optionwindows/frmOptions.h"
#include "kestrow/selection/frmZipList.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

using namespace kestrow;

namespace {
// The text shown as the file specification while the source is the File Selector's list and not a
// folder.
const QString SelectedFiles = "{ Selected Files }";

// Sends a real drop of these paths as file:// URLs on the source file list.
bool Drop(const QStringList &paths)
{
    // An item view receives its drag and drop events on the viewport, not on the list widget
    // itself.
    QWidget *surface = MainWindow().SourceFile->viewport();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = surface->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &enter);
    // A drag refused on entry never leads to a drop, so none is sent and the result is false. A
    // true result says only that the drop was accepted, not that its files could be used.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &drop);
    return drop.isAccepted();
}
} // namespace

// Each test has its own OperationFixture with its own folder tree. The windows are reached through
// free functions such as MainWindow() and FileSelector(), so the ones a test opened have to be
// taken down in cleanup.
class TestFileSelector : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationFixture> f;

    // Opens the selector as a user does, through the list button of the main window, with the
    // source set to the given folder and to all files. Anything the window should find on opening,
    // such as files or a list file, must exist before this call.
    frmZipList &openSelector(const QString &folder = "src")
    {
        frmKestrow &w = f->openWithDriver(folder);
        InstallSelectionHooks();
        w.SourceSpec->setEditText(AllFilesSpec);
        QTest::mouseClick(w.cmdList, Qt::LeftButton);
        frmZipList &s = FileSelector();
        // QVERIFY returns without a value on failure, which a function returning a reference
        // cannot do, so a window that does not appear ends the whole run.
        if (!QTest::qWaitForWindowExposed(&s))
            qFatal("File Selector not exposed");
        return s;
    }

private slots:
    void init() { f = std::make_unique<OperationFixture>(); }
    // The selector and the hint windows go before the fixture. Not every test opens the selector,
    // so it is deleted only if it is loaded.
    void cleanup()
    {
        if (FileSelectorLoaded())
            delete &FileSelector();
        UnloadKeyHint();
        UnloadDragHint();
        UnloadListHint();
        f.reset();
    }

    // Three panes show sub-folders at a time, and one click moves them on by two: a1, b2, c3
    // becomes c3, d4, e5. That reaches the last folder, so the right button goes off and the left
    // one comes on.
    void five_sub_folders_scroll_two_at_a_time()
    {
        for (const char *sub : {"a1", "b2", "c3", "d4", "e5"})
            f->touch(QString("src/%1/f.txt").arg(sub));
        frmZipList &s = openSelector();
        QCOMPARE(s.windowTitle(), QString("Kestrow File Selector"));
        QCOMPARE(s.DirLabel[1]->text(), QString("a1"));
        QCOMPARE(s.DirLabel[3]->text(), QString("c3"));
        QVERIFY(!s.cmdScrLeft->isEnabled());
        QVERIFY(s.cmdScrRight->isEnabled());
        QTest::mouseClick(s.cmdScrRight, Qt::LeftButton);
        QCOMPARE(QStringList({s.DirLabel[1]->text(), s.DirLabel[2]->text(), s.DirLabel[3]->text()}),
                 QStringList({"c3", "d4", "e5"}));
        QVERIFY(s.cmdScrLeft->isEnabled());
        QVERIFY(!s.cmdScrRight->isEnabled());
        QCOMPARE(MainWindowFixture::items(s.FileList[2]), QStringList{"f.txt"});
    }

    void a_click_in_a_one_letter_sub_folder_pane_adds_its_file()
    {
        f->touch("src/x/note.txt");
        frmZipList &s = openSelector();
        QCOMPARE(s.DirLabel[1]->text(), QString("x"));
        QListWidgetItem *item = MainWindowFixture::item(s.FileList[1], "note.txt");
        QVERIFY(item);
        // visualItemRect gives viewport coordinates, so the click goes to the viewport. It does
        // more than fill the list: the main window's specification and SourceKind must switch to
        // the selection as well.
        QTest::mouseClick(s.FileList[1]->viewport(), Qt::LeftButton, {}, s.FileList[1]->visualItemRect(item).center());
        QCOMPARE(MainWindowFixture::items(s.SelFiles), QStringList{f->drive + "/src/x/note.txt"});
        QCOMPARE(MainWindow().SourceSpec->currentText(), SelectedFiles);
        QCOMPARE(App().SourceKind, Source::FileSelector);
    }

    // A name of 10 letters is kept whole, while the 14 of Correspondence are cut to the first 9
    // and two dots. With no sub-folder the caption takes the name of the drive folder itself.
    void all_files_caption_names_the_folder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("caption");
        QTest::newRow("drive root") << "" << "&All files in drv";
        QTest::newRow("long name cut") << "Correspondence" << "&All files in Correspon..";
        QTest::newRow("ten letters stay") << "Ten_letter" << "&All files in Ten_letter";
    }
    void all_files_caption_names_the_folder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, caption);
        if (!folder.isEmpty())
            QDir().mkpath(f->drive + "/" + folder);
        frmZipList &s = openSelector(folder);
        QCOMPARE(s.cmdSelAll->text(), caption);
    }

    // Paths are compared with their case, so the two names count as different files; the test
    // needs a file system that keeps them apart. AddToSelection returns false for a path already
    // listed and highlights that entry instead of adding another.
    void a_path_listed_is_highlighted_and_one_in_another_case_is_a_second_entry()
    {
        f->touch("src/Report.txt");
        f->touch("src/report.txt");
        frmZipList &s = openSelector();
        QVERIFY(s.AddToSelection(f->drive + "/src/Report.txt", true));
        QVERIFY(!s.AddToSelection(f->drive + "/src/Report.txt", true));
        QCOMPARE(s.SelFiles->count(), 1);
        QVERIFY(s.SelFiles->item(0)->isSelected());
        QListWidgetItem *item = MainWindowFixture::item(s.FileList[0], "report.txt");
        QVERIFY(item);
        QTest::mouseClick(s.FileList[0]->viewport(), Qt::LeftButton, {}, s.FileList[0]->visualItemRect(item).center());
        QCOMPARE(MainWindowFixture::items(s.SelFiles),
                 QStringList({f->drive + "/src/Report.txt", f->drive + "/src/report.txt"}));
    }

    // The list is filled to exactly 250 through AddToSelection, which takes paths that do not
    // exist. The pane click and the All files button must then each be refused, with one message
    // apiece and the count unchanged.
    void the_251st_entry_is_refused_by_panes_and_all_files()
    {
        f->touch("src/last.txt");
        frmZipList &s = openSelector();
        for (int i = 0; i < 250; ++i)
            s.AddToSelection(QString("%1/src/f%2.txt").arg(f->drive).arg(i), false);
        QCOMPARE(s.SelFiles->count(), 250);
        QListWidgetItem *item = MainWindowFixture::item(s.FileList[0], "last.txt");
        QVERIFY(item);
        QTest::mouseClick(s.FileList[0]->viewport(), Qt::LeftButton, {}, s.FileList[0]->visualItemRect(item).center());
        QTest::mouseClick(s.cmdSelAll, Qt::LeftButton);
        QCOMPARE(s.SelFiles->count(), 250);
        QCOMPARE(f->services.messages.texts(), QStringList(2, "List can only accept 250 files."));
        QCOMPARE(f->services.messages.asked.front().title, QString("Kestrow"));
    }

    void a_list_file_of_300_lines_loads_251_and_a_comma_line_two()
    {
        // The comma splits this line into two entries, /x/a and b.txt. That leaves room for 249 of
        // the lines that follow, f1000 to f1248, before the limit of 251; f1249 is the first one
        // dropped. Loading thus allows one entry more than the 250 that can be added by hand.
        QByteArray text = "/x/a,b.txt\r\n";
        for (int i = 0; i < 299; ++i)
            text += "/x/f" + QByteArray::number(1000 + i) + ".txt\r\n";
        // Written before the selector opens, because the list is read on opening.
        QVERIFY(testsupport::WriteFile(App().SelListPath, text));
        frmZipList &s = openSelector();
        QCOMPARE(s.SelFiles->count(), 251);
        QVERIFY(MainWindowFixture::item(s.SelFiles, "/x/a"));
        QVERIFY(MainWindowFixture::item(s.SelFiles, "b.txt"));
        QVERIFY(MainWindowFixture::item(s.SelFiles, "/x/f1248.txt"));
        QVERIFY(!MainWindowFixture::item(s.SelFiles, "/x/f1249.txt"));
        QCOMPARE(s.FileSpec->currentText(), SelectedFiles);
    }

    void ok_with_an_empty_list_leaves_the_list_file_untouched()
    {
        frmZipList &s = openSelector();
        s.SelFiles->clear();
        // Written only after the selector has opened and its list is empty, so the text can
        // survive the click only if the button writes nothing and deletes nothing.
        QVERIFY(testsupport::WriteFile(App().SelListPath, "/kept\r\n"));
        QTest::mouseClick(s.cmdSwitch, Qt::LeftButton);
        QCOMPARE(testsupport::ReadFile(App().SelListPath), QByteArray("/kept\r\n"));
        QVERIFY(f->services.messages.asked.isEmpty());
    }

    void removing_entries_and_clear_empty_the_source()
    {
        f->touch("src/a.txt", QByteArray(2048, 'a'));
        f->touch("src/b.txt", QByteArray(4096, 'b'));
        frmZipList &s = openSelector();
        s.AddToSelection(f->drive + "/src/a.txt", true);
        s.AddToSelection(f->drive + "/src/b.txt", true);
        // lblSelLength adds up the whole list: 2048 + 4096 bytes are 6 kB. lblSelTot below counts
        // only the highlighted entries, which is why the highlight is first cleared and then set
        // on one row.
        QCOMPARE(s.lblSelLength->text(), QString("6 kB"));
        s.SelFiles->clearSelection();
        s.SelFiles->item(0)->setSelected(true);
        QCOMPARE(s.lblSelTot->text(), QString("2 kB"));
        QTest::keyClick(s.SelFiles, Qt::Key_Delete);
        QCOMPARE(MainWindowFixture::items(s.SelFiles), QStringList{f->drive + "/src/b.txt"});
        QCOMPARE(s.lblSelLength->text(), QString("4 kB"));
        QTest::mouseClick(s.cmdClear, Qt::LeftButton);
        QCOMPARE(s.SelFiles->count(), 0);
        // An empty list shows no text at all, not 0 kB.
        QCOMPARE(s.lblSelLength->text(), QString());
        QCOMPARE(MainWindow().SourceSpec->currentText(), AllFilesSpec);
        QCOMPARE(App().SourceKind, Source::Folder);
    }

    // The box in the options window must reach a selector that is already open. The 2 kB shown at
    // first means counting is on, so unchecking the box is a real change.
    void counting_switched_in_the_options_window_recounts_the_list()
    {
        f->touch("src/a.txt", QByteArray(2048, 'a'));
        frmZipList &s = openSelector();
        s.AddToSelection(f->drive + "/src/a.txt", true);
        QCOMPARE(s.lblSelLength->text(), QString("2 kB"));
        // Never shown, as only its box is needed. It lives on the stack with the main window as
        // its parent, so it must be destroyed before that window is, and the end of the test sees
        // to this.
        frmOptions options(&MainWindow());
        options.chkCount->setChecked(false);
        QCOMPARE(s.lblSelLength->text(), QString());
        options.chkCount->setChecked(true);
        QCOMPARE(s.lblSelLength->text(), QString("2 kB"));
    }

    void closing_deletes_the_list_file_and_stores_the_place_for_the_default_set()
    {
        f->touch("src/a.txt");
        frmZipList &s = openSelector();
        s.AddToSelection(f->drive + "/src/a.txt", true);
        QTest::mouseClick(s.cmdSwitch, Qt::LeftButton);
        QVERIFY(QFile::exists(App().SelListPath));
        // Moved away from where it opened, so the stored option has to come from the position at
        // closing. The top is read in twips now, because the window no longer exists once it has
        // closed.
        s.move(s.pos() + QPoint(20, 30));
        const double top = platform::WindowTopTwips(&s);
        QTest::mouseClick(s.cmdExit, Qt::LeftButton);
        // The window is not gone as soon as the click returns; it is destroyed later from the
        // event loop, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!FileSelectorLoaded(), 5000);
        QVERIFY(!QFile::exists(App().SelListPath));
        QCOMPARE(App().Options.GetOption("SelectorTop").value_or(""), QString::number(qRound(top)));
        QCOMPARE(MainWindow().SourceSpec->currentText(), AllFilesSpec);
    }

    // Entries collected from src, from a sub-folder and from another folder must all survive the
    // change of folder in between. other.txt lies beside a chosen file and shows that only listed
    // files are zipped.
    void three_folders_collected_zip_to_exactly_those_files()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and unzip are needed to read the zip");
        f->touch("src/one.txt", "1");
        f->touch("src/other.txt", "not chosen");
        f->touch("src/sub a/two words.txt", "2");
        f->touch("elsewhere/Three.TXT", "3");
        frmZipList &s = openSelector();
        s.AddToSelection(f->drive + "/src/one.txt", true);
        s.AddToSelection(f->drive + "/src/sub a/two words.txt", true);
        // Changing the folder in the selector moves the main window's source folder along with it.
        QVERIFY(s.ListDir->setPath(f->drive + "/elsewhere"));
        QCOMPARE(MainWindow().SourceDir->path(), f->drive + "/elsewhere");
        QListWidgetItem *item = MainWindowFixture::item(s.FileList[0], "Three.TXT");
        QVERIFY(item);
        QTest::mouseClick(s.FileList[0]->viewport(), Qt::LeftButton, {}, s.FileList[0]->visualItemRect(item).center());
        QTest::mouseClick(s.cmdSwitch, Qt::LeftButton);
        frmKestrow &w = MainWindow();
        QCOMPARE(w.SourceSpec->currentText(), SelectedFiles);
        QCOMPARE(App().SelectionCount, 3);
        w.ZipFile->setText("chosen");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const QString zip = f->target("Chosen.zip");  // a new zip file's name gets an upper-case first letter
        QVERIFY2(OperationFixture::infoZipTests(zip), qPrintable(f->status2()));
        // The expected names carry no folder part: sub a/two words.txt is stored as two words.txt.
        QCOMPARE(OperationFixture::pythonRead(zip), QStringList({"OK", "Three.TXT", "one.txt", "two words.txt"}));
    }

    void one_dropped_file_becomes_the_specification_in_its_folder()
    {
        f->touch("src/deep/Mein Bericht ä.txt");
        frmKestrow &w = f->openWithDriver();
        InstallSelectionHooks();
        // Drops on the list are refused until DropLoop has run, so each test that expects one to
        // be accepted calls it first.
        DropLoop();
        // The name holds spaces and a letter outside ASCII, so it must come through the conversion
        // to a file URL and back unharmed.
        QVERIFY(Drop({f->drive + "/src/deep/Mein Bericht ä.txt"}));
        QCOMPARE(w.SourceDir->path(), f->drive + "/src/deep");
        QCOMPARE(w.SourceSpec->currentText(), QString("Mein Bericht ä.txt"));
        QCOMPARE(MainWindowFixture::items(w.SourceFile), QStringList{"Mein Bericht ä.txt"});
    }

    void one_dropped_folder_becomes_the_source_folder()
    {
        f->touch("src/Work/a.txt");
        frmKestrow &w = f->openWithDriver();
        InstallSelectionHooks();
        // A pattern that does not match a.txt, so the test can see that dropping a folder resets
        // the specification to all files.
        w.SourceSpec->setEditText("*.doc");
        DropLoop();
        QVERIFY(Drop({f->drive + "/src/Work"}));
        QCOMPARE(w.SourceDir->path(), f->drive + "/src/Work");
        QCOMPARE(w.SourceSpec->currentText(), AllFilesSpec);
    }

    void three_dropped_files_join_a_full_list_without_the_duplicate_test()
    {
        f->touch("src/a.txt");
        f->touch("src/B c.txt");
        f->touch("src/d.txt");
        // Fills the list to its 250 entries, with a.txt among them, and then closes the selector.
        // None of these may come back later: the drop has to open a new selector that starts from
        // the list file.
        frmZipList &s = openSelector();
        for (int i = 0; i < 249; ++i)
            s.AddToSelection(QString("/x/f%1").arg(i), false);
        s.AddToSelection(f->drive + "/src/a.txt", false);
        s.close();
        QTRY_VERIFY_WITH_TIMEOUT(!FileSelectorLoaded(), 5000);
        App().SaveSelectedFiles = 1;
        // Written after the closing, so the file holds this one line when the drop opens the
        // selector again.
        QVERIFY(testsupport::WriteFile(App().SelListPath, "/kept/one\r\n"));
        DropLoop();
        QVERIFY(Drop({f->drive + "/src/a.txt", f->drive + "/src/B c.txt", f->drive + "/src/d.txt"}));
        QVERIFY(FileSelectorLoaded());
        frmZipList &again = FileSelector();
        QVERIFY(again.isVisible());
        // The kept entry is there beside the three files, and the order is not that of the drop: B
        // c.txt comes before a.txt.
        QCOMPARE(MainWindowFixture::items(again.SelFiles),
                 QStringList({"/kept/one", f->drive + "/src/B c.txt", f->drive + "/src/a.txt", f->drive + "/src/d.txt"}));
        QCOMPARE(MainWindow().SourceSpec->currentText(), SelectedFiles);
        // Dropped files are held neither to the limit of 250 nor to the duplicate test. The 4
        // entries present, 250 more and a.txt for the second time make 255.
        for (int i = 0; i < 250; ++i)
            again.AddDropped("/y/" + QString::number(i));
        again.AddDropped(f->drive + "/src/a.txt");
        QCOMPARE(again.SelFiles->count(), 255);
    }

    void drops_are_refused_while_drop_handling_is_off_or_after_a_failure()
    {
        f->touch("src/a.txt");
        frmKestrow &w = f->openWithDriver();
        InstallSelectionHooks();
        QVERIFY(!Drop({f->drive + "/src/a.txt"}));
        DropLoop();
        // Switching the box off stops drop handling at once, while switching it on takes effect
        // only later from the event loop, so the second change is waited for.
        AdvancedWindow().DragAccept->setChecked(false);
        QVERIFY(!App().DropLoopRunning);
        QVERIFY(!Drop({f->drive + "/src/a.txt"}));
        AdvancedWindow().DragAccept->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(App().DropLoopRunning, 5000);
        // The file was never created. The drop itself is accepted, handling it ends in the error
        // message, and from then on even an existing file is refused and the source folder stays
        // as it was.
        QVERIFY(Drop({f->drive + "/src/gone.txt"}));
        QCOMPARE(f->services.messages.texts(), QStringList{"Drag and Drop Error"});
        QVERIFY(!Drop({f->drive + "/src/a.txt"}));
        QCOMPARE(w.SourceDir->path(), f->drive + "/src");
    }

    void the_key_hint_opens_on_the_third_arrow_key_only()
    {
        f->touch("src/a.txt");
        f->touch("src/b.txt");
        frmKestrow &w = f->openWithDriver();
        InstallSelectionHooks();
        w.SourceFile->setFocus();
        QTest::keyClick(w.SourceFile, Qt::Key_Down);
        QTest::keyClick(w.SourceFile, Qt::Key_Down);
        // Two presses must not be enough; the hint belongs to the third.
        QVERIFY(!KeyHint());
        QTest::keyClick(w.SourceFile, Qt::Key_Down);
        QVERIFY(KeyHint());
        QCOMPARE(KeyHint()->windowTitle(), QString("Kestrow Hints ..."));
        KeyHint()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!KeyHint(), 5000);
        // Four more presses exceed the three that opened the hint the first time, so a count that
        // started again would show up here.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(w.SourceFile, Qt::Key_Down);
        QVERIFY(!KeyHint());
    }

    void the_list_hint_opens_on_the_third_pane_arrow_key_when_hints_are_on_data()
    {
        QTest::addColumn<int>("hints");
        QTest::newRow("hints on") << 1;
        QTest::newRow("hints off") << 0;
    }
    void the_list_hint_opens_on_the_third_pane_arrow_key_when_hints_are_on()
    {
        QFETCH(int, hints);
        f->touch("src/a.txt");
        frmZipList &s = openSelector();
        App().ShowHintWindows = hints;
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(s.FileList[0], Qt::Key_Up);
        QVERIFY(!ListHint());
        QTest::keyClick(s.FileList[0], Qt::Key_Up);
        // The countdown reaches 0 with hints on or off; the setting decides only whether the
        // window opens at the end of it.
        QCOMPARE(ListHint() != nullptr, hints == 1);
        QCOMPARE(App().ListHintCountdown, 0);
        if (hints) {
            // Leaving the selector with this button must close its hint as well.
            QTest::mouseClick(s.cmdSwitch, Qt::LeftButton);
            QVERIFY(!ListHint());
        }
    }

    void f1_opens_the_focused_controls_topic_and_esc_is_cancel()
    {
        f->touch("src/a.txt");
        frmZipList &s = openSelector();
        // QApplication::focusWidget() is null while no window of the program is active, so the key
        // presses below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&s));
        const std::pair<QWidget *, int> controls[] = {
            {s.FileSpec, 139}, {s.ListDir, 140}, {s.FileList[0], 184}, {s.SelFiles, 178}, {s.cmdSwitch, 175}};
        QList<int> expected;
        for (const auto &[control, topic] : controls) {
            control->setFocus();
            // The key goes to whatever really holds the focus, since a control made of several
            // widgets may pass it to an inner one. The topic must still be that of the outer
            // control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            expected << topic;
        }
        QCOMPARE(f->services.help.topics, expected);
        s.FileList[0]->setFocus();
        QTest::keyClick(s.FileList[0], Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isVisible(), 2000);
        // As Cancel, it hands the focus back to the source specification.
        QVERIFY(MainWindow().focusWidget() == MainWindow().SourceSpec
                || MainWindow().focusWidget() == MainWindow().SourceSpec->lineEdit());
    }

    void the_window_grows_and_its_lists_take_the_room()
    {
        frmZipList &s = openSelector();
        // Lets the layout settle before the sizes are taken as the base for comparison.
        QCoreApplication::processEvents();
        const QSize base = s.size();
        // It opens as large as its panes prefer; the designed size is its smallest.
        QCOMPARE(base, s.minimumSize().expandedTo(s.sizeHint()));
        QVERIFY(s.minimumSize().width() >= platform::TwipsToPixelsX(9270, &s));
        QVERIFY(s.minimumSize().height() >= platform::TwipsToPixelsY(6570, &s));
        QListWidget *lists[] = {s.FileList[0], s.SelFiles, s.FileList[1], s.FileList[3]};
        QList<QSize> before;
        for (QListWidget *list : lists)
            before << list->size();
        s.resize(base + QSize(400, 300));
        QCoreApplication::processEvents();
        QCOMPARE(s.size(), base + QSize(400, 300));
        for (int i = 0; i < 4; ++i) {
            // The extra 400 by 300 pixels are shared among the lists, so each must gain more than
            // 50 both ways rather than an exact amount.
            QVERIFY2(lists[i]->width() > before[i].width() + 50, qPrintable(lists[i]->objectName()));
            QVERIFY2(lists[i]->height() > before[i].height() + 50, qPrintable(lists[i]->objectName()));
        }
        // Far below the smallest size, so the window must stop at its minimum.
        s.resize(QSize(50, 50));
        QCoreApplication::processEvents();
        QCOMPARE(s.size(), s.minimumSize());
    }

    void the_drag_hint_closes_itself_after_15_seconds()
    {
        f->openWithDriver();
        InstallSelectionHooks();
        // Setting a box to the state it already has emits nothing. Switching it off first makes
        // the next line a real change, which is what brings up the hint.
        AdvancedWindow().DragAccept->setChecked(false);
        AdvancedWindow().DragAccept->setChecked(true);
        QVERIFY(DragHint());
        QVERIFY(!App().DragHintPending);
        QCOMPARE(DragHint()->DTimer->interval(), 15000);
        // The hint speaks of this desktop's file manager.
        QStringList shown;
        for (const QLabel *label : DragHint()->findChildren<QLabel *>())
            shown << label->text();
        const QString all = shown.join('\n');
        for (const char *word : {"My Computer", "Explorer", "Send To", "Windows"})
            QVERIFY2(!all.contains(QLatin1String(word)), word);
        QVERIFY(all.contains("from your file manager"));
        QVERIFY(DragHint()->DTimer->isActive());
        // More than 14 of the 15 seconds must be left, which shows that the timer was started when
        // the hint appeared.
        QVERIFY(DragHint()->DTimer->remainingTime() > 14000);
        // Restarts the same timer with 1 ms, so the hint closes by its own route without the test
        // waiting the full 15 seconds.
        DragHint()->DTimer->start(1);
        QTRY_VERIFY_WITH_TIMEOUT(!DragHint(), 5000);
    }
};

QTEST_MAIN(TestFileSelector)
#include "test_file_selector.moc"
