// The source specification, the operation mode, the file, drive and folder
// lists of the main window, through the real window.
#include "MainWindowFixture.h"

#include "platform/StatusBar.h"

#include <QApplication>
#include <QRegularExpression>

using namespace kestrow;

// Drives the real main window and checks what follows in its widgets and in the program-wide state
// behind App(), AdvancedWindow() and Hooks(). Each test makes its own MainWindowFixture, which
// supplies temporary drives and recorded messages, opens the window through it, then changes a
// specification, drive, folder or target as a user or a set load would. One source text decides
// the patterns, the operation mode, the proposed target name, the visible page and the enabled
// controls, so many tests compare several of these after one change. Order matters: hooks, places
// and options that opening the window must see are set before f.open().
class TestMainWindowSource : public QObject {
    Q_OBJECT
private slots:
    void apply_source_spec_data()
    {
        // A row has to stream its values in the order and with the types of these columns. QFETCH
        // in the test function finds them again by name, so a renamed column needs the same change
        // there.
        QTest::addColumn<QString>("folder");  // source folder below the drive
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("specAfter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("target");  // ZipFile's text
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("actionEnabled");

        const QStringList files = {"backup.zip", "other.zip", "report1.doc", "report2.doc", "letter.doc",
                                   "index.html", "Makefile", "notes.txt"};
        // The part in braces is only a description: the box keeps it, but the pattern ends at
        // "*.zip". The action stays off because a wildcard names no single zip file, even though
        // two files are listed.
        QTest::newRow("*.zip from the list")
            << "src" << files << "*.zip   { Zip files }" << "*.zip   { Zip files }" << "*" << "zip" << "*.zip"
            << "*.*" << Mode::UnZip << QStringList{"backup.zip", "other.zip"} << false;
        QTest::newRow("one zip file")
            << "src" << files << "backup.zip" << "backup.zip" << "backup" << "zip" << "backup.zip"
            << "*.*" << Mode::UnZip << QStringList{"backup.zip"} << true;
        QTest::newRow("one zip file in upper case")
            << "src" << files << "BACKUP.ZIP" << "BACKUP.ZIP" << "BACKUP" << "ZIP" << "BACKUP.ZIP"
            << "*.*" << Mode::UnZip << QStringList{"backup.zip"} << true;
        QTest::newRow("report*.doc")
            << "src" << files << "report*.doc" << "report*.doc" << "report*" << "doc" << "report*.doc"
            << "report" << Mode::Zip << QStringList{"report1.doc", "report2.doc"} << true;
        QTest::newRow("*.doc from the list: target from the folder")
            << "src" << files << "*.doc   { Documents }" << "*.doc   { Documents }" << "*" << "doc" << "*.doc"
            << "src" << Mode::Zip << QStringList{"letter.doc", "report1.doc", "report2.doc"} << true;
        // An extension longer than three letters is not split off. The whole "index.html" becomes
        // the name and the extension becomes "*", so the pattern is "index.html.*", which must
        // still match a file with nothing after that name.
        QTest::newRow("four-letter extension stays whole")
            << "src" << files << "index.html" << "index.html" << "index.html" << "*" << "index.html.*"
            << "index.html" << Mode::Zip << QStringList{"index.html"} << true;
        // An empty extension differs from "*": it asks for names without any dot, and of the eight
        // files only Makefile qualifies.
        QTest::newRow("*. lists files without extension")
            << "src" << files << "*." << "*." << "*" << "" << "*." << "src" << Mode::Zip
            << QStringList{"Makefile"} << true;
        QTest::newRow("a dot alone becomes all files")
            << "src" << files << "." << AllFilesSpec << "*" << "*" << "*.*" << "src" << Mode::Zip << files << true;
        // Once the dot is gone, "txt" is a name without extension, giving "txt.*". That matches no
        // file here, notes.txt included, yet the action is enabled: in zip mode it does not depend
        // on the list having entries.
        QTest::newRow("leading dot is dropped")
            << "src" << files << ".txt" << "txt" << "txt" << "*" << "txt.*" << "txt" << Mode::Zip << QStringList{}
            << true;
        // The target name is the source name without its wildcards, as "report*" gives "report".
        // Here nothing would remain, so "_" stands in. A plain "*" is treated differently and
        // takes the folder's name.
        QTest::newRow("wildcards only give _")
            << "src" << files << "*?" << "*?" << "*?" << "*" << "*?.*" << "_" << Mode::Zip << files << true;
        QTest::newRow("empty becomes all files")
            << "src" << files << "" << AllFilesSpec << "*" << "*" << "*.*" << "src" << Mode::Zip << files << true;
        // The box keeps the blanks as typed, so a user's text is not changed under the cursor;
        // only the patterns and the target name are made from the trimmed text.
        QTest::newRow("blanks around are ignored")
            << "src" << files << "  notes.txt  " << "  notes.txt  " << "notes" << "txt" << "notes.txt" << "notes"
            << Mode::Zip << QStringList{"notes.txt"} << true;
        // With all files as the source the target is named after the folder. The root of a place
        // has no folder name, so a fixed one is used.
        QTest::newRow("all files at the root of a place")
            << "" << QStringList{"top.txt"} << "*.*" << "*.*" << "*" << "*" << "*.*" << "Root_of_drv" << Mode::Zip
            << QStringList{"top.txt"} << true;
        // Dots are taken out of a folder name before it becomes the target, so that "My.Docs"
        // gives "MyDocs" and no part of it can pass for an extension.
        QTest::newRow("dotted folder name")
            << "My.Docs" << QStringList{"a.txt"} << "*.*" << "*.*" << "*" << "*" << "*.*" << "MyDocs" << Mode::Zip
            << QStringList{"a.txt"} << true;
    }
    // Opens the window on the row's folder, enters the specification once and compares everything
    // derived from it: first the patterns in App(), then the texts and the list, and last the
    // controls that depend on the mode.
    void apply_source_spec()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, spec);
        QFETCH(QString, specAfter);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, pattern);
        QFETCH(QString, target);
        QFETCH(QString, mode);
        QFETCH(QStringList, listed);
        QFETCH(bool, actionEnabled);

        MainWindowFixture f;
        // The root row must touch "top.txt" and not "/top.txt", so an empty folder adds no slash.
        const QString prefix = folder.isEmpty() ? QString() : folder + "/";
        QDir().mkpath(f.drive + "/" + folder);
        for (const QString &file : files)
            f.touch(prefix + file);
        frmKestrow &w = f.open(folder);
        // Qt reports no change when a box is given the text it already shows. Another text goes in
        // first, so that rows such as "*.*" or the empty one are sure to be applied.
        w.SourceSpec->setEditText("something else");
        w.SourceSpec->setEditText(spec);

        QCOMPARE(w.SourceSpec->currentText(), specAfter);
        QCOMPARE(App().SourceNamePattern, name);
        QCOMPARE(App().SourceExtPattern, ext);
        QCOMPARE(App().SourcePattern, pattern);
        QCOMPARE(App().SourceKind, Source::Folder);
        QCOMPARE(w.ZipFile->text(), target);
        QCOMPARE(w.Mode(), mode);
        // The order of the list is not under test. Both sides are sorted in the same way, ignoring
        // case, so that only the set of names counts.
        QStringList expected = listed;
        expected.sort(Qt::CaseInsensitive);
        QStringList shown = f.items(w.SourceFile);
        shown.sort(Qt::CaseInsensitive);
        QCOMPARE(shown, expected);
        QCOMPARE(w.cmdDoZip->isEnabled(), actionEnabled);

        const bool unzip = mode == Mode::UnZip;
        QCOMPARE(w.CurrentPage(), unzip ? int(UnZipTab) : int(ZipTab));
        QCOMPARE(w.ZipFile->isVisible(), !unzip);
        QCOMPARE(w.ZipExt->isVisible(), !unzip);
        QCOMPARE(w.BLabel->isVisible(), unzip);
        // In zip mode the target label can always be clicked; in the Un-Zip family it needs a
        // single zip file, just as the action does. The row "*.zip" turns both off and
        // "backup.zip" turns both on.
        QCOMPARE(w.ZTargLab->isEnabled(), !unzip || actionEnabled);
        QCOMPARE(AdvancedWindow().ViewZip->isEnabled(), unzip);
        QCOMPARE(AdvancedWindow().MaxComp->isEnabled(), !unzip);
    }

    void picking_zip_files_then_one_zip()
    {
        MainWindowFixture f;
        f.touch("src/backup.zip");
        f.touch("src/report.doc");
        frmKestrow &w = f.open();
        w.SourceSpec->setCurrentIndex(1);  // "*.zip   { Zip files }"
        QCOMPARE(w.Mode(), Mode::UnZip);
        QCOMPARE(w.CurrentPage(), int(UnZipTab));
        QCOMPARE(w.CTFName->text(), f.drive + "/~Src");  // the target name comes from the folder
        QVERIFY(!w.cmdDoZip->isEnabled());
        QVERIFY(!w.ZTargLab->isEnabled());
        // Copies of a QPixmap share one cache key, so equal keys prove that the lights show the
        // stored picture itself. A picture drawn anew would have another key even if it looked the
        // same. Picture 6 goes with the disabled action, picture 5 below with the enabled one.
        QCOMPARE(w.picLights->pixmap().cacheKey(), w.picHold[6]->pixmap().cacheKey());

        // The only match, clicked in the file list.
        QListWidgetItem *zip = f.item(w.SourceFile, "backup.zip");
        QVERIFY(zip);
        // visualItemRect() gives coordinates of the viewport, and the viewport is also what
        // receives mouse events in an item view, so the click is sent there and not to the list
        // widget.
        QTest::mouseClick(w.SourceFile->viewport(), Qt::LeftButton, {}, w.SourceFile->visualItemRect(zip).center());
        QCOMPARE(w.SourceSpec->currentText(), QString("backup.zip"));
        QCOMPARE(App().SourceNamePattern, QString("backup"));
        QVERIFY(w.cmdDoZip->isEnabled());
        QVERIFY(w.ZTargLab->isEnabled());
        QCOMPARE(w.picLights->pixmap().cacheKey(), w.picHold[5]->pixmap().cacheKey());
        QCOMPARE(AdvancedWindow().ListFile->text(), QString("backup.lst"));
        // Now that one zip file is named, its base name replaces the folder's: "backup" becomes
        // "~Backup", with the first letter in upper case as in "~Src" above.
        QCOMPARE(w.CTFName->text(), f.drive + "/~Backup");

        // Back to documents: the target name is proposed and the mode is zip.
        w.SourceSpec->setCurrentIndex(2);  // "*.doc   { Documents }"
        QCOMPARE(w.Mode(), Mode::Zip);
        QCOMPARE(w.CurrentPage(), int(ZipTab));
        QCOMPARE(w.ZipFile->text(), QString("src"));
        QVERIFY(w.ZipFile->isVisible());
        QVERIFY(w.cmdDoZip->isEnabled());
    }

    void choosing_the_shown_entry_again_reads_the_folder_again()
    {
        MainWindowFixture f;
        f.touch("src/a.doc");
        frmKestrow &w = f.open();
        w.SourceSpec->setCurrentIndex(2);  // "*.doc   { Documents }"
        // Qt sends textActivated only for a choice made by the user, not for setCurrentIndex(), so
        // the test emits it. Choosing the shown entry again changes no text, which leaves this
        // signal as the only sign that the folder should be read again.
        emit w.SourceSpec->textActivated(w.SourceSpec->currentText());
        QCOMPARE(f.items(w.SourceFile), QStringList{"a.doc"});
        f.touch("src/b.doc");
        QTest::qWait(1);
        emit w.SourceSpec->textActivated(w.SourceSpec->currentText());  // the same entry once more
        QCOMPARE(f.items(w.SourceFile), QStringList({"a.doc", "b.doc"}));
    }

    void zip_source_keeps_the_advanced_windows_mode()
    {
        MainWindowFixture f;
        f.touch("src/a.zip");
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("a.zip");
        AdvancedWindow().ViewZip->setChecked(true);
        QCOMPARE(w.Mode(), Mode::View);
        // A new zip source rewrites any caption but "Un-&Zip" to what the boxes say.
        w.SourceSpec->setEditText("*.zip");
        QCOMPARE(w.Mode(), Mode::View);
        AdvancedWindow().ListToFile->setChecked(true);
        QCOMPARE(w.Mode(), Mode::List);
        // Puts in a caption that the boxes do not back. The next zip source has to replace it with
        // List, which is what ListToFile says, and not leave Delete or fall back to Un-Zip.
        w.cmdDoZip->setText(Mode::Delete);
        w.SourceSpec->setEditText("a.zip");
        QCOMPARE(w.Mode(), Mode::List);
    }

    void selected_files_with_the_default_set()
    {
        MainWindowFixture f;
        f.touch("src/a.doc");
        frmKestrow &w = f.open();
        // The text for selected files carries no extension, so the one from the specification
        // before it stays in force. Coming from "*.zip" it leaves the mode at Un-Zip; coming from
        // "*.doc" further down it gives Zip and the target "Selected".
        w.SourceSpec->setEditText("*.zip");
        w.SourceSpec->setEditText("{ Selected Files }");
        QCOMPARE(App().SourceKind, Source::FileSelector);
        QCOMPARE(App().SourceNamePattern, QString("{ Selected Files }"));
        QCOMPARE(w.ZipFile->text(), QString("*.*"));  // the zip extension still decides the mode
        QCOMPARE(w.Mode(), Mode::UnZip);
        // The file list is greyed while its entries are not the source. The last comparison of
        // this test takes the normal colour from the application's palette and not from a fixed
        // value, so it holds under any desktop theme.
        QCOMPARE(w.SourceFile->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));

        w.SourceSpec->setEditText("*.doc");
        w.SourceSpec->setEditText("{ selected files }");
        QCOMPARE(w.Mode(), Mode::Zip);
        QCOMPARE(w.ZipFile->text(), QString("Selected"));
        QCOMPARE(App().SourceExtPattern, QString("doc"));
        QCOMPARE(f.items(w.SourceFile), QStringList{"a.doc"});  // the list is not refilled
        w.SourceSpec->setEditText("*.doc");
        QCOMPARE(w.SourceFile->palette().color(QPalette::Text), QApplication::palette(w.SourceFile).color(QPalette::Text));
    }

    void selected_files_with_a_named_set_keep_the_target()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        // With a set name of its own in place of the default, choosing selected files must not
        // propose "Selected" but leave the target the user typed.
        App().SetFileName = "BACKUP.SET";
        w.SourceSpec->setEditText("*.doc");
        w.ZipFile->setText("weekly");
        w.SourceSpec->setEditText("{ Selected Files }");
        QCOMPARE(w.ZipFile->text(), QString("weekly"));
        QCOMPARE(App().SourceKind, Source::FileSelector);
        QVERIFY(w.cmdDoZip->isEnabled());
    }

    void action_button_and_lights()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        QVERIFY(w.cmdDoZip->isEnabled());
        w.ZipFile->setText("");
        QVERIFY(!w.cmdDoZip->isEnabled());
        QCOMPARE(w.picLights->pixmap().cacheKey(), w.picHold[6]->pixmap().cacheKey());
        w.ZipFile->setText("x");
        QVERIFY(w.cmdDoZip->isEnabled());
        App().Busy = true;
        // Busy is a plain value that signals nothing when assigned, so the button and the lights
        // have to be updated by a call. A change of the target text above needs no such call.
        w.UpdateDoZipButton();
        QVERIFY(!w.cmdDoZip->isEnabled());
        QCOMPARE(w.picLights->pixmap().cacheKey(), w.picHold[6]->pixmap().cacheKey());
        // Busy goes off before the captions are tried, because it disables the button in any mode
        // and would hide the rule under test.
        App().Busy = false;
        // "D&elete" needs a target text; the Un-Zip family a single zip name.
        w.cmdDoZip->setText(Mode::Delete);
        w.UpdateDoZipButton();
        QVERIFY(w.cmdDoZip->isEnabled());
        w.cmdDoZip->setText(Mode::Test);
        w.UpdateDoZipButton();
        QVERIFY(!w.cmdDoZip->isEnabled());
    }

    void target_drive_change_and_span_discs()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("report.doc");
        // Changing the target drive moves the target folder to the root of the new place, rebuilds
        // the proposed path from it and the source name, and allows spanning discs only on the
        // floppy place.
        w.ZipDrive->setDrive(f.floppy);
        QCOMPARE(w.ZipDir->path(), f.floppy);
        QVERIFY(w.SpanDiscs->isEnabled());
        QCOMPARE(w.CTFName->text(), f.floppy + "/~Report");
        w.ZipDrive->setDrive(f.drive);
        QCOMPARE(w.ZipDir->path(), f.drive);
        QVERIFY(!w.SpanDiscs->isEnabled());
        // Not in the Un-Zip family.
        f.touch("src/a.zip");
        w.SourceSpec->setEditText("a.zip");
        w.ZipDrive->setDrive(f.floppy);
        QVERIFY(!w.SpanDiscs->isEnabled());
        QVERIFY(!w.lblFree[0]->text().isEmpty());
    }

    void same_drive_keeps_its_folder()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceDir->setPath(f.drive + "/src");
        // A path inside the place already chosen counts as no change of drive. Otherwise the
        // folder list would jump to the root, as it does for the floppy place below, and lose
        // "/src".
        w.SourceDrive->setDrive(f.drive + "/target");  // same place
        QCOMPARE(w.SourceDir->path(), f.drive + "/src");
        w.SourceDrive->setDrive(f.floppy);
        QCOMPARE(w.SourceDir->path(), f.floppy);
    }

    void folders_set_as_a_set_load_does()
    {
        MainWindowFixture f;
        QDir().mkpath(f.drive + "/src/My Letters");
        frmKestrow &w = f.open();
        QVERIFY(w.SetSourceFolder(f.drive + "/SRC/my letters"));  // the case on disk differs
        QCOMPARE(w.SourceDir->path(), f.drive + "/src/My Letters");
        // A target folder on another place takes the drive box with it, so that box and folder
        // list agree.
        QVERIFY(w.SetTargetFolder(f.floppy));
        QCOMPARE(w.ZipDrive->drive(), f.floppy);
        QCOMPARE(w.ZipDir->path(), f.floppy);
        // A folder that does not exist is reported by the return value alone: the former folder
        // stays and no message is shown, as the empty message list at the end confirms.
        QVERIFY(!w.SetSourceFolder(f.drive + "/nosuch"));
        QCOMPARE(w.SourceDir->path(), f.drive + "/src/My Letters");
        QVERIFY(f.services.messages.asked.isEmpty());
    }

    void drive_not_ready()
    {
        MainWindowFixture f;
        // The place is added before the window opens, so that both drive boxes offer it, at index
        // 3. Its folder is not created, which makes it the drive that is not ready.
        f.places.append({f.root + "/gone", "gone", "gone", true});
        frmKestrow &w = f.open();
        w.SourceDrive->setCurrentIndex(3);
        QCOMPARE(f.services.messages.texts(), QStringList{"Drive Not Ready"});
        QCOMPARE(f.services.messages.asked.front().title, QString("Kestrow"));
        QCOMPARE(f.services.messages.asked.front().icon, platform::MessageIcon::Exclamation);
        // After the message the box returns to the former drive. If it stayed on the failed one,
        // it would disagree with the folder list, which has not moved.
        QCOMPARE(w.SourceDrive->drive(), f.drive);
        QCOMPARE(w.SourceDir->path(), f.drive + "/src");

        w.ZipDrive->setCurrentIndex(3);
        QCOMPARE(f.services.messages.asked.size(), 2);
        QCOMPARE(w.ZipDrive->drive(), f.drive);
        QCOMPARE(w.ZipDir->path(), f.drive + "/target");
    }

    void folder_list_opens_by_click_or_by_enter()
    {
        MainWindowFixture f;
        f.touch("src/inner/deep.txt");
        f.touch("src/top.txt");
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        QCOMPARE(f.items(w.SourceFile), QStringList{"top.txt"});
        QCOMPARE(w.SourceDir->subFolderCount(), 1);

        QListWidgetItem *inner = f.item(w.SourceDir, "inner");
        // With cursor keys off one click opens the folder, and the rest follows: the file list is
        // read from it and, as "*.txt" holds no usable name, the target is named "inner" after it.
        QTest::mouseClick(w.SourceDir->viewport(), Qt::LeftButton, {}, w.SourceDir->visualItemRect(inner).center());
        QCOMPARE(w.SourceDir->path(), f.drive + "/src/inner");
        QCOMPARE(f.items(w.SourceFile), QStringList{"deep.txt"});
        QCOMPARE(w.ZipFile->text(), QString("inner"));

        // Cursor keys: a click only highlights, Enter opens.
        App().UseCursorKeys = 1;
        w.ApplyCursorKeyMode();
        QListWidgetItem *up = f.item(w.SourceDir, "src");
        QTest::mouseClick(w.SourceDir->viewport(), Qt::LeftButton, {}, w.SourceDir->visualItemRect(up).center());
        QCOMPARE(w.SourceDir->path(), f.drive + "/src/inner");
        // Keys go to the list widget itself, while mouse clicks go to its viewport. Enter opens
        // the entry that the click highlighted, here the parent folder.
        QTest::keyClick(w.SourceDir, Qt::Key_Return);
        QCOMPARE(w.SourceDir->path(), f.drive + "/src");
    }

    // Start-up loads the option set, and with it the cursor-key option, after
    // the window is made and just before it is shown.
    void folder_lists_take_the_cursor_key_option_when_shown()
    {
        MainWindowFixture f;
        MainWindow();  // made with the option off
        App().UseCursorKeys = 1;
        frmKestrow &w = f.open();
        QListWidgetItem *up = f.item(w.ZipDir, f.drive);  // the place's root
        QVERIFY(up);
        QTest::mouseClick(w.ZipDir->viewport(), Qt::LeftButton, {}, w.ZipDir->visualItemRect(up).center());
        QCOMPARE(w.ZipDir->path(), f.drive + "/target");  // only highlighted
        w.ZipDir->setFocus();
        QTest::keyClick(w.ZipDir, Qt::Key_Return);
        QCOMPARE(w.ZipDir->path(), f.drive);

        // Switched off again, a click opens.
        App().UseCursorKeys = 0;
        w.ApplyCursorKeyMode();
        // Goes up to the root first. From inside src, a click on "src" could not show whether the
        // entry was opened.
        QVERIFY(w.SourceDir->setPath(f.drive));
        QListWidgetItem *src = f.item(w.SourceDir, "src");
        QVERIFY(src);
        QTest::mouseClick(w.SourceDir->viewport(), Qt::LeftButton, {}, w.SourceDir->visualItemRect(src).center());
        QCOMPARE(w.SourceDir->path(), f.drive + "/src");
    }

    void source_file_list_rules()
    {
        MainWindowFixture f;
        f.touch("src/a.txt");
        f.touch("src/b.txt");
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        // Cursor keys on: a click highlights only; Enter or Space take the file.
        App().UseCursorKeys = 1;
        // ApplyCursorKeyMode() is not called here as it is for the folder lists: the file list
        // must follow the option from the moment it changes.
        QListWidgetItem *b = f.item(w.SourceFile, "b.txt");
        QTest::mouseClick(w.SourceFile->viewport(), Qt::LeftButton, {}, w.SourceFile->visualItemRect(b).center());
        QCOMPARE(w.SourceSpec->currentText(), QString("*.txt"));
        QTest::keyClick(w.SourceFile, Qt::Key_Space);
        QCOMPARE(w.SourceSpec->currentText(), QString("b.txt"));
        QCOMPARE(f.items(w.SourceFile), QStringList{"b.txt"});
        // Esc empties the specification, which then means all files.
        QTest::keyClick(w.SourceFile, Qt::Key_Escape);
        QCOMPARE(w.SourceSpec->currentText(), AllFilesSpec);
        // Cursor keys off: a double click gives all files again.
        App().UseCursorKeys = 0;
        // Narrows the list to one file, so that the double click has something to undo.
        w.SourceSpec->setEditText("a.txt");
        QListWidgetItem *a = f.item(w.SourceFile, "a.txt");
        QTest::mouseDClick(w.SourceFile->viewport(), Qt::LeftButton, {}, w.SourceFile->visualItemRect(a).center());
        QCOMPARE(w.SourceSpec->currentText(), AllFilesSpec);
    }

    void hidden_files_need_advanced_and_sys_files()
    {
        MainWindowFixture f;
        f.touch("src/.secret.txt");
        f.touch("src/plain.txt");
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        QCOMPARE(f.items(w.SourceFile), QStringList{"plain.txt"});
        AdvancedWindow().SysFiles->setChecked(true);
        // Neither box is enough alone. The mask becomes 6 when both are checked and 0 again when
        // either condition fails, and each change of it refills the list without a new
        // specification.
        QCOMPARE(App().SourceAttributeMask, 0);  // Advanced is off
        w.Advanced->setChecked(true);
        QCOMPARE(App().SourceAttributeMask, 6);
        QCOMPARE(f.items(w.SourceFile).size(), 2);
        AdvancedWindow().SysFiles->setChecked(false);
        QCOMPARE(App().SourceAttributeMask, 0);
        QCOMPARE(f.items(w.SourceFile), QStringList{"plain.txt"});
    }

    void refresh_displays_reads_the_disk_again()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.txt");
        QCOMPARE(w.SourceFile->count(), 0);
        f.touch("src/new.txt");
        QDir().mkpath(f.drive + "/target/made");
        App().DisplaysStale = true;
        w.update();
        // update() only schedules a paint, so the refresh comes later from the event loop and the
        // test has to wait for the flag to clear.
        QTRY_VERIFY_WITH_TIMEOUT(!App().DisplaysStale, 5000);
        QCOMPARE(f.items(w.SourceFile), QStringList{"new.txt"});
        QVERIFY(f.item(w.ZipDir, "made"));
        // A busy window leaves stale displays alone.
        f.touch("src/later.txt");
        App().Busy = true;
        App().DisplaysStale = true;
        // repaint() paints at once, and the short wait after it gives a delayed refresh its chance
        // too. Only then does the flag, still set, prove that a busy window holds back.
        w.repaint();
        QTest::qWait(50);
        QVERIFY(App().DisplaysStale);
        App().Busy = false;
        // A click on the target frame's border refreshes too.
        QTest::mouseClick(w.Frame2, Qt::LeftButton, {}, QPoint(2, w.Frame2->height() - 2));
        // The count covers new.txt and later.txt, the file that was passed over while the window
        // was busy.
        QCOMPARE(w.SourceFile->count(), 2);
        QVERIFY(!App().DisplaysStale);
    }

    void target_text_sets_the_source_kind()
    {
        MainWindowFixture f;
        int unloads = 0;
        Hooks().UnloadContents = [&] { ++unloads; };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        w.ZipFile->setText("{Selected Files}");
        QCOMPARE(App().SourceKind, Source::ContentsEntries);
        // Opening the window and the earlier changes may have called the hook already, so only the
        // difference is compared: leaving the contents entries unloads them exactly once.
        const int before = unloads;
        w.ZipFile->setText("other");
        QCOMPARE(App().SourceKind, Source::Folder);
        QCOMPARE(unloads, before + 1);
        // Search results stay the source while the target changes.
        App().SourceKind = Source::SearchResults;
        w.ZipFile->setText("again");
        QCOMPARE(App().SourceKind, Source::SearchResults);
    }

    void target_browse_by_mode()
    {
        MainWindowFixture f;
        f.touch("src/a.zip");
        QString chooserFolder, chooserName, contentsOf;
        Hooks().ChooseTargetZip = [&](const QString &folder, const QString &name) {
            chooserFolder = folder;
            chooserName = name;
        };
        Hooks().ShowContents = [&](const QString &zip) { contentsOf = zip; };
        frmKestrow &w = f.open();
        w.SourceSpec->setEditText("*.doc");
        QTest::mouseClick(w.ZTargLab, Qt::LeftButton);
        QCOMPARE(chooserFolder, f.drive + "/target");
        QCOMPARE(chooserName, QString("src"));
        QVERIFY(contentsOf.isEmpty());
        w.SourceSpec->setEditText("a.zip");
        // Set by hand to show that opening the contents from the label makes the folder the source
        // again.
        App().SourceKind = Source::SearchResults;
        QTest::mouseClick(w.ZTargLab, Qt::LeftButton);
        QCOMPARE(contentsOf, QString("a.zip"));
        QCOMPARE(App().SourceKind, Source::Folder);
    }

    void free_space_of_the_target_place()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        w.ShowFreeSpace();
        // The free space of the test machine is unknown, so only the form is checked: at most two
        // decimals, no grouping, and either unit.
        QVERIFY2(QRegularExpression("^\\d+(\\.\\d{1,2})? (MB|kB)$").match(w.lblFree[0]->text()).hasMatch(),
                 qPrintable(w.lblFree[0]->text()));
        QVERIFY2(QRegularExpression("^\\d+ %$").match(w.lblFree[1]->text()).hasMatch(), qPrintable(w.lblFree[1]->text()));
        // A place that cannot be read leaves both labels empty.
        f.places = {{f.root + "/gone", "gone", "gone", false}};
        w.ZipDrive->setPlaces(f.places);
        w.ShowFreeSpace();
        QVERIFY(w.lblFree[0]->text().isEmpty());
        QVERIFY(w.lblFree[1]->text().isEmpty());
    }
};

QTEST_MAIN(TestMainWindowSource)
#include "test_mainwindow_source.moc"
