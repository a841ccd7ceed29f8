// The main window under the offscreen platform: lists, the command line,
// enabling Re-Date, re-dating through the window, the cursor-key option, help.
#include "FixtureFiles.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include "vnstampo/DosDateTime.h"
#include "vnstampo/FileListEntry.h"
#include "vnstampo/frmDateTime.h"
#include "vnstampo/frmHelp.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Places.h"
#include "platform/Recorders.h"
#include "platform/WindowRaise.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnstampo;
using platform::MessageAnswer;
using platform::MessageIcon;

namespace {

constexpr std::time_t Before = 978307200;  // 1 January 2001 00:00:00 UTC

// Converts by the time zone in force at the moment of the call. A test that sets a zone rule must
// do so before calling it.
std::time_t SecondsOf(DosDateTime moment)
{
    std::time_t seconds = 0;
    DosDateTimeToEpoch(moment, &seconds);
    return seconds;
}

// Takes the rows from top to bottom, so a comparison checks the order as well as the texts.
QStringList EntriesOf(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// An entry reads date, " - ", name. Taking everything after the first separator keeps names that
// contain the separator themselves: from "date - x - y.txt" comes "x - y.txt".
QStringList SelectedNamesOf(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            names.append(list->item(row)->text().section(QStringLiteral(" - "), 1));
    return names;
}

// The entries the list should show for these files, in the list's order.
QStringList ExpectedEntries(const QString &folder, const QStringList &names)
{
    // Uses the program's own format for the system's locale, so the tests hold under any regional
    // setting. The times are read from disk at the call, so call this after the files have reached
    // the state the list should show.
    const ListEntryFormat format = ListEntryFormatFor(QLocale::system());
    QStringList entries;
    for (const QString &name : names)
        entries.append(FormatListEntry(format, QDateTime::fromSecsSinceEpoch(testfiles::TimesOf(folder + u'/' + name).modification), name));
    // Sorted with the same comparison function the program offers for its entries, so names may be
    // passed in any order.
    std::sort(entries.begin(), entries.end(), ListEntryLess);
    return entries;
}

} // namespace

// Runs the real main window against a temporary folder and checks both what its lists show and
// what the files on disk become. Init makes the fixture and the recorder; a test then calls open
// with a command line, picks files and a moment through select and choose, and presses buttons or
// keys. Messages go to the recorder, which gives the queued answers. Fixture files start at
// Before, so a time that still equals it shows the file was not touched.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    // Three ordinary files with equal times, one hidden file and four folders. The file list is
    // expected to show three entries, which several tests count on; a further visible file here
    // would change those counts.
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // Equal times leave the names to decide the order, which puts a.txt first;
        // no_to_the_first_failure_leaves_the_rest depends on that.
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            QVERIFY(testsupport::WriteFile(folder_->filePath(name), "data\n"));
            QVERIFY(testfiles::SetTimes(folder_->filePath(name), Before));
        }
        QVERIFY(testsupport::WriteFile(folder_->filePath(".hidden"), "data\n"));
        QVERIFY(QDir(folder_->path()).mkpath("sub/deeper"));
        QVERIFY(QDir(folder_->path()).mkdir("with blank"));
        // Tells a folder called KEYS from the /KEYS option in the command line rows.
        QVERIFY(QDir(folder_->path()).mkdir("KEYS"));
        services_ = std::make_unique<platform::RecordedServices>();
    }
    // The window goes first, while the recorder and the folder it works with still exist; the
    // folder is deleted last.
    void cleanup()
    {
        window_.reset();
        services_.reset();
        folder_.reset();
    }

    void starts_with_its_lists()
    {
        frmDateTime &w = open(QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("File Date/Time"));
        QCOMPARE(w.lblVer->text(), QStringLiteral("Version 32.00 - 1996      Press F1 for Help"));
        const QStringList captions = {"Year", "Month", "Day", "Hours", "Minutes", "Seconds"};
        // The controls can be found by their numbered names, and number i is the same list as
        // cboDate[i]. The order year, month, day, hours, minutes, seconds is the one choose relies
        // on.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblDate(%1)").arg(i))->text(), captions[i]);
            QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cboDate(%1)").arg(i)), w.cboDate[i]);
            QVERIFY(!w.cboDate[i]->isEditable());
        }
        // Every year the DOS date can hold, today's chosen.
        QCOMPARE(w.cboDate[0]->count(), 128);
        // A DOS date keeps the year in seven bits counted from 1980, so the last is 1980 + 127 =
        // 2107.
        QCOMPARE(w.cboDate[0]->itemText(0), QStringLiteral("1980"));
        QCOMPARE(w.cboDate[0]->itemText(127), QStringLiteral("2107"));
        const QDate today = QDate::currentDate();
        QCOMPARE(w.cboDate[0]->currentText(), QString::number(today.year()));
        QCOMPARE(w.cboDate[1]->currentText(), QString::number(today.month()));
        QCOMPARE(w.cboDate[2]->currentText(), QString::number(today.day()));
        // The day list has 31 entries whatever the month, so 31 April can be chosen; it is the
        // Re-Date button that reacts to an impossible date.
        QCOMPARE(w.cboDate[2]->count(), 31);
        QCOMPARE(w.cboDate[3]->itemText(23), QStringLiteral("23"));
        QCOMPARE(w.cboDate[4]->itemText(0), QStringLiteral("00"));
        QCOMPARE(w.cboDate[4]->count(), 60);
        // A DOS time counts seconds in steps of two, so entry i reads 2 * i: entry 1 is 02 and
        // entry 29 is 58. An odd second cannot be chosen.
        QCOMPARE(w.cboDate[5]->count(), 30);
        QCOMPARE(w.cboDate[5]->itemText(1), QStringLiteral("02"));
        QCOMPARE(w.cboDate[5]->itemText(29), QStringLiteral("58"));
        for (int i = 3; i < 6; ++i)
            QCOMPARE(w.cboDate[i]->currentText(), QStringLiteral("00"));
        // Today's date is valid, so what keeps the button off here is that no file is selected.
        QVERIFY(!w.cmdRedate->isEnabled());
        QVERIFY(w.cmdRedate->isDefault());
        QVERIFY(!w.lblWait->isVisible());
        // The box is not shown but holds the state of the cursor-key option; the tests read and
        // set it directly, and the help window offers the visible one.
        QVERIFY(!w.CKeys->isVisible());
        // The root of the current folder's place is open.
        QCOMPARE(w.dirStart->path(), platform::PlaceOf(QDir::currentPath()).root);
    }

    // The rows pin down how the text is split: /KEYS counts as an option in capitals after a
    // blank, and what stands before it is the folder, blanks included and without quotes. An
    // option is still obeyed when the folder is wrong, as the row with both shows.
    void command_line_data()
    {
        QTest::addColumn<QString>("commandLine");  // %1 is the fixture folder
        QTest::addColumn<QString>("opened");       // below the fixture folder; "-" the start folder
        QTest::addColumn<bool>("cursorKeys");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << "" << "-" << false << false;
        QTest::newRow("/KEYS alone") << " /KEYS" << "-" << true << false;
        QTest::newRow("folder") << "%1" << "" << false << false;
        QTest::newRow("folder with separator") << "%1/" << "" << false << false;
        QTest::newRow("folder and /KEYS") << "%1 /KEYS" << "" << true << false;
        QTest::newRow("folder with a blank") << "%1/with blank" << "with blank" << false << false;
        QTest::newRow("sub-folder and /KEYS") << "%1/sub /KEYS" << "sub" << true << false;
        QTest::newRow("missing folder") << "%1/missing" << "-" << false << true;
        QTest::newRow("missing folder and /KEYS") << "%1/missing /KEYS" << "-" << true << true;
        QTest::newRow("a file, not a folder") << "%1/a.txt" << "-" << false << true;
        // Because the option is case-sensitive, the whole text including " /keys" is taken as a
        // folder name, and no such folder exists.
        QTest::newRow("lower-case /keys is a name") << "%1 /keys" << "-" << false << true;
        QTest::newRow("a folder named KEYS stays a folder") << "%1/KEYS" << "KEYS" << false << false;
        QTest::newRow("a folder named KEYS and /KEYS") << "%1/KEYS /KEYS" << "KEYS" << true << false;
    }
    void command_line()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, opened);
        QFETCH(bool, cursorKeys);
        QFETCH(bool, error);
        // The fixture path is known only at run time, so it is filled in here. Rows without the
        // marker go in unchanged, as arg would warn about a missing place marker.
        frmDateTime &w = open(commandLine.contains("%1") ? commandLine.arg(folder_->path()) : commandLine);
        const QString start = platform::PlaceOf(QDir::currentPath()).root;
        // cleanPath removes the slash left at the end when opened is empty, so "%1" and "%1/"
        // expect the same path.
        const QString expected = opened == "-" ? start : QDir::cleanPath(folder_->path() + u'/' + opened);
        QCOMPARE(w.dirStart->path(), expected);
        QCOMPARE(w.CKeys->isChecked(), cursorKeys);
        // The option and the default button exclude each other: with cursor keys on, Enter must be
        // free to open folders.
        QCOMPARE(w.cmdRedate->isDefault(), !cursorKeys);
        if (error) {
            QCOMPARE(services_->messages.asked.size(), 1);
            QCOMPARE(services_->messages.asked.front().icon, MessageIcon::Exclamation);
            QCOMPARE(services_->messages.asked.front().title, QStringLiteral("File Date/Time"));
            QCOMPARE(services_->messages.asked.front().text, QStringLiteral("Command Line Error"));
        } else {
            QVERIFY(services_->messages.asked.isEmpty());
        }
        // An empty value means the fixture folder itself, the one place here whose three files are
        // known; "-" is the start folder, whose contents depend on the machine.
        if (opened == "")
            QCOMPARE(EntriesOf(w.filList), ExpectedEntries(folder_->path(), {"a.txt", "b.txt", "c.txt"}));
    }

    // The folder is changed after the command line was handled. A further activation event and a
    // hide and show must not run it again, or the list would jump back from sub to the fixture
    // folder.
    void command_line_runs_only_at_the_first_activation()
    {
        frmDateTime &w = open(folder_->path());
        QVERIFY(w.dirStart->setPath(folder_->filePath("sub")));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &activate);
        w.hide();
        w.show();
        QCoreApplication::processEvents();
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub"));
    }

    // A folder of mode 000 chosen in the folder list, by a click or by Enter
    // in cursor-key mode, is reported; the list keeps its folder and files.
    void unreadable_folder_is_reported_data()
    {
        QTest::addColumn<bool>("cursorKeys");
        QTest::newRow("a click") << false;
        QTest::newRow("Enter with the cursor keys") << true;
    }
    void unreadable_folder_is_reported()
    {
        QFETCH(bool, cursorKeys);
        const QString folder = folder_->path(), locked = folder_->filePath("locked");
        QVERIFY(QDir().mkdir(locked));
        // The unprivileged run has to get into the fixture folder itself, so that the locked
        // folder is the sole obstacle.
        QVERIFY(testsupport::OpenToEveryone(folder));
        // Empty permissions are mode 000. Root could still read such a folder, which is why the
        // body runs unprivileged.
        QVERIFY(QFile::setPermissions(locked, {}));
        QByteArray result;
        QString why;
        const bool ran = testsupport::RunUnprivileged(
            [&]() -> QByteArray {
                // The recorder is made inside the function, and so is the window, so that both
                // belong to the process the function runs in. Their findings leave it as bytes.
                platform::RecordedServices services;
                frmDateTime window(folder);
                // As root this runs in a forked child, which cannot paint (the
                // parent's drawing threads are not in it): the window is shown
                // without painting, so that the clicks reach it.
                window.setUpdatesEnabled(false);
                window.show();
                QCoreApplication::processEvents();  // the command line opens the folder
                window.CKeys->setChecked(cursorKeys);
                // value(0) gives a null pointer when nothing is found, so a missing entry is
                // returned as readable text and shows up in the comparison at the end.
                QListWidgetItem *entry = window.dirStart->findItems("locked", Qt::MatchExactly).value(0);
                if (!entry)
                    return "no entry for the locked folder in " + window.dirStart->path().toUtf8();
                if (cursorKeys) {
                    window.dirStart->setCurrentItem(entry);
                    QTest::keyClick(window.dirStart, Qt::Key_Return);
                } else {
                    QTest::mouseClick(window.dirStart->viewport(), Qt::LeftButton, {},
                                      window.dirStart->visualItemRect(entry).center());
                }
                // Result lines are the open folder, the number of files, then one line per message
                // with icon, title and text. An unwanted second message would add a line and fail
                // the comparison.
                QStringList seen{window.dirStart->path(), QString::number(window.filList->count())};
                for (const platform::MessageRequest &asked : services.messages.asked)
                    seen << QString::number(int(asked.icon)) + u'|' + asked.title + u'|' + asked.text;
                return seen.join(u'\n').toUtf8();
            },
            &result, &why);
        // Rights are put back before the skip below can leave the test, so the locked folder does
        // not stand in the way when the fixture is deleted.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!ran)
            QSKIP(qPrintable(why));
        // The expected text says that the list stayed in the fixture folder with its 3 visible
        // files and that exactly one message came. The reason is taken from strerror, so it
        // matches the system's wording.
        const QString expected = folder + "\n3\n" + QString::number(int(MessageIcon::Exclamation))
                               + "|File Date/Time|File Read Error: " + QString::fromLocal8Bit(std::strerror(EACCES));
        QCOMPARE(QString::fromUtf8(result), expected);
    }

    void long_names_can_be_read_whole()
    {
        // With the ending the name has 204 characters, under the usual limit of 255 bytes for a
        // file name but too long to be seen whole in a list, so the tool tip must carry the full
        // entry.
        const QString name = QString(200, u'n') + ".txt";
        QVERIFY(testsupport::WriteFile(folder_->filePath(name), "data\n"));
        frmDateTime &w = open(folder_->path());
        const QList<QListWidgetItem *> found = w.filList->findItems(name, Qt::MatchEndsWith);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front()->toolTip(), found.front()->text());
        QVERIFY(found.front()->toolTip().endsWith(" - " + name));
    }

    void list_shows_ordinary_files_in_date_order()
    {
        // The number is 5 December 1996 14:30:44 UTC, while a.txt and b.txt stay at Before in
        // 2001.
        QVERIFY(testfiles::SetTimes(folder_->filePath("c.txt"), 849796244));  // 1996: first by date text
        QVERIFY(testsupport::WriteFile(folder_->filePath("read only.txt"), "data\n"));
        // Read-only files belong in the list, unlike hidden ones. This file keeps the time of its
        // creation; ExpectedEntries reads that from disk.
        QVERIFY(QFile::setPermissions(folder_->filePath("read only.txt"), QFile::ReadOwner));
        frmDateTime &w = open(folder_->path());
        const QStringList expected = ExpectedEntries(folder_->path(), {"a.txt", "b.txt", "c.txt", "read only.txt"});
        QCOMPARE(EntriesOf(w.filList), expected);
        QVERIFY(!w.lblWait->isVisible());
    }

    // The path is checked as well, so the empty list is known to belong to this folder and not to
    // a failed opening.
    void folder_with_only_hidden_files_shows_nothing()
    {
        QTemporaryDir hidden;
        QVERIFY(testsupport::WriteFile(hidden.filePath(".one"), "data\n"));
        QVERIFY(testsupport::WriteFile(hidden.filePath(".two"), "data\n"));
        frmDateTime &w = open(hidden.path());
        QCOMPARE(w.dirStart->path(), hidden.path());
        QCOMPARE(w.filList->count(), 0);
    }

    void unreadable_folder_reports_the_error()
    {
        frmDateTime &w = open(folder_->filePath("sub/deeper"));
        // The folder disappears while it is open in the window, so the next listing meets a real
        // system error without any change of rights.
        QVERIFY(QDir(folder_->filePath("sub/deeper")).removeRecursively());
        w.ListFolderFiles();
        QCOMPARE(services_->messages.texts(), QStringList{"File Read Error: No such file or directory"});
        QCOMPARE(services_->messages.asked.front().icon, MessageIcon::Exclamation);
        // The failed listing must also take back its signs of waiting, or the window would look
        // busy for good.
        QVERIFY(!w.lblWait->isVisible());
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }

    // The button needs both a selected file and a date that exists. The leap year pair shows that
    // 29 February depends on the year, 1996 having the day and 1997 not.
    void redate_enabling_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no file selected") << 0 << "1996" << "12" << "5" << false;
        QTest::newRow("one file, valid date") << 1 << "1996" << "12" << "5" << true;
        QTest::newRow("31 April") << 2 << "2026" << "4" << "31" << false;
        QTest::newRow("30 April") << 2 << "2026" << "4" << "30" << true;
        QTest::newRow("29 February 1996") << 1 << "1996" << "2" << "29" << true;
        QTest::newRow("29 February 1997") << 1 << "1997" << "2" << "29" << false;
    }
    void redate_enabling()
    {
        QFETCH(int, selected);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(bool, enabled);
        frmDateTime &w = open(folder_->path());
        for (int row = 0; row < selected; ++row)
            w.filList->item(row)->setSelected(true);
        choose(w, {year, month, day, "14", "30", "44"});
        QCOMPARE(w.cmdRedate->isEnabled(), enabled);
        // The row without a selection has a valid date, so DateIsValid is true there while the
        // button stays off. In the other rows the date alone decides, and the two agree.
        QCOMPARE(w.DateIsValid(), selected == 0 ? true : enabled);
    }

    // Going from the 31st back to the 30th must switch the button on again with the selection
    // untouched, so a change in the date lists alone has to bring a new check.
    void day_that_runs_over_and_back()
    {
        frmDateTime &w = open(folder_->path());
        QTest::mouseClick(w.filList->viewport(), Qt::LeftButton, {}, w.filList->visualItemRect(w.filList->item(0)).center());
        choose(w, {"2026", "4", "31", "00", "00", "00"});
        QVERIFY(!w.cmdRedate->isEnabled());
        choose(w, {"2026", "4", "30", "00", "00", "00"});
        QVERIFY(w.cmdRedate->isEnabled());
    }

    void all_selects_every_entry()
    {
        frmDateTime &w = open(folder_->path());
        QTest::mouseClick(w.cmdAll, Qt::LeftButton);
        // Three, because the hidden file and the sub-folders are not entries of this list.
        QCOMPARE(w.filList->selectedItems().size(), 3);
        QVERIFY(w.cmdRedate->isEnabled());
    }

    void redates_two_selected_files()
    {
        frmDateTime &w = open(folder_->path());
        // b.txt lies between the two chosen files, which shows that the run follows the selection
        // and not a range of rows.
        select(w, {"a.txt", "c.txt"});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        QTest::mouseClick(w.cmdRedate, Qt::LeftButton);

        const std::time_t chosen = SecondsOf(ComposeDosDateTime(1996, 12, 5, 14, 30, 44));
        for (const char *name : {"a.txt", "c.txt"}) {
            const testfiles::Times times = testfiles::TimesOf(folder_->filePath(name));
            QCOMPARE(times.modification, chosen);
            QCOMPARE(times.access, chosen);
        }
        QCOMPARE(testfiles::TimesOf(folder_->filePath("b.txt")).modification, Before);
        QVERIFY(services_->messages.asked.isEmpty());
        // The list shows the new dates, and only the last file processed is selected.
        QCOMPARE(EntriesOf(w.filList), ExpectedEntries(folder_->path(), {"a.txt", "b.txt", "c.txt"}));
        const ListEntryFormat format = ListEntryFormatFor(QLocale::system());
        // Built from the chosen date itself and not from the file's time, so it would notice a
        // wrong conversion that ExpectedEntries, reading the same file, would repeat.
        const QString newEntry = FormatListEntry(format, QDateTime(QDate(1996, 12, 5), QTime(14, 30, 44)), "c.txt");
        QVERIFY2(EntriesOf(w.filList).contains(newEntry), qPrintable(newEntry));
        QCOMPARE(SelectedNamesOf(w.filList), QStringList{"c.txt"});
        QVERIFY(w.cmdRedate->isEnabled());
    }

    // A name that is not UTF-8 ("caf\xe9.txt", Latin-1) is listed with a
    // replacement character and re-dated by its own bytes.
    void a_name_that_is_not_utf8_is_listed_and_redated()
    {
        // The name is put together from raw bytes, since a QString could not carry the byte e9
        // through encoding unchanged. The hexadecimal escape ends at the dot, which is no
        // hexadecimal digit.
        const QByteArray native = QFile::encodeName(folder_->path()) + "/caf\xe9.txt";
        // The leading colons are needed here, as the class has an open of its own that would hide
        // the system call.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY2(fd >= 0, std::strerror(errno));
        ::close(fd);
        struct timespec before[2] = {{Before, 0}, {Before, 0}};
        QCOMPARE(utimensat(AT_FDCWD, native.constData(), before, 0), 0);

        frmDateTime &w = open(folder_->path());
        const QString shown = QStringLiteral("caf\uFFFD.txt");
        // The three ordinary fixture files and this one.
        QCOMPARE(w.filList->count(), 4);
        select(w, {shown});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        QTest::mouseClick(w.cmdRedate, Qt::LeftButton);
        QCOMPARE(services_->messages.texts(), QStringList{});
        // Read with the raw bytes again. The shown name, encoded as UTF-8, would hold the
        // replacement character and so name a different file.
        struct stat st {};
        QCOMPARE(stat(native.constData(), &st), 0);
        QCOMPARE(st.st_mtime, SecondsOf(ComposeDosDateTime(1996, 12, 5, 14, 30, 44)));
        QCOMPARE(SelectedNamesOf(w.filList), QStringList{shown});
    }

    void a_time_the_clocks_skip_is_moved_with_a_word()
    {
        // Set before the window opens and kept to the end of the test, because the skipped hour
        // exists only under a rule with daylight time.
        const testfiles::ZoneRule zone(testfiles::CentralEurope);
        frmDateTime &w = open(folder_->path());
        select(w, {"a.txt"});
        // 31 March 2024, 02:30: the clocks go from 02:00 straight to 03:00.
        choose(w, {"2024", "3", "31", "02", "30", "00"});
        QTest::mouseClick(w.cmdRedate, Qt::LeftButton);
        // The move is one hour forward: 02:30 in winter time is 01:30 UTC, and at that instant the
        // clocks already show 03:30.
        QCOMPARE(w.lblTotBytes[0]->text(),
                 QString("The chosen time does not exist here (the clocks go forward): the files get 03:30."));
        const std::time_t moved = SecondsOf(ComposeDosDateTime(2024, 3, 31, 3, 30, 0));
        QCOMPARE(testfiles::TimesOf(folder_->filePath("a.txt")).modification, moved);
        // A time that exists puts the usual hint back.
        choose(w, {"2024", "3", "31", "04", "30", "00"});
        QTest::mouseClick(w.cmdRedate, Qt::LeftButton);
        QCOMPARE(w.lblTotBytes[0]->text(), ReDateHint);
    }

    // All three files are selected and the first fails. After the answer No neither b.txt nor
    // c.txt may be touched or asked about, yet the list is read again and the file processed last
    // stays selected.
    void no_to_the_first_failure_leaves_the_rest()
    {
        frmDateTime &w = open(folder_->path());
        QCOMPARE(SelectedNamesOf(w.filList), QStringList());
        w.cmdAll->click();
        // a.txt is first in the list and in use; while its failure is shown a new file appears.
        const int holder = ::open(QFile::encodeName(folder_->filePath("a.txt")).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(flock(holder, LOCK_EX | LOCK_NB), 0);
        services_->messages.answers = {MessageAnswer::No};
        // Runs while the failure question is open, that is, after the list was filled and before
        // the run ends. new.txt can therefore be in the list only if it was filled again after the
        // answer.
        services_->messages.onAsk = [this](const platform::MessageRequest &) {
            testsupport::WriteFile(folder_->filePath("new.txt"), "data\n");
        };
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        w.cmdRedate->click();
        close(holder);

        QCOMPARE(services_->messages.texts(),
                 QStringList{"Cannot re-date file " + folder_->filePath("a.txt")
                             + "\r\nPermission to open file for re-date denied.\r\n\r\nContinue with the next file?"});
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QCOMPARE(testfiles::TimesOf(folder_->filePath(name)).modification, Before);
        // Refilled all the same.
        QCOMPARE(EntriesOf(w.filList), ExpectedEntries(folder_->path(), {"a.txt", "b.txt", "c.txt", "new.txt"}));
        // The last file processed is a.txt, although it failed; of the three selected before, it
        // alone stays selected.
        QCOMPARE(SelectedNamesOf(w.filList), QStringList{"a.txt"});
    }

    // Cancel ends the whole run, so b.txt is never asked about. No skips a.txt alone, and the Yes
    // that follows belongs to b.txt.
    void read_only_questions_data()
    {
        QTest::addColumn<QList<MessageAnswer>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("secondRedated");
        QTest::newRow("Cancel on the first ends the run") << QList<MessageAnswer>{MessageAnswer::Cancel} << 1 << false;
        QTest::newRow("No on the first still asks for the second")
            << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::Yes} << 2 << true;
    }
    void read_only_questions()
    {
        QFETCH(QList<MessageAnswer>, answers);
        QFETCH(int, questions);
        QFETCH(bool, secondRedated);
        for (const char *name : {"a.txt", "b.txt"})
            QVERIFY(QFile::setPermissions(folder_->filePath(name), QFile::ReadOwner | QFile::ReadGroup));
        frmDateTime &w = open(folder_->path());
        select(w, {"a.txt", "b.txt"});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        services_->messages.answers = answers;
        w.cmdRedate->click();
        QCOMPARE(services_->messages.asked.size(), questions);
        QCOMPARE(services_->messages.asked.front().text,
                 QStringLiteral("The file %1 is read-only.\r\n\r\nRe-date this read-only file?").arg(folder_->filePath("a.txt")));
        // In both rows a.txt is declined, so its time must stay the same.
        QCOMPARE(testfiles::TimesOf(folder_->filePath("a.txt")).modification, Before);
        const testfiles::Times second = testfiles::TimesOf(folder_->filePath("b.txt"));
        QCOMPARE(second.modification, secondRedated ? SecondsOf(ComposeDosDateTime(1996, 12, 5, 14, 30, 44)) : Before);
        // Both files end read-only, including b.txt when it was re-dated.
        QVERIFY(second.readOnly);
        QVERIFY(testfiles::TimesOf(folder_->filePath("a.txt")).readOnly);
    }

    // The name starts and ends with a blank and contains the separator between date and name.
    // Trimming the entry, or cutting it at the last separator, would give a path that does not
    // exist.
    void name_with_blanks_around_it()
    {
        QVERIFY(testsupport::WriteFile(folder_->filePath(" spaced - name "), "data\n"));
        QVERIFY(testfiles::SetTimes(folder_->filePath(" spaced - name "), Before));
        frmDateTime &w = open(folder_->path());
        select(w, {" spaced - name "});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        w.cmdRedate->click();
        QVERIFY(services_->messages.asked.isEmpty());
        QCOMPARE(testfiles::TimesOf(folder_->filePath(" spaced - name ")).modification,
                 SecondsOf(ComposeDosDateTime(1996, 12, 5, 14, 30, 44)));
        QCOMPARE(SelectedNamesOf(w.filList), QStringList{" spaced - name "});
    }

    // With the option off one click opens a folder. With it on a click merely highlights, and
    // Enter opens, so that moving through the list does not change folders.
    void click_opens_a_folder_unless_cursor_keys()
    {
        frmDateTime &w = open(folder_->path());
        QListWidgetItem *sub = folderItem(w, "sub");
        QVERIFY(sub);
        QTest::mouseClick(w.dirStart->viewport(), Qt::LeftButton, {}, w.dirStart->visualItemRect(sub).center());
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub"));

        w.CKeys->setChecked(true);
        QVERIFY(!w.cmdRedate->isDefault());
        // Looked up only now, since deeper appears in the list once sub has been opened.
        QListWidgetItem *deeper = folderItem(w, "deeper");
        QTest::mouseClick(w.dirStart->viewport(), Qt::LeftButton, {}, w.dirStart->visualItemRect(deeper).center());
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub"));  // only highlighted
        QCOMPARE(w.dirStart->currentItem(), deeper);
        w.dirStart->setFocus();
        QTest::keyClick(w.dirStart, Qt::Key_Return);
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub/deeper"));
    }

    // With the option on, no button becomes the default again when the focus passes over the buttons.
    void cursor_keys_keep_redate_from_being_default()
    {
        frmDateTime &w = open(folder_->path() + " /KEYS");
        // Focus can be given to a widget for certain only in an active window, and the loop below
        // waits for each change of focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        select(w, {"a.txt"});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        QVERIFY(w.cmdRedate->isEnabled());
        // The casts give the list one element type, without which the loop would not compile. The
        // file list comes last, so that the Enter below is pressed there, after both buttons have
        // had the focus.
        for (QWidget *focus : {static_cast<QWidget *>(w.cmdRedate), static_cast<QWidget *>(w.cmdAll),
                               static_cast<QWidget *>(w.filList)}) {
            focus->setFocus();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), focus, 2000);
        }
        QVERIFY(!w.cmdRedate->isDefault());
        QTest::keyClick(w.filList, Qt::Key_Return);
        // A file is selected and the date is valid, so Enter would have re-dated a.txt if Re-Date
        // had become the default button.
        QCOMPARE(testfiles::TimesOf(folder_->filePath("a.txt")).modification, Before);
    }

    // Enter and Space do different things in the folder list while cursor keys are off. The
    // unchanged path after Enter shows that the key went to the button and did not open the
    // highlighted folder as well.
    void space_opens_and_enter_presses_redate()
    {
        frmDateTime &w = open(folder_->path());
        select(w, {"b.txt"});
        choose(w, {"1996", "12", "5", "14", "30", "44"});
        w.dirStart->setFocus();
        w.dirStart->setCurrentItem(folderItem(w, "sub"));
        // Cursor keys off: Enter in the folder list presses the default button, Re-Date.
        QTest::keyClick(w.dirStart, Qt::Key_Return);
        QCOMPARE(w.dirStart->path(), folder_->path());
        QCOMPARE(testfiles::TimesOf(folder_->filePath("b.txt")).modification,
                 SecondsOf(ComposeDosDateTime(1996, 12, 5, 14, 30, 44)));
        // Space opens the highlighted folder.
        w.dirStart->setCurrentItem(folderItem(w, "sub"));
        QTest::keyClick(w.dirStart, Qt::Key_Space);
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub"));
    }

    // Leaves sub for another place and comes back. Landing in sub and not at the root shows that
    // the folder of each place is kept.
    void drive_list_remembers_each_drives_folder()
    {
        const QList<platform::Place> places = platform::ListPlaces();
        const platform::Place fixturePlace = platform::PlaceOf(folder_->path(), places);
        // A place other than the fixture's is needed to switch to; on a machine without one the
        // test is skipped.
        const auto other = std::find_if(places.begin(), places.end(),
                                        [&](const platform::Place &p) { return p.root != fixturePlace.root; });
        if (other == places.end())
            QSKIP("needs a second place (the home folder)");
        frmDateTime &w = open(folder_->filePath("sub"));
        QCOMPARE(w.drvStart->currentData().toString(), fixturePlace.root);
        // Entries are found by their data, the root path, and not by the text shown.
        w.drvStart->setCurrentIndex(w.drvStart->findData(other->root));
        QCOMPARE(w.dirStart->path(), other->root);
        w.drvStart->setCurrentIndex(w.drvStart->findData(fixturePlace.root));
        QCOMPARE(w.dirStart->path(), folder_->filePath("sub"));
    }

    // A drive that cannot be read sends the drive list back to the program's own drive.
    void unready_drive_returns_to_the_programs_drive()
    {
        QList<platform::Place> places = platform::ListPlaces();
        // This path is never created, so choosing its entry fails like a drive that is not there.
        const QString gone = folder_->filePath("unplugged");
        places.append({gone, gone + " (Stick)", "unplugged", true});
        // Made directly and not through open, which passes a command line but no list of places.
        window_ = std::make_unique<frmDateTime>(folder_->filePath("sub"), places);
        window_->show();
        QCoreApplication::processEvents();
        frmDateTime &w = *window_;
        const platform::Place own = platform::PlaceOf(QCoreApplication::applicationDirPath(), places);
        // If the program lies in the same place as the fixture, the remembered folder sub comes
        // back; otherwise that place has not been visited and its root opens.
        const QString ownFolder = own.root == platform::PlaceOf(folder_->path(), places).root ? folder_->filePath("sub") : own.root;

        w.drvStart->setCurrentIndex(w.drvStart->findData(gone));
        QCOMPARE(w.drvStart->currentData().toString(), own.root);
        QCOMPARE(w.dirStart->path(), ownFolder);
        // The return happens without a message, unlike an unreadable folder.
        QVERIFY(services_->messages.asked.isEmpty());
    }

    // Both check boxes must stay in step: a click in the help window changes the main window's
    // option and its default button at once, and a change made while help is closed is there when
    // it opens next.
    void help_window_mirrors_the_cursor_key_option()
    {
        frmDateTime &w = open(folder_->path());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.filList->setFocus();
        QTest::keyClick(w.filList, Qt::Key_F1);
        frmHelp *help = w.helpWindow;
        QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), 2000);
        QCOMPARE(help->windowTitle(), QStringLiteral("File Date/Time Help"));
        // Help must not block the main window, or the option could not be seen working while help
        // is open.
        QVERIFY(!help->isModal());
        QVERIFY(!help->chkCursorKeys->isChecked());
        QCOMPARE(help->chkCursorKeys->text(), QStringLiteral("Use the &Cursor Keys for Selecting in File and Folder lists."));
        help->chkCursorKeys->click();
        QVERIFY(w.CKeys->isChecked());
        QVERIFY(!w.cmdRedate->isDefault());
        help->chkCursorKeys->click();
        QVERIFY(!w.CKeys->isChecked());
        QVERIFY(w.cmdRedate->isDefault());
        QTest::mouseClick(help->cmdOK, Qt::LeftButton);
        // OK hides the window but must not delete it; the same pointer is used again below.
        QVERIFY(!help->isVisible());

        // Opened again, it shows the option as it now stands.
        w.CKeys->setChecked(true);
        QTest::keyClick(w.filList, Qt::Key_F1);
        QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), 2000);
        QVERIFY(help->chkCursorKeys->isChecked());
    }

    // The window is found by its title alone, so the text given here has to equal the window title
    // exactly. Minimized first, so that raising it also has to restore it.
    void running_copy_can_be_raised_by_its_title()
    {
        frmDateTime &w = open(folder_->path());
        w.showMinimized();
        QVERIFY(platform::RaiseRunningWindow(QStringLiteral("File Date/Time")));
        QVERIFY(!w.isMinimized());
    }

    void exit_and_escape_end_the_window_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Exit") << false;
        QTest::newRow("Escape") << true;
    }
    void exit_and_escape_end_the_window()
    {
        QFETCH(bool, escape);
        frmDateTime &w = open(folder_->path());
        QVERIFY(w.isVisible());
        // Escape is sent to the file list, where the focus may well be, and must still close the
        // window.
        if (escape)
            QTest::keyClick(w.filList, Qt::Key_Escape);
        else
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

private:
    // Makes and shows the window and lets its command line run. Call it after the files are in
    // place, since the lists are filled here. The window belongs to window_, so the reference is
    // good until cleanup or the next call.
    frmDateTime &open(const QString &commandLine)
    {
        window_ = std::make_unique<frmDateTime>(commandLine);
        window_->show();
        // The command line is handled right after the first showing.
        QCoreApplication::processEvents();
        return *window_;
    }

    // Takes exactly six texts in the order of cboDate: year, month, day, hours, minutes, seconds.
    // They must match the entries letter for letter, so April is "4" but four o'clock is "04", and
    // seconds must be even.
    static void choose(frmDateTime &w, const QStringList &texts)
    {
        for (int i = 0; i < 6; ++i) {
            const int index = w.cboDate[i]->findText(texts[i]);
            QVERIFY2(index >= 0, qPrintable(texts[i]));
            w.cboDate[i]->setCurrentIndex(index);
        }
    }

    // Replaces the selection with the entries of these names, as the list shows them. The closing
    // count catches a name that is not in the list, which would otherwise go unnoticed.
    static void select(frmDateTime &w, const QStringList &names)
    {
        w.filList->clearSelection();
        for (int row = 0; row < w.filList->count(); ++row) {
            QListWidgetItem *item = w.filList->item(row);
            if (names.contains(item->text().section(QStringLiteral(" - "), 1)))
                item->setSelected(true);
        }
        QCOMPARE(w.filList->selectedItems().size(), names.size());
    }

    // Gives a null pointer when the folder is not in the list. Fetch the item again after a folder
    // was opened, as the entries are then different ones.
    static QListWidgetItem *folderItem(frmDateTime &w, const QString &name)
    {
        const QList<QListWidgetItem *> found = w.dirStart->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    // Declared so that destruction, which runs in reverse, takes the window before the recorder
    // and the folder, the same order as in cleanup.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<platform::RecordedServices> services_;
    std::unique_ptr<frmDateTime> window_;
};

QTEST_MAIN(TestWindow)
#include "test_vnstampo_window.moc"
