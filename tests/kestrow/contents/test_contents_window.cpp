// The contents window through the real main window: Browse in Un-Zip mode,
// what it lists, how the specification box follows the list, what each
// button hands back, and the entries an operation then works on.
#include "ContentsWindowFixture.h"
#include "ZipFixture.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/contents/ContentsSelection.h"

#include <QFile>
#include <QDirIterator>
#include <QRegularExpression>

using namespace kestrow;

namespace {
const QString AllFiles = "*.*   { All Files }";
const QStringList BackupEntries{"readme.txt=r", "Notes.TXT=n", "docs/=", "docs/a.txt=a", "docs/b.txt=b",
                                "sub/deep/c.txt=c"};
const QStringList BackupItems{"   notes.txt", "   readme.txt", "  docs\\*.*", "  docs\\a.txt", "  docs\\b.txt",
                              " sub\\deep\\c.txt"};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The entry names Info-ZIP's "unzip -l" lists, sorted.
QStringList InfoZipNames(const QString &zipPath)
{
    QProcess p;
    p.start("unzip", {"-l", zipPath});
    if (!p.waitForFinished(30000))
        return {"<unzip did not finish>"};
    QStringList names;
    static const QRegularExpression line(R"(^\s*\d+\s+\S+\s+\S+\s+(.+)$)");
    for (const QString &text : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text.trimmed().isEmpty() ? QString() : text);
        if (match.hasMatch() && !text.contains("files"))
            names << match.captured(1).trimmed();
    }
    names.sort();
    return names;
}

// Files below a folder, relative, sorted.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

class TestContentsWindow : public QObject {
    Q_OBJECT
private:
    static bool MakeBackup(ContentsWindowFixture &f, const QString &name = "backup.zip")
    {
        return OperationFixture::pythonWrite(f.drive + "/src/" + name, BackupEntries);
    }

private slots:
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    void browse_in_unzip_mode_lists_the_entries_sorted()
    {
        ContentsWindowFixture f;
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

    void the_window_grows_and_its_list_takes_the_room()
    {
        ContentsWindowFixture f;
        f.openWithDriver();
        frmExpand e(&MainWindow());
        e.show();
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
                ContentsWindowFixture::click(e, "  docs\\b.txt", Qt::ControlModifier);
            } else {
                e.ExpandFile->setEditText(spec);
            }
            shown = e.ExpandFile->currentText();
            (button == "Extract" ? e.cmdExpOK : button == "Delete" ? e.cmdDelete : e.cmdExpCancel)->click();
        }));
        QCOMPARE(shown, spec.isEmpty() ? QString("{ Selected Files }") : spec);
        QCOMPARE(w.ZipFile->text(), zipFile);
        QCOMPARE(w.ZipFile->isVisible(), zipFileShown);
        QCOMPARE(w.cmdDoZip->text(), caption);
        QCOMPARE(App().SourceKind, sourceKind);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmExpand *left = ContentsWindowIfLoaded();
        QCOMPARE(left != nullptr, stillLoaded);
        if (left) {
            QVERIFY(!left->isVisible());
            QCOMPARE(left->ListedItems(), (QStringList{"   readme.txt", "  docs\\b.txt"}));
        }
    }

    void the_specification_box_follows_the_list_data()
    {
        QTest::addColumn<QStringList>("clicks");  // "+" first: with Ctrl
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("handedBack");
        QTest::newRow("one entry: its name without spaces") << QStringList{"   readme.txt"} << "readme.txt" << "readme.txt";
        QTest::newRow("a folder entry") << QStringList{"  docs\\*.*"} << "docs\\*.*" << "docs\\*.*";
        QTest::newRow("two entries") << QStringList{"   readme.txt", "+ sub\\deep\\c.txt"} << "{ Selected Files }"
                                     << "{Selected Files}";
        QTest::newRow("one left selected after a Ctrl+click took one back")
            << QStringList{"   readme.txt", "+  docs\\a.txt", "+  docs\\a.txt"} << "readme.txt" << "readme.txt";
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
            ContentsWindowFixture::click(e, "  docs\\a.txt", Qt::ControlModifier);
            before = ContentsWindowFixture::selected(e);
            if (how == "clear") {
                e.ExpandFile->setEditText(QString());
            } else if (how == "star") {
                e.ExpandFile->lineEdit()->selectAll();
                QTest::keyClicks(e.ExpandFile->lineEdit(), "*");
            } else if (how == "double") {
                const QRect r = e.ExpList->visualRect(ContentsWindowFixture::row(e, "  docs\\a.txt"));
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
        QCOMPARE(before.size(), 2);
        QCOMPARE(shown, AllFiles);
        QCOMPARE(spec, QString("*.*"));
        QVERIFY(after.isEmpty());
        if (how == "escape")
            QVERIFY(comboFocused);
    }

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
            ContentsWindowFixture::click(e, "  docs\\a.txt", Qt::ControlModifier);
            picked = e.ExpandFile->findText("*.*", Qt::MatchStartsWith);
            e.ExpandFile->setCurrentIndex(picked);
            spec = e.ExtractSpec;
            after = ContentsWindowFixture::selected(e);
            e.cmdExpCancel->click();
        }));
        QVERIFY(picked >= 0);
        QCOMPARE(spec, QString("*.*"));
        QCOMPARE(after, (QStringList{"   readme.txt", "  docs\\a.txt"}));
    }

    void typing_gives_small_letters_and_drops_what_a_specification_cannot_hold()
    {
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        f.openOn("backup.zip");
        QString typed;
        QVERIFY(f.browse([&](frmExpand &e) {
            e.ExpandFile->lineEdit()->selectAll();
            QTest::keyClicks(e.ExpandFile, "Docs\\{A}[/+-,;=]*.TXT");
            typed = e.ExpandFile->currentText();
            e.cmdExpCancel->click();
        }));
        QCOMPARE(typed, QString("docs\\a*.txt"));
    }

    void delete_is_offered_only_where_allowed_data()
    {
        QTest::addColumn<QByteArray>("prefix");  // before the first local header
        QTest::addColumn<bool>("noDeleting");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::newRow("ordinary zip") << QByteArray() << false << "Normal" << true;
        QTest::newRow("deleting forbidden") << QByteArray() << true << "Normal" << false;
        QTest::newRow("disc of a spanned zip") << QByteArray("PK\x07\x08", 4) << false << "Multi-Volume" << false;
    }
    void delete_is_offered_only_where_allowed()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, noDeleting);
        QFETCH(QString, type);
        QFETCH(bool, deleteEnabled);
        ContentsWindowFixture f;
        ziptestfixture::Layout layout;
        layout.prefix = prefix;
        QVERIFY(WriteBytes(f.drive + "/src/disc.zip",
                           ziptestfixture::Zip({ziptestfixture::Named("a.txt"), ziptestfixture::Named("b.txt")}, layout)));
        frmKestrow &w = f.openOn("disc.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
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
        QVERIFY(WriteBytes(disc, QByteArray("PK\x07\x08PK\x03\x04", 8) + QByteArray(40, 'x')));
        ziptestfixture::Layout last;
        last.prefix = "tail of the first disc";
        const QByteArray lastDisc = ziptestfixture::Zip({ziptestfixture::Named("a.txt")}, last);
        f.services.messages.answers = {answerOK ? platform::MessageAnswer::OK : platform::MessageAnswer::Cancel};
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
        QVERIFY(WriteBytes(f.drive + "/src/broken.zip", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\x01')));
        f.openOn("broken.zip");
        QString type, count;
        QList<bool> enabled;
        QVERIFY(f.browse([&](frmExpand &e) {
            type = e.ZipType->text();
            count = e.NumFiles->text();
            enabled = {e.cmdExpOK->isEnabled(), e.cmdDelete->isEnabled(), e.cmdExpCancel->isEnabled(),
                       e.cmdHelp->isEnabled()};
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
            ContentsWindowFixture::click(e, "  docs\\a.txt", Qt::ControlModifier);
            e.cmdExpOK->click();
        }));
        QCOMPARE(w.ZipFile->text(), QString("{Selected Files}"));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        QCOMPARE(FilesBelow(f.drive + "/target"), (QStringList{"a.txt", "readme.txt"}));
        QCOMPARE(ReadAll(f.target("a.txt")), QByteArray("a"));
        QCOMPARE(ReadAll(App().ExtractListPath), QByteArray("readme.txt\r\ndocs\\a.txt\r\n"));
        QCOMPARE(App().SelectionString, QString("readme.txt docs\\a.txt"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ContentsWindowIfLoaded());
    }

    // Done when: Delete removes exactly the selected entries.
    void delete_removes_exactly_the_selected_entries_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("two files") << QStringList{"   notes.txt", "  docs\\b.txt"}
                                   << QStringList{"docs/", "docs/a.txt", "readme.txt", "sub/deep/c.txt"};
        QTest::newRow("one file, handed back by name") << QStringList{"   notes.txt"}
                                                       << QStringList{"docs/", "docs/a.txt", "docs/b.txt",
                                                                      "readme.txt", "sub/deep/c.txt"};
        QTest::newRow("a folder and a file") << QStringList{"  docs\\*.*", " sub\\deep\\c.txt"}
                                             << QStringList{"Notes.TXT", "readme.txt"};
    }
    void delete_removes_exactly_the_selected_entries()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, left);
        ContentsWindowFixture f;
        QVERIFY(MakeBackup(f));
        const QString zip = f.drive + "/src/backup.zip";
        QCOMPARE(InfoZipNames(zip).size(), 6);
        frmKestrow &w = f.openOn("backup.zip");
        QVERIFY(f.browse([&](frmExpand &e) {
            for (qsizetype i = 0; i < chosen.size(); ++i)
                ContentsWindowFixture::click(e, chosen[i], i ? Qt::ControlModifier : Qt::NoModifier);
            e.cmdDelete->click();
        }));
        QCOMPARE(w.cmdDoZip->text(), Mode::Delete);
        auto warning = f.answerWarning(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(warning->shown);
        QCOMPARE(InfoZipNames(zip), left);
        QVERIFY(OperationFixture::infoZipTests(zip));
        QCOMPARE(w.cmdDoZip->text(), Mode::UnZip);
    }

    // Names the engines would match with more entries than the one chosen
    // are refused before anything is changed.
    void an_entry_whose_name_stands_for_others_too_is_not_deleted()
    {
        ContentsWindowFixture f;
        const QString zip = f.drive + "/src/twins.zip";
        QVERIFY(OperationFixture::pythonWrite(zip, {"Plan.txt=1", "plan.txt=2", "other.txt=3"}));
        frmKestrow &w = f.openOn("twins.zip");
        QVERIFY(f.browse([&](frmExpand &e) {
            QTest::mouseClick(e.ExpList->viewport(), Qt::LeftButton, {},
                              e.ExpList->visualRect(e.ExpList->model()->index(0, 0)).center());
            QTest::mouseClick(e.ExpList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              e.ExpList->visualRect(e.ExpList->model()->index(1, 0)).center());
            e.cmdDelete->click();
        }));
        auto warning = f.answerWarning(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(!warning->shown);
        QCOMPARE(f.services.messages.texts(),
                 (QStringList{"The entry plan.txt cannot be chosen on its own:\r\nits name also stands for other "
                              "entries of this zip file.",
                              "Cannot write selected files list"}));
        QCOMPARE(InfoZipNames(zip), (QStringList{"Plan.txt", "other.txt", "plan.txt"}));
    }
};

QTEST_MAIN(TestContentsWindow)
#include "test_contents_window.moc"
