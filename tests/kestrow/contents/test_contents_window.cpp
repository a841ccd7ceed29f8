// The contents window through the real main window: Browse in Un-Zip mode,
// what it lists, how the specification box follows the list, what each
// button hands back, and the entries an operation then works on.
#include "ContentsWindowFixture.h"
#include "ZipFixture.h"
#include "FixtureFiles.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/contents/ContentsSelection.h"

#include <QFile>
#include <QStandardPaths>
#include <QDirIterator>
#include <QRegularExpression>

using namespace kestrow;

namespace {
// What the box shows for everything. The specification behind it is plain "*.*", so the tests
// compare the box with this text, and ExtractSpec or the target text with the short one.
const QString AllFiles = "*.*   { All Files }";
// Written as name=content, so docs/a.txt holds "a". "docs/=" is a folder entry and counts as one
// of the six.
const QStringList BackupEntries{"readme.txt=r", "Notes.TXT=n", "docs/=", "docs/a.txt=a", "docs/b.txt=b",
                                "sub/deep/c.txt=c"};
// BackupEntries as the list shows them: 3 blanks less one for each slash, and a folder as its name
// with *.*. A blank sorts before a letter, so the padding puts the top level first, then docs,
// then sub/deep; within a level case is ignored.
const QStringList BackupItems{"   Notes.TXT", "   readme.txt", "  docs/*.*", "  docs/a.txt", "  docs/b.txt",
                              " sub/deep/c.txt"};

// False also for a short write. A file already there is replaced whole, which the last-disc test
// uses to change discs under one path.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The entry names Info-ZIP's "unzip -l" lists, sorted.
QStringList InfoZipNames(const QString &zipPath)
{
    // A reader from outside, so that the program's own directory code does not vouch for its own
    // deletions.
    QProcess p;
    p.start("unzip", {"-l", zipPath});
    // On a timeout, or when unzip cannot start, one marker name comes back. It equals no expected
    // list, so the test fails instead of comparing an empty one.
    if (!p.waitForFinished(30000))
        return {"<unzip did not finish>"};
    QStringList names;
    // Size, date and time come first and the rest is the name, so a name may hold blanks. The
    // heading and the dashes do not start with a digit.
    static const QRegularExpression line(R"(^\s*\d+\s+\S+\s+\S+\s+(.+)$)");
    for (const QString &text : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text.trimmed().isEmpty() ? QString() : text);
        // Guards against the line of totals. It also drops an entry with "files" in its name, so
        // archives checked this way must not use that word.
        if (match.hasMatch() && !text.contains("files"))
            names << match.captured(1).trimmed();
    }
    // Plain sorting puts capitals first, Notes.txt before keep.txt, unlike the window's list;
    // expected lists must be written that way.
    names.sort();
    return names;
}

// Files below a folder, relative, sorted.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    // Lists files alone, hidden ones too; the iterator promises no order, hence the sort.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

// The tests share a pattern: the fixture has a drive with src and target folders, openOn names the
// archive in the main window, and browse runs a callback on the open contents window, which ends
// by clicking one of its buttons. Values are copied out there and mostly compared afterwards,
// since a failing check inside the callback returns from the callback alone, before that click.
class TestContentsWindow : public QObject {
    Q_OBJECT
private:
    static bool MakeBackup(ContentsWindowFixture &f, const QString &name = "backup.zip")
    {
        return OperationFixture::pythonWrite(f.drive + "/src/" + name, BackupEntries);
    }

private slots:
    // Runs before every test and data row; a skip here skips that test, so python3 and unzip are
    // not checked for again below.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    void browse_in_unzip_mode_lists_the_entries_sorted()
    {
        ContentsWindowFixture f;
        // Stored as Backup.zip and opened as backup.zip: the name is found whatever its case and
        // shown as it was given.
        QVERIFY(MakeBackup(f, "Backup.zip"));
        frmKestrow &w = f.openOn("backup.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        QStringList items;
        QString name, type, count, title, spec;
        QList<bool> enabled;
        QVERIFY(f.browse([&](frmExpand &e) {
            items = e.ListedItems();
            name = e.ZipName->text();
            type = e.ZipType->text();
            count = e.NumFiles->text();
            title = e.windowTitle();
            spec = e.ExpandFile->currentText();
            enabled = {e.cmdExpOK->isEnabled(), e.cmdDelete->isEnabled(), e.cmdExpCancel->isEnabled()};
            e.cmdExpCancel->click();
        }));
        QCOMPARE(items, BackupItems);
        QCOMPARE(name, QString("backup.zip"));
        QCOMPARE(type, QString("Normal"));
        QCOMPARE(count, QString("6"));
        QCOMPARE(title, QString("Zip File Contents"));
        QCOMPARE(spec, AllFiles);
        QCOMPARE(enabled, (QList<bool>{true, true, true}));
        QVERIFY(f.services.messages.asked.isEmpty());
    }

    // The size on first showing is also the smallest. Growing by 300 by 200 must give the list at
    // least 250 by 150 of it, which leaves some slack for the layout; shrinking to 50 by 50 stops
    // at the first size and brings the list back exactly.
    void the_window_grows_and_its_list_takes_the_room()
    {
        ContentsWindowFixture f;
        f.openWithDriver();
        frmExpand e(&MainWindow());
        e.show();
        // The layout settles once the window is shown and its events are handled, so sizes read
        // earlier could still change.
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCoreApplication::processEvents();
        const QSize base = e.size();
        QCOMPARE(e.minimumSize(), base);
        const QSize list = e.ExpList->size();
        e.resize(base + QSize(300, 200));
        QCoreApplication::processEvents();
        QCOMPARE(e.size(), base + QSize(300, 200));
        QVERIFY(e.ExpList->width() >= list.width() + 250);
        QVERIFY(e.ExpList->height() >= list.height() + 150);
        e.resize(QSize(50, 50));
        QCoreApplication::processEvents();
        QCOMPARE(e.size(), base);
        QCOMPARE(e.ExpList->size(), list);
    }

    // Rows with a typed text hand that text back and the window goes. Rows without one hand back a
    // marker, and the window stays loaded because the choice itself lives in its list. Cancel
    // gives back nothing, not even what was typed.
    void hand_back_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("spec");        // typed; empty: two entries selected
        QTest::addColumn<QString>("zipFile");     // the target text afterwards
        QTest::addColumn<bool>("zipFileShown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("stillLoaded");
        QTest::addColumn<int>("sourceKind");
        QTest::newRow("Extract, specification") << "Extract" << "*.txt" << "*.txt" << true << Mode::UnZip << false << 0;
        QTest::newRow("Extract, selected entries") << "Extract" << "" << "{Selected Files}" << true << Mode::UnZip << true << 2;
        QTest::newRow("Delete, specification") << "Delete" << "docs\\*.*" << "docs\\*.*" << true << Mode::Delete << false << 0;
        QTest::newRow("Delete, selected entries") << "Delete" << "" << "{Selected Files}" << true << Mode::Delete << true << 2;
        QTest::newRow("Cancel") << "Cancel" << "*.txt" << "" << false << Mode::UnZip << false << 0;
    }
    void hand_back()
    {
        QFETCH(QString, button);
        QFETCH(QString, spec);
        QFETCH(QString, zipFile);
        QFETCH(bool, zipFileShown);
        QFETCH(QString, caption);
        QFETCH(bool, stillLoaded);
        QFETCH(int, sourceKind);
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        frmKestrow &w = f.openOn("backup.zip");
        QString shown;
        QVERIFY(f.browse([&](frmExpand &e) {
            if (spec.isEmpty()) {
                ContentsWindowFixture::click(e, "   readme.txt");
                ContentsWindowFixture::click(e, "  docs/b.txt", Qt::ControlModifier);
            } else {
                e.ExpandFile->setEditText(spec);
            }
            shown = e.ExpandFile->currentText();
            (button == "Extract" ? e.cmdExpOK : button == "Delete" ? e.cmdDelete : e.cmdExpCancel)->click();
        }));
        // The box shows the marker with blanks inside the braces, while the main window's target
        // gets it without them; the two are not interchangeable.
        QCOMPARE(shown, spec.isEmpty() ? QString("{ Selected Files }") : spec);
        QCOMPARE(w.ZipFile->text(), zipFile);
        QCOMPARE(w.ZipFile->isVisible(), zipFileShown);
        QCOMPARE(w.cmdDoZip->text(), caption);
        QCOMPARE(int(App().SourceKind), sourceKind);
        // An object given to deleteLater goes when the event loop gets to it. Sending those events
        // now lets a closed window really go, so that asking for it next has a firm answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmExpand *left = ContentsWindowIfLoaded();
        QCOMPARE(left != nullptr, stillLoaded);
        if (left) {
            QVERIFY(!left->isVisible());
            // Once hidden, the window keeps just the chosen entries, in list order.
            QCOMPARE(left->ListedItems(), (QStringList{"   readme.txt", "  docs/b.txt"}));
        }
    }

    void the_specification_box_follows_the_list_data()
    {
        QTest::addColumn<QStringList>("clicks");  // "+" first: with Ctrl
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("handedBack");
        // One entry chosen goes back as the entry itself, never as a
        // specification that could take others with it.
        QTest::newRow("one entry: its name without spaces")
            << QStringList{"   readme.txt"} << "readme.txt" << "{Selected Files}";
        QTest::newRow("a folder entry") << QStringList{"  docs/*.*"} << "docs/*.*" << "{Selected Files}";
        QTest::newRow("two entries") << QStringList{"   readme.txt", "+ sub/deep/c.txt"} << "{ Selected Files }"
                                     << "{Selected Files}";
        // Two Ctrl clicks on one row select it and take it back, and the box then names the single
        // entry left as if it alone had been clicked.
        QTest::newRow("one left selected after a Ctrl+click took one back")
            << QStringList{"   readme.txt", "+  docs/a.txt", "+  docs/a.txt"} << "readme.txt" << "{Selected Files}";
        // With no entry left the choice is a specification again, so "*.*" goes back instead of
        // the marker.
        QTest::newRow("the only one taken back") << QStringList{"   readme.txt", "+   readme.txt"} << AllFiles << "*.*";
    }
    void the_specification_box_follows_the_list()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, shown);
        QFETCH(QString, handedBack);
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        frmKestrow &w = f.openOn("backup.zip");
        QString seen;
        QVERIFY(f.browse([&](frmExpand &e) {
            // mid(1) drops the plus alone, for the blanks after it are padding: "+  docs/a.txt"
            // becomes "  docs/a.txt", an item as listed.
            for (const QString &c : clicks)
                QVERIFY(c.startsWith('+') ? ContentsWindowFixture::click(e, c.mid(1), Qt::ControlModifier)
                                          : ContentsWindowFixture::click(e, c));
            seen = e.ExpandFile->currentText();
            e.cmdExpOK->click();
        }));
        QCOMPARE(seen, shown);
        QCOMPARE(w.ZipFile->text(), handedBack);
    }

    void every_reset_shows_all_files_with_nothing_selected_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("box cleared") << "clear";
        QTest::newRow("just a star typed") << "star";
        QTest::newRow("double click in the list") << "double";
        QTest::newRow("Esc in the list") << "escape";
    }
    void every_reset_shows_all_files_with_nothing_selected()
    {
        QFETCH(QString, how);
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        f.openOn("backup.zip");
        QString shown, spec;
        QStringList before, after;
        bool comboFocused = false;
        QVERIFY(f.browse([&](frmExpand &e) {
            ContentsWindowFixture::click(e, "   readme.txt");
            ContentsWindowFixture::click(e, "  docs/a.txt", Qt::ControlModifier);
            before = ContentsWindowFixture::selected(e);
            if (how == "clear") {
                e.ExpandFile->setEditText(QString());
            } else if (how == "star") {
                // The text is selected first so that the star replaces the marker; added to it, it
                // would not be just a star.
                e.ExpandFile->lineEdit()->selectAll();
                QTest::keyClicks(e.ExpandFile->lineEdit(), "*");
            } else if (how == "double") {
                // Mouse events of an item view go to its viewport, and visualRect is in that
                // widget's coordinates.
                const QRect r = e.ExpList->visualRect(ContentsWindowFixture::row(e, "  docs/a.txt"));
                QTest::mouseDClick(e.ExpList->viewport(), Qt::LeftButton, {}, r.center());
            } else {
                e.ExpList->setFocus();
                QTest::keyClick(e.ExpList, Qt::Key_Escape);
                comboFocused = e.ExpandFile->hasFocus();
            }
            shown = e.ExpandFile->currentText();
            spec = e.ExtractSpec;
            after = ContentsWindowFixture::selected(e);
            e.cmdExpCancel->click();
        }));
        // Two were selected before, so an empty selection afterwards is the reset's doing.
        QCOMPARE(before.size(), 2);
        QCOMPARE(shown, AllFiles);
        QCOMPARE(spec, QString("*.*"));
        QVERIFY(after.isEmpty());
        if (how == "escape")
            QVERIFY(comboFocused);
    }

    // Unlike the resets above, choosing the entry of the drop-down list sets the specification to
    // "*.*" and leaves both rows selected.
    void picking_all_files_from_the_box_keeps_the_selection()
    {
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        f.openOn("backup.zip");
        QString spec;
        QStringList after;
        int picked = -1;
        QVERIFY(f.browse([&](frmExpand &e) {
            ContentsWindowFixture::click(e, "   readme.txt");
            ContentsWindowFixture::click(e, "  docs/a.txt", Qt::ControlModifier);
            // The item's text goes on after "*.*", so it is found by its beginning. A result of -1
            // would mean the box has no such item, which is checked after the window closes.
            picked = e.ExpandFile->findText("*.*", Qt::MatchStartsWith);
            e.ExpandFile->setCurrentIndex(picked);
            spec = e.ExtractSpec;
            after = ContentsWindowFixture::selected(e);
            e.cmdExpCancel->click();
        }));
        QVERIFY(picked >= 0);
        QCOMPARE(spec, QString("*.*"));
        QCOMPARE(after, (QStringList{"   readme.txt", "  docs/a.txt"}));
    }

    void typing_gives_small_letters_and_drops_what_a_specification_cannot_hold()
    {
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        f.openOn("backup.zip");
        QString typed;
        QVERIFY(f.browse([&](frmExpand &e) {
            e.ExpandFile->lineEdit()->selectAll();
            // Traced by character: Docs turns small, the backslash stays, { goes, A turns to a,
            // the run }[/+-,;=] goes, and *.TXT ends as *.txt, which leaves docs\a*.txt.
            QTest::keyClicks(e.ExpandFile, "Docs\\{A}[/+-,;=]*.TXT");
            typed = e.ExpandFile->currentText();
            e.cmdExpCancel->click();
        }));
        QCOMPARE(typed, QString("docs\\a*.txt"));
    }

    void delete_is_offered_only_where_allowed_data()
    {
        QTest::addColumn<QByteArray>("prefix");  // before the first local header
        QTest::addColumn<int>("disk");           // the part the end record lies on
        QTest::addColumn<bool>("noDeleting");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::newRow("ordinary zip") << QByteArray() << 0 << false << "Normal" << true;
        QTest::newRow("deleting forbidden") << QByteArray() << 0 << true << "Normal" << false;
        // The directory is whole and both entries still list; the marker at the start is enough to
        // make the type Multi-Volume, which bars Delete but not Extract.
        QTest::newRow("disc of a spanned zip") << QByteArray("PK\x07\x08", 4) << 0 << false << "Multi-Volume" << false;
        // No marker here: the disk number 3 in the end record is what tells that earlier parts
        // exist.
        QTest::newRow("last part of a split set, opened first") << QByteArray() << 3 << false << "Multi-Volume" << false;
    }
    void delete_is_offered_only_where_allowed()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(int, disk);
        QFETCH(bool, noDeleting);
        QFETCH(QString, type);
        QFETCH(bool, deleteEnabled);
        ContentsWindowFixture f;
        ziptestfixture::Layout layout;
        layout.prefix = prefix;
        layout.disk = quint16(disk);
        QVERIFY(WriteBytes(f.drive + "/src/disc.zip",
                           ziptestfixture::Zip({ziptestfixture::Named("a.txt"), ziptestfixture::Named("b.txt")}, layout)));
        frmKestrow &w = f.openOn("disc.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        // Set in both cases, so a row does not depend on flags left by the one before.
        App().AccessFlags = noDeleting ? NoDeleting : 0;
        QString shownType, count;
        bool deleteOn = true, extractOn = false;
        QVERIFY(f.browse([&](frmExpand &e) {
            shownType = e.ZipType->text();
            count = e.NumFiles->text();
            deleteOn = e.cmdDelete->isEnabled();
            extractOn = e.cmdExpOK->isEnabled();
            e.cmdExpCancel->click();
        }));
        QCOMPARE(shownType, type);
        QCOMPARE(count, QString("2"));
        QVERIFY(extractOn);
        QCOMPARE(deleteOn, deleteEnabled);
    }

    // The first disc of a spanned zip holds no directory: the window asks
    // for the last disc and reads again after OK.
    void the_last_disc_is_asked_for_data()
    {
        QTest::addColumn<bool>("answerOK");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("OK, last disc inserted") << true << QStringList{"   a.txt"};
        QTest::newRow("Cancel") << false << QStringList{};
    }
    void the_last_disc_is_asked_for()
    {
        QFETCH(bool, answerOK);
        QFETCH(QStringList, items);
        ContentsWindowFixture f;
        const QString disc = f.drive + "/src/span.zip";
        // The marker and the start of a local header, then filler: there is no end record to find,
        // so the first read can tell the type but list nothing.
        QVERIFY(WriteBytes(disc, QByteArray("PK\x07\x08PK\x03\x04", 8) + QByteArray(40, 'x')));
        ziptestfixture::Layout last;
        // This disc begins with plain text and carries no marker; the type shown stays
        // Multi-Volume all the same.
        last.prefix = "tail of the first disc";
        const QByteArray lastDisc = ziptestfixture::Zip({ziptestfixture::Named("a.txt")}, last);
        f.services.messages.answers = {answerOK ? platform::MessageAnswer::OK : platform::MessageAnswer::Cancel};
        // The disc changes while the question is open, at the same path. It changes in the Cancel
        // row too, and the empty list there shows that Cancel does not read again.
        f.services.messages.onAsk = [&](const platform::MessageRequest &) { WriteBytes(disc, lastDisc); };
        f.openOn("span.zip");
        QStringList listed;
        QString type;
        bool deleteOn = true, extractOn = !answerOK;
        QVERIFY(f.browse([&](frmExpand &e) {
            listed = e.ListedItems();
            type = e.ZipType->text();
            deleteOn = e.cmdDelete->isEnabled();
            extractOn = e.cmdExpOK->isEnabled();
            e.cmdExpCancel->click();
        }));
        // One question: after a disc that can be read, none is asked for again.
        QCOMPARE(f.services.messages.asked.size(), 1);
        const platform::MessageRequest &asked = f.services.messages.asked[0];
        QCOMPARE(asked.title, QString("Multi-Volume Zip File"));
        QCOMPARE(asked.text, QString("Insert last disc in the set"));
        QCOMPARE(asked.icon, platform::MessageIcon::Information);
        QCOMPARE(asked.buttons, platform::MessageButtons::OKCancel);
        QCOMPARE(listed, items);
        QCOMPARE(type, QString("Multi-Volume"));
        QCOMPARE(extractOn, answerOK);
        QVERIFY(!deleteOn);
    }

    void an_unreadable_directory_leaves_only_cancel_and_help()
    {
        ContentsWindowFixture f;
        // The start of a local header, then bytes without an end record. Lacking the split marker,
        // the file gets an error instead of the request for a disc.
        QVERIFY(WriteBytes(f.drive + "/src/broken.zip", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\x01')));
        f.openOn("broken.zip");
        QString type, count;
        QList<bool> enabled;
        QVERIFY(f.browse([&](frmExpand &e) {
            type = e.ZipType->text();
            count = e.NumFiles->text();
            enabled = {e.cmdExpOK->isEnabled(), e.cmdDelete->isEnabled(), e.cmdExpCancel->isEnabled(),
                       e.cmdHelp->isEnabled()};
            // F1 is sent to the window while Extract and Delete are disabled. The recorder keeps
            // the topics, so a single 208 shows that help was asked for once.
            QTest::keyClick(&e, Qt::Key_F1);
            e.cmdExpCancel->click();
        }));
        QCOMPARE(f.services.messages.texts(), QStringList{"Cannot read contents table"});
        QCOMPARE(f.services.messages.asked[0].title, QString("Error reading ZipFile"));
        QCOMPARE(type, QString("Unknown"));
        QCOMPARE(count, QString("0"));
        QCOMPARE(enabled, (QList<bool>{false, false, true, true}));
        QCOMPARE(f.services.help.topics, QList<int>{208});
    }

    // Without this setting the same click puts readme.txt in the box at once. Here it takes Space
    // on the row clicked, and Extract is not the default button.
    void with_cursor_keys_a_click_leaves_the_box_and_space_fills_it()
    {
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        f.openOn("backup.zip");
        App().UseCursorKeys = 1;
        QString afterClick, afterSpace;
        bool extractDefault = true;
        QVERIFY(f.browse([&](frmExpand &e) {
            extractDefault = e.cmdExpOK->isDefault();
            ContentsWindowFixture::click(e, "   readme.txt");
            afterClick = e.ExpandFile->currentText();
            QTest::keyClick(e.ExpList, Qt::Key_Space);
            afterSpace = e.ExpandFile->currentText();
            e.cmdExpCancel->click();
        }));
        QVERIFY(!extractDefault);
        QCOMPARE(afterClick, AllFiles);
        QCOMPARE(afterSpace, QString("readme.txt"));
    }

    // Done when: two selected entries extract exactly those two.
    void two_selected_entries_extract_exactly_those_two()
    {
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        frmKestrow &w = f.openOn("backup.zip");
        QVERIFY(f.browse([&](frmExpand &e) {
            ContentsWindowFixture::click(e, "   readme.txt");
            ContentsWindowFixture::click(e, "  docs/a.txt", Qt::ControlModifier);
            e.cmdExpOK->click();
        }));
        QCOMPARE(w.ZipFile->text(), QString("{Selected Files}"));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        // This test does not tick RestoreDir, and docs/a.txt lands in the target as a.txt, without
        // its folder.
        QCOMPARE(FilesBelow(f.drive + "/target"), (QStringList{"a.txt", "readme.txt"}));
        QCOMPARE(testsupport::ReadFile(f.target("a.txt")), QByteArray("a"));
        // The same choice in its two written forms: one name a line in the list file, blanks
        // between the names in the string.
        QCOMPARE(testsupport::ReadFile(App().ExtractListPath), QByteArray("readme.txt\r\ndocs/a.txt\r\n"));
        QCOMPARE(App().SelectionString, QString("readme.txt docs/a.txt"));
        // Once the operation is over, the hidden window that held the choice must be gone too; its
        // deletion may be pending until these events are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ContentsWindowIfLoaded());
    }

    // Done when: Delete removes exactly the selected entries.
    void delete_removes_exactly_the_selected_entries_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("two files") << QStringList{"   Notes.TXT", "  docs/b.txt"}
                                   << QStringList{"docs/", "docs/a.txt", "readme.txt", "sub/deep/c.txt"};
        QTest::newRow("one file") << QStringList{"   Notes.TXT"}
                                  << QStringList{"docs/", "docs/a.txt", "docs/b.txt", "readme.txt", "sub/deep/c.txt"};
        // The folder takes its own entry and both files in it; with sub/deep/c.txt that is four of
        // the six.
        QTest::newRow("a folder and a file") << QStringList{"  docs/*.*", " sub/deep/c.txt"}
                                             << QStringList{"Notes.TXT", "readme.txt"};
    }
    void delete_removes_exactly_the_selected_entries()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, left);
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        const QString zip = f.drive + "/src/backup.zip";
        // Six before, so the names missing afterwards were removed by the operation.
        QCOMPARE(InfoZipNames(zip).size(), 6);
        frmKestrow &w = f.openOn("backup.zip");
        QVERIFY(f.browse([&](frmExpand &e) {
            // The first click has no modifier and starts the selection; Ctrl adds the others to
            // it.
            for (qsizetype i = 0; i < chosen.size(); ++i)
                ContentsWindowFixture::click(e, chosen[i], i ? Qt::ControlModifier : Qt::NoModifier);
            e.cmdDelete->click();
        }));
        QCOMPARE(w.cmdDoZip->text(), Mode::Delete);
        // Prepared before the click, because the warning comes up while the click is being handled
        // and waits for an answer.
        auto warning = f.answerWarning(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(warning->shown);
        QCOMPARE(InfoZipNames(zip), left);
        // The right names could still stand over damaged data, so unzip tests the archive as well.
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(w.cmdDoZip->text(), Mode::UnZip);
    }

    // Names that differ only in case are different entries: the one chosen
    // is the one deleted, alone or with others.
    void delete_takes_the_chosen_one_of_names_differing_in_case_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("left");
        // The twin in the other case must survive in each row; matching that ignored case would
        // take both.
        QTest::newRow("the small one") << QStringList{"   notes.txt"} << QStringList{"Notes.txt", "keep.txt"};
        QTest::newRow("the capital one") << QStringList{"   Notes.txt"} << QStringList{"keep.txt", "notes.txt"};
        QTest::newRow("one with another entry") << QStringList{"   notes.txt", "   keep.txt"}
                                                << QStringList{"Notes.txt"};
    }
    void delete_takes_the_chosen_one_of_names_differing_in_case()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, left);
        ContentsWindowFixture f;
        const QString zip = f.drive + "/src/twins.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"Notes.txt=1", "notes.txt=2", "keep.txt=3"}));
        frmKestrow &w = f.openOn("twins.zip");
        QStringList listed;
        QVERIFY(f.browse([&](frmExpand &e) {
            listed = e.ListedItems();
            for (qsizetype i = 0; i < chosen.size(); ++i)
                QVERIFY(ContentsWindowFixture::click(e, chosen[i], i ? Qt::ControlModifier : Qt::NoModifier));
            e.cmdDelete->click();
        }));
        // Sorted ignoring case, each name in its own.
        QCOMPARE(listed, (QStringList{"   keep.txt", "   Notes.txt", "   notes.txt"}));
        auto warning = f.answerWarning(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(warning->shown);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        QCOMPARE(InfoZipNames(zip), left);
        // Python reads the archive as a second opinion: "OK", then the same names.
        QCOMPARE(OperationFixture::pythonRead(zip), QStringList{"OK"} + left);
    }

    // A typed specification still matches ignoring case; an entry chosen in
    // the list extracts only itself.
    void extract_takes_the_chosen_entry_and_a_typed_name_ignores_case_data()
    {
        QTest::addColumn<QString>("chosen");  // an item clicked, else typed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("chosen in the list") << "   notes.txt" << "" << QStringList{"notes.txt"};
        // Typed, the name takes both twins, so the target must be on a file system that keeps
        // names differing in case apart.
        QTest::newRow("typed") << "" << "notes.txt" << QStringList{"Notes.txt", "notes.txt"};
    }
    void extract_takes_the_chosen_entry_and_a_typed_name_ignores_case()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, typed);
        QFETCH(QStringList, files);
        ContentsWindowFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/twins.zip", {"Notes.txt=1", "notes.txt=2", "keep.txt=3"}));
        frmKestrow &w = f.openOn("twins.zip");
        QVERIFY(f.browse([&](frmExpand &e) {
            if (!chosen.isEmpty()) {
                QVERIFY(ContentsWindowFixture::click(e, chosen));
            } else {
                // Selected first so that typing replaces the all-files text; added to it, the name
                // would be part of a longer specification.
                e.ExpandFile->lineEdit()->selectAll();
                QTest::keyClicks(e.ExpandFile->lineEdit(), typed);
            }
            e.cmdExpOK->click();
        }));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        QCOMPARE(FilesBelow(f.drive + "/target"), files);
        // The content tells which twin came out, for 2 was written to the small one.
        if (!chosen.isEmpty())
            QCOMPARE(testsupport::ReadFile(f.target("notes.txt")), QByteArray("2"));
    }

    // Names with a tab or a line break, and a name given by a Unicode Path
    // field, are listed as extraction writes them, and choosing one extracts
    // that entry.
    void names_are_listed_and_extracted_as_extraction_writes_them_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        // A tab and a line break each turn into one underscore, in the list as on disk.
        QTest::newRow("a tab") << "   a_b.txt" << "a_b.txt" << QByteArray("tab");
        QTest::newRow("a line break") << "   two_lines.txt" << "two_lines.txt" << QByteArray("newline");
        QTest::newRow("a Unicode Path field") << QString::fromUtf8("   Größe.txt") << QString::fromUtf8("Größe.txt")
                                              << QByteArray("unicode");
    }
    void names_are_listed_and_extracted_as_extraction_writes_them()
    {
        QFETCH(QString, item);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        ContentsWindowFixture f;
        const QString zip = f.drive + "/src/names.zip";
        // The Unicode Path field holds a version byte, the CRC of the stored name and the UTF-8
        // name: 5 + 11 = 16 bytes of data for Größe.txt. The CRC must match Grosse.txt as stored,
        // or readers ignore the field as out of date.
        QProcess python;
        python.start("python3", {"-c", R"(
import struct, sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('a\tb.txt', b'tab')
    z.writestr('two\nlines.txt', b'newline')
    info = zipfile.ZipInfo('Grosse.txt')
    unicode = 'Größe.txt'.encode()
    info.extra = struct.pack('<HHBI', 0x7075, 5 + len(unicode), 1, zlib.crc32(b'Grosse.txt')) + unicode
    z.writestr(info, b'unicode')
    z.writestr('plain.txt', b'plain')
)", zip});
        QVERIFY(python.waitForFinished(30000) && python.exitCode() == 0);
        frmKestrow &w = f.openOn("names.zip");
        QStringList listed;
        QVERIFY(f.browse([&](frmExpand &e) {
            listed = e.ListedItems();
            QVERIFY(ContentsWindowFixture::click(e, item));
            e.cmdExpOK->click();
        }));
        QVERIFY(f.services.messages.asked.isEmpty());
        QCOMPARE(listed, (QStringList{"   a_b.txt", QString::fromUtf8("   Größe.txt"), "   plain.txt", "   two_lines.txt"}));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(FilesBelow(f.drive + "/target"), QStringList{file});
        QCOMPARE(testsupport::ReadFile(f.target(file)), content);
    }

    // 7-Zip's volumes of a zip file and a file that is a zip by its content
    // (a .docx opened with Kestrow) are listed, tested and extracted whole.
    void volumes_and_zips_by_content_list_test_and_extract_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("7-Zip volumes") << "volumes";
        QTest::newRow("a .docx") << "docx";
    }
    void volumes_and_zips_by_content_list_test_and_extract()
    {
        QFETCH(QString, kind);
        // The .docx row needs just Python, which init has checked.
        if (kind == "volumes" && QStandardPaths::findExecutable("7zz").isEmpty())
            QSKIP("7zz is needed to make the volumes");
        ContentsWindowFixture f;
        // The loop below writes every byte, so none needs a first value. The seed fixes the
        // sequence, with the 32-bit product wrapping: 7 * 1103515245 + 12345 leaves 3429651764,
        // whose top byte is 204. The top byte is used because the low bits of such a generator
        // repeat soon.
        QByteArray big(200000, Qt::Uninitialized);
        quint32 seed = 7;
        for (char &b : big)
            b = char((seed = seed * 1103515245u + 12345u) >> 24);
        QString name;
        if (kind == "volumes") {
            QDir().mkpath(f.drive + "/tree/word");
            QVERIFY(WriteBytes(f.drive + "/tree/word/big.bin", big));
            QVERIFY(WriteBytes(f.drive + "/tree/Top.txt", "top"));
            QProcess sevenZip;
            sevenZip.setWorkingDirectory(f.drive + "/tree");
            // Stored and cut at 65536 bytes, the 200000 bytes fill three volumes (196608) and run
            // into a fourth, so the data crosses volume boundaries.
            sevenZip.start("7zz", {"a", "-tzip", "-mx=0", "-v64k", "-bso0", "-bsp0", f.drive + "/src/vols.zip", "."});
            QVERIFY(sevenZip.waitForFinished(60000) && sevenZip.exitCode() == 0);
            QVERIFY(QFile::exists(f.drive + "/src/vols.zip.004"));
            name = "vols.zip.001";
        } else {
            QProcess python;
            python.start("python3", {"-c", "import sys, zipfile\n"
                                           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                           "    z.writestr('word/big.bin', open(sys.argv[2], 'rb').read())\n"
                                           "    z.writestr('Top.txt', b'top')\n",
                                     f.drive + "/src/Report.docx", f.drive + "/big.bin"});
            QVERIFY(WriteBytes(f.drive + "/big.bin", big));
            QVERIFY(python.waitForFinished(30000) && python.exitCode() == 0);
            name = "Report.docx";
            // Set before openOn, for the name itself does not end in .zip.
            App().ZipSourceByContent = f.drive + "/src/Report.docx";  // opened with Kestrow
        }
        frmKestrow &w = f.openOn(name);
        QCOMPARE(w.Mode(), Mode::UnZip);
        QStringList listed;
        QVERIFY(f.browse([&](frmExpand &e) {
            listed = e.ListedItems();
            e.cmdExpCancel->click();
        }));
        QVERIFY2(listed.contains("   Top.txt") && listed.contains("  word/big.bin"), qPrintable(listed.join('|')));
        // With this caption, ticking the button puts the main window in test mode, and unticking
        // it further down gives Un-Zip back.
        AdvancedWindow().ViewZip->setText(frmAdvanced::TestCaption);
        AdvancedWindow().ViewZip->setChecked(true);
        QCOMPARE(w.Mode(), Mode::Test);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        // One message, naming the file as it was opened: for volumes that is vols.zip.001, not a
        // name for the whole.
        QCOMPARE(f.services.messages.texts(), QStringList{"No errors detected in zip file\r\n" + f.drive + "/src/" + name});
        AdvancedWindow().ViewZip->setChecked(false);
        QCOMPARE(w.Mode(), Mode::UnZip);
        // Ticked so that word/ is made again in the target and big.bin does not land at the top.
        w.RestoreDir->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        QCOMPARE(FilesBelow(f.drive + "/target"), (QStringList{"Top.txt", "word/big.bin"}));
        // Compared whole, so a byte lost or doubled where two volumes meet would show.
        QCOMPARE(testsupport::ReadFile(f.target("word/big.bin")), big);
    }
};

// Real widgets are shown and clicked, so this needs the full application object.
QTEST_MAIN(TestContentsWindow)
#include "test_contents_window.moc"
