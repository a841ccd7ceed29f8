// The Search window over a fixture tree, through the real window.
#include "OperationFixture.h"
#include "Unprivileged.h"

#include <QToolButton>

#include "kestrow/selection/FolderSearch.h"
#include "kestrow/selection/SelectionHooks.h"
#include "kestrow/selection/frmSearch.h"

using namespace kestrow;

// Drives the Search window through its own widgets: a test lays out files under src, calls
// openSearch, then search, and reads back the list, the labels or the main window. Two tests call
// SearchFolderTree directly and open no window. init gives each test a new fixture, so neither the
// tree nor the recorded messages pass from one test to the next.
class TestSearchWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationFixture> f;
    // Turns null by itself when the window is deleted, so "!s" is how the tests see that the
    // window has closed.
    QPointer<frmSearch> s;

    frmSearch &openSearch()
    {
        f->openWithDriver();
        InstallSelectionHooks();
        s = new frmSearch(&MainWindow());
        // Closing then deletes the window, but only once the event loop runs again. That is why
        // the tests wait for !s with a timeout instead of checking it directly after the click.
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->show();
        // QVERIFY returns without a value, which a function that returns a reference cannot do, so
        // a failure here ends the whole run.
        if (!QTest::qWaitForWindowExposed(s))
            qFatal("Search window not exposed");
        return *s;
    }

    void search(const QString &spec)
    {
        // The text goes in as if typed, description and all; cutting it down to the bare pattern
        // is left to the window.
        s->SFile->setEditText(spec);
        // The click is handled before mouseClick returns, and the callers read FoundList on the
        // next line, so the search has to finish inside the click handler.
        QTest::mouseClick(s->cmdSearch, Qt::LeftButton);
    }

    // The tree: files, a hidden file, a hidden folder, a link to a folder.
    void makeTree()
    {
        // The sizes matter to the selection test: a.txt, sub/big.txt and sub/c.txt add up to 1000
        // + 1000 + 100 = 2100 bytes.
        f->touch("src/a.txt", QByteArray(1000, 'a'));
        f->touch("src/.hidden.txt", QByteArray(1000, 'h'));
        f->touch("src/b.doc", "b");
        f->touch("src/sub/c.txt", QByteArray(100, 'c'));
        f->touch("src/sub/big.txt", QByteArray(1000, 'g'));
        f->touch("src/sub/deeper/d.txt", "d");
        f->touch("src/zz/e.txt", "e");
        f->touch("src/.secret/s.txt", "s");
        f->touch("outside/o.txt", "o");
        // outside/o.txt matches *.txt too, so a walk that followed the link would show up as an
        // extra match.
        QVERIFY(QFile::link(f->drive + "/outside", f->drive + "/src/link"));
    }

private slots:
    void init() { f = std::make_unique<OperationFixture>(); }
    void cleanup()
    {
        // The window goes before the fixture it was opened on. If a test opened none, or the
        // window has already deleted itself, the pointer is null and delete does nothing.
        delete s.data();
        f.reset();
    }

    void search_finds_hidden_files_but_enters_no_hidden_folder_nor_link()
    {
        makeTree();
        frmSearch &w = openSearch();
        QCOMPARE(w.windowTitle(), QString("Kestrow File Search and Date"));
        // Has the form of an entry with its description; only *.txt, the part before the first
        // blank, takes part in the match.
        search("*.txt   { Text files }");
        const QString src = f->drive + "/src/";
        // Six of the nine files are expected, in sorted path order. b.doc fails the pattern,
        // .secret/s.txt lies in a hidden folder and outside/o.txt is reachable only through the
        // link; .hidden.txt counts, because only folders are left out for being hidden.
        QCOMPARE(MainWindowFixture::items(w.FoundList),
                 QStringList({src + ".hidden.txt", src + "a.txt", src + "sub/big.txt", src + "sub/c.txt", src + "sub/deeper/d.txt",
                              src + "zz/e.txt"}));
        QCOMPARE(w.lblFound->text(), QString("&Matching Files"));
        QVERIFY(w.cmdSearch->isEnabled());
        QVERIFY(f->services.messages.asked.isEmpty());
    }

    void the_walk_gives_a_folders_files_before_its_sub_folders()
    {
        makeTree();
        // The pattern is in upper case and the names are in lower case, so this also checks that
        // matching ignores case.
        const FolderSearchOutcome outcome = SearchFolderTree(f->drive + "/src", "*.TXT", {});
        QStringList order = outcome.matches;
        // Cuts the drive folder and the five characters of "/src/" off each path, which leaves for
        // example "sub/c.txt".
        for (QString &path : order)
            path = path.mid(f->drive.size() + 5);
        // Within a folder the directory's order stands; across folders, depth first.
        QCOMPARE(order.size(), 6);
        // Compared as a set, because the order in which a directory returns its entries is not
        // fixed; only their place ahead of the sub-folders' files is.
        QCOMPARE(QSet<QString>(order.begin(), order.begin() + 2), QSet<QString>({"a.txt", ".hidden.txt"}));
        const qsizetype c = order.indexOf("sub/c.txt"), g = order.indexOf("sub/big.txt");
        const qsizetype d = order.indexOf("sub/deeper/d.txt"), e = order.indexOf("zz/e.txt");
        // sub's files, then its sub-folder, all next to each other; zz before or after the whole of sub.
        QVERIFY(c >= 2 && g >= 2 && d == std::max(c, g) + 1 && std::abs(c - g) == 1);
        // With sub walked first, its three files take places 2 to 4 and zz/e.txt is at 5. With zz
        // first, e.txt is at 2 and sub's files take 3 to 5.
        QVERIFY(e == 2 || e == 5);
    }

    void a_typed_specification_is_cut_at_its_first_blank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spec");
        QTest::newRow("list entry") << "*.doc   { Documents }" << "*.doc";
        // Blanks in front are dropped before the cut; otherwise the first blank would be at the
        // start and the result empty.
        QTest::newRow("two words") << "  report 1996" << "report";
        QTest::newRow("one word") << "a?.txt " << "a?.txt";
    }
    void a_typed_specification_is_cut_at_its_first_blank()
    {
        QFETCH(QString, text);
        QFETCH(QString, spec);
        QCOMPARE(frmSearch::SearchSpecOf(text), spec);
    }

    void cancel_during_a_search_keeps_the_window_and_cancel_again_closes_it()
    {
        // The fifty sub-folders each hold a match, so a search that ignored Cancel would list 51
        // files instead of one.
        for (int i = 0; i < 50; ++i)
            f->touch(QString("src/d%1/f.txt").arg(i));
        f->touch("src/top.txt");
        frmSearch &w = openSearch();
        // The click is only queued here. It can arrive during the search only if the search lets
        // events through while it walks.
        QTimer::singleShot(0, w.cmdExit, [&w] { QTest::mouseClick(w.cmdExit, Qt::LeftButton); });
        search("*.txt");
        // Checked before w is used again: had the first Cancel closed the window, the reference
        // could be dangling.
        QVERIFY(s);
        QVERIFY(!w.Searching);
        // A folder's own files come before its sub-folders, so top.txt is already found when
        // Cancel takes effect, and nothing from d0 to d49 follows.
        QCOMPARE(MainWindowFixture::items(w.FoundList), QStringList{f->drive + "/src/top.txt"});
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s, 5000);
    }

    void one_selected_match_becomes_the_main_windows_folder_and_specification()
    {
        makeTree();
        frmSearch &w = openSearch();
        // A pattern without wildcards matches the whole name, so only sub/c.txt is found and not,
        // say, a.txt.
        search("c.txt");
        QCOMPARE(w.FoundList->count(), 1);
        w.FoundList->setCurrentRow(0);
        QVERIFY(w.cmdSelect->isEnabled());
        QCOMPARE(w.lblFound->text(), QString());
        QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s, 5000);
        // A single match is split in two: its folder goes to SourceDir and its name to SourceSpec.
        // The source therefore stays an ordinary folder and needs no list file.
        QCOMPARE(MainWindow().SourceDir->path(), f->drive + "/src/sub");
        QCOMPARE(MainWindow().SourceSpec->currentText(), QString("c.txt"));
        QCOMPARE(App().SourceKind, Source::Folder);
    }

    void three_highlighted_matches_show_their_size_and_zip_as_the_selection()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and unzip are needed to read the zip");
        makeTree();
        frmSearch &w = openSearch();
        search("*.txt");
        const QString src = f->drive + "/src/";
        for (const char *name : {"a.txt", "sub/big.txt", "sub/c.txt"})
            MainWindowFixture::item(w.FoundList, src + name)->setSelected(true);
        // The three files come to 2100 bytes, which the label shows as 2 Kb.
        QCOMPARE(w.lblFound->text(), QString("   Selected Files :  2 Kb"));
        QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s, 5000);
        frmKestrow &main = MainWindow();
        QCOMPARE(main.SourceSpec->currentText(), QString("{ Selected Files }"));
        QCOMPARE(App().SourceKind, Source::SearchResults);
        QFile list(App().SelListPath);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // With more than one match the full paths go into the list file, each ended by CR LF, and
        // the main window shows only a placeholder as its specification.
        QCOMPARE(list.readAll(), (src + "a.txt\r\n" + src + "sub/big.txt\r\n" + src + "sub/c.txt\r\n").toUtf8());
        main.ZipFile->setText("found");
        QTest::mouseClick(main.cmdDoZip, Qt::LeftButton);
        const QString zip = f->target("Found.zip");  // a new zip file's name gets an upper-case first letter
        QVERIFY2(OperationFixture::infoZipTests(zip), qPrintable(f->status2()));
        // The first item is the reader's verdict, the others are the entry names. big.txt and
        // c.txt are stored without their sub folder.
        QCOMPARE(OperationFixture::pythonRead(zip), QStringList({"OK", "a.txt", "big.txt", "c.txt"}));
    }

    void a_folder_without_read_permission_is_skipped_and_counted()
    {
        f->touch("src/open/a.txt");
        f->touch("src/shut/b.txt");
        // Write permission alone allows neither listing nor entering the folder.
        QVERIFY(QFile::setPermissions(f->drive + "/src/shut", QFileDevice::WriteOwner));
        QVERIFY(testsupport::OpenToEveryone(f->root));
        // Every folder on the way to a.txt gets read and execute for its owner and for others, so
        // the outcome does not depend on which of these the unprivileged search runs as.
        for (const QString &folder : {f->drive, f->drive + "/src", f->drive + "/src/open"})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QFile::setPermissions(f->drive + "/src/open/a.txt", QFileDevice::ReadOwner | QFileDevice::ReadOther);
        const QString start = f->drive + "/src";
        QByteArray result;
        QString why;
        // Permission bits do not stop root, so the search runs without privileges; otherwise shut
        // would be read whenever the tests run as root.
        QVERIFY2(testsupport::RunUnprivileged(
                     [start] {
                         const FolderSearchOutcome outcome = SearchFolderTree(start, "*.txt", {});
                         // The outcome is packed into one byte string: the matches joined by "|",
                         // then "#" and the number of skipped folders, then "#error" if reading
                         // failed.
                         return (outcome.matches.join('|') + "#" + QString::number(outcome.skippedFolders)
                                 + (outcome.readError ? "#error" : ""))
                             .toUtf8();
                     },
                     &result, &why),
                 qPrintable(why));
        // Listing and emptying a folder needs read and execute, so they are given back for the
        // clean-up. This comes before the comparison, which leaves the test at once when it fails.
        QFile::setPermissions(f->drive + "/src/shut", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // One match, one skipped folder and no "#error": a folder that cannot be read is counted
        // but does not make the search as a whole fail.
        QCOMPARE(QString::fromUtf8(result), start + "/open/a.txt#1");
    }

    void f1_opens_the_focused_controls_topic()
    {
        frmSearch &w = openSearch();
        // Without an active window setFocus gives no control the focus, and focusWidget could be
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        f->touch("src/a.txt");
        search("*.txt");
        const std::pair<QWidget *, int> controls[] = {
            {w.SFile, 160}, {w.SDir, 162}, {w.FoundList, 164}, {w.cmdSelAll, 154}, {w.cmdHelp, 157}};
        QList<int> expected;
        for (const auto &[control, topic] : controls) {
            control->setFocus();
            // The key goes to whatever really has the focus, not to the control directly, so a
            // control that failed to take the focus gives a wrong topic.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            expected << topic;
        }
        QCOMPARE(f->services.help.topics, expected);
    }

    void the_utility_buttons_start_the_program_on_the_folder_or_say_it_is_missing()
    {
        frmSearch &w = openSearch();
        App().UseCursorKeys = 1;
        // The first start fails: a message appears and the window must stay open. Only the
        // successful second start closes it.
        f->services.launcher.succeed = false;
        QTest::mouseClick(w.imgBtn[1], Qt::LeftButton);
        QCOMPARE(f->services.messages.texts(), QStringList{"Cannot Find TALLIVOR.EXE"});
        QVERIFY(s);
        f->services.launcher.succeed = true;
        QTest::mouseClick(w.imgBtn[1], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s, 5000);
        // The launcher records the failed attempt as well, hence two entries; the last one is the
        // start that worked.
        QCOMPARE(f->services.launcher.started.size(), 2);
        QCOMPARE(f->services.launcher.started.last().program, App().ProgramFolder + "tallivor");
        // The folder being searched comes first; /KEYS goes with UseCursorKeys, set to 1 above.
        QCOMPARE(f->services.launcher.started.last().arguments, QStringList({f->drive + "/src", "/KEYS"}));
    }
};

QTEST_MAIN(TestSearchWindow)
#include "test_search_window.moc"
