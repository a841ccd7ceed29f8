// The shared drive list, folder list and twips helpers, each on its own.
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Twips.h"
#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <unistd.h>

using platform::DriveList;
using platform::FolderList;
using platform::Place;

namespace {

// Records the keys that a child passed on to its window.
class KeyWindow : public QWidget {
public:
    QList<int> keys;

protected:
    // Qt offers a key to the parent when the focused child ignores the event, so a key recorded
    // here is one that the list left alone.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Gives the texts in row order, so comparing the result with a list checks the order and the
// number of rows as well as the names.
QStringList Texts(const QListWidget &list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// As a mouse gives it: press, release, press, double click, release.
void DoubleClick(QWidget *viewport, const QPoint &at)
{
    // The point stays fixed while the rows may change: if the first click refills the list, the
    // second press and the double click hit whatever row is there by then.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

QListWidgetItem *Entry(const QListWidget &list, const QString &text)
{
    // The match is on the whole text and heeds case; with no such row the caller gets null and has
    // to check it.
    const QList<QListWidgetItem *> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

// Tests the widgets against a small folder tree on disk. Qt Test calls init() before each test
// function, and again for each data row, so a test may delete folders or change permissions
// without disturbing the next one.
class TestPlatformLists : public QObject {
    Q_OBJECT

private:
    // Owns the tree on disk. Giving it a new directory in init() deletes the previous one, so
    // drive_ and places_, which hold paths below it, are set again at the same time.
    std::unique_ptr<QTemporaryDir> dir_;
    QString drive_;  // a place of the fixture's own
    // The file system's root, then drive_, then a removable stick. The tests use these indexes, so
    // the order matters.
    QList<Place> places_;

    // Missing parents are made too, so "src/inner/deep" gives three levels. A failed QVERIFY marks
    // the test as failed but leaves just this helper, not its caller.
    void mkdir(const QString &relative) { QVERIFY(QDir().mkpath(drive_ + "/" + relative)); }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        drive_ = dir_->path() + "/drv";
        // The names are chosen for the checks: "alpha" and "Beta" sort differently once case
        // counts, "inner" and "Beta" have a folder to open into, and ".hidden" and "a file.txt"
        // must not be listed.
        mkdir("src/inner/deep");
        mkdir("src/Beta/one");
        mkdir("src/alpha");
        mkdir("src/.hidden");
        mkdir("src/gamma");
        QVERIFY(testsupport::WriteFile(drive_ + "/src/a file.txt", {}));
        // drive_ also lies below "/", so paths in it fit two places and the longer root has to be
        // picked. The stick's folder is not created; the drive list tests use it as a path alone.
        places_ = {{QStringLiteral("/"), QStringLiteral("/ (File System)"), QStringLiteral("root"), false},
                   {drive_, drive_ + " (drv)", QStringLiteral("drv"), false},
                   {dir_->path() + "/stick", dir_->path() + "/stick (Stick)", QStringLiteral("stick"), true}};
    }

    // The chain from the place's root down, then the sub-folders in name order
    // without regard to case; hidden folders and files stay out.
    void folder_list_shows_the_chain_and_the_sub_folders()
    {
        FolderList list;
        list.setPlaces(places_);
        QVERIFY(list.setPath(drive_ + "/src/"));
        // The slash at the end of the given path is dropped, so equal folders compare as equal
        // strings.
        QCOMPARE(list.path(), drive_ + "/src");
        QCOMPARE(Texts(list), QStringList({drive_, "src", "alpha", "Beta", "gamma", "inner"}));
        QCOMPARE(list.currentItem()->text(), QString("src"));
        QCOMPARE(list.subFolderCount(), 4);
        // The index counts sub-folders and not rows. Rows 0 and 1 are the chain (drive_, "src"),
        // so sub-folder 1, "Beta", stands in row 3. An index outside 0 to 3 gives an empty string.
        QCOMPARE(list.subFolderPath(1), drive_ + "/src/Beta");
        QCOMPARE(list.subFolderPath(4), QString());
        QCOMPARE(list.subFolderPath(-1), QString());

        // Given the file system's root alone, the chain starts there.
        list.setPlaces({places_.front()});
        list.refresh();
        // With "/" as the one place, the chain has a row for each part of the path: a drive at
        // /tmp/x/drv gives "/", "tmp", "x", "drv", "src". The leading slash would make an empty
        // first part, so empty parts are skipped and "/" is put in front by hand.
        QStringList chain = QDir::cleanPath(drive_).split(u'/', Qt::SkipEmptyParts);
        chain.prepend("/");
        chain << "src";
        // Compares the chain alone; the sub-folders that follow it were checked above.
        QCOMPARE(Texts(list).mid(0, chain.size()), chain);
    }

    // The current folder is read when the list is first shown or asked, and
    // a folder given at once is the only one read.
    void folder_list_starts_at_the_current_folder()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(drive_ + "/src"));
        FolderList asked;
        FolderList shown;
        FolderList given;
        // The working directory belongs to the whole process, so it is put back. Doing this before
        // the first question to a list also shows that the folder was noted when the list was
        // made, and not looked up when it is read.
        QVERIFY(QDir::setCurrent(before));
        // This list is never shown and gets no places; asking it has to be enough to make it read
        // the folder.
        QCOMPARE(asked.path(), drive_ + "/src");
        QCOMPARE(asked.subFolderCount(), 4);
        QCOMPARE(asked.subFolderPath(0), drive_ + "/src/alpha");
        shown.setPlaces(places_);
        shown.show();
        QCOMPARE(Texts(shown), QStringList({drive_, "src", "alpha", "Beta", "gamma", "inner"}));
        QCOMPARE(shown.currentItem()->text(), QString("src"));
        // Given the folder it was made in: still listed.
        given.setPlaces(places_);
        // The path equals the one noted at construction. If setPath took that for "no change" and
        // returned early, the list would stay empty.
        QVERIFY(given.setPath(drive_ + "/src"));
        QCOMPARE(Texts(given), QStringList({drive_, "src", "alpha", "Beta", "gamma", "inner"}));
    }

    void folder_list_refuses_what_it_cannot_open_data()
    {
        QTest::addColumn<QString>("target");  // below the drive
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "src/nosuch";
        QTest::newRow("a file") << "src/a file.txt";
        QTest::newRow("unreadable") << "src/locked";
    }
    void folder_list_refuses_what_it_cannot_open()
    {
        QFETCH(QString, target);
        if (target == "src/locked") {
            // Permission bits do not stop the superuser from reading a folder, so this row could
            // not fail as it should.
            if (geteuid() == 0)
                QSKIP("the superuser reads every folder");
            mkdir(target);
            // Without the read and execute bits the owner can neither list the folder nor enter
            // it.
            QVERIFY(QFile::setPermissions(drive_ + "/" + target, QFileDevice::WriteOwner));
        }
        FolderList list;
        list.setPlaces(places_);
        QVERIFY(list.setPath(drive_ + "/src"));
        const QStringList before = Texts(list);
        // Watches from after the first successful setPath, so a count of 0 means that the refused
        // call sent no signal.
        QSignalSpy changed(&list, &FolderList::pathChanged);
        // The empty row passes an empty path rather than the drive's own folder, which could be
        // opened.
        QVERIFY(!list.setPath(target.isEmpty() ? QString() : drive_ + "/" + target));
        QCOMPARE(list.path(), drive_ + "/src");
        QCOMPARE(Texts(list), before);
        QCOMPARE(changed.size(), 0);
        // Makes the folder accessible again before the temporary tree is deleted. In the other
        // rows there is no such folder, and the failed call does not matter.
        QFile::setPermissions(drive_ + "/src/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void folder_list_signals_each_change_once()
    {
        FolderList list;
        list.setPlaces(places_);
        QSignalSpy changed(&list, &FolderList::pathChanged);
        QVERIFY(list.setPath(drive_ + "/src"));
        // "/src/." names the folder that is already open: the call succeeds, but the path compares
        // equal and no second signal follows.
        QVERIFY(list.setPath(drive_ + "/src/."));  // the same folder
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().front().toString(), drive_ + "/src");
    }

    // A folder that has gone gives way to the nearest one above; new folders show.
    void folder_list_refresh_reads_the_disk_again()
    {
        FolderList list;
        list.setPlaces(places_);
        QVERIFY(list.setPath(drive_ + "/src/inner/deep"));
        // Takes away both "deep" and its parent "inner", so the list has to climb two levels to
        // reach "src". That still counts as one change of path.
        QVERIFY(QDir(drive_ + "/src/inner").removeRecursively());
        mkdir("src/delta");
        QSignalSpy changed(&list, &FolderList::pathChanged);
        list.refresh();
        QCOMPARE(list.path(), drive_ + "/src");
        QCOMPARE(changed.size(), 1);
        // The new "delta" is sorted in between "Beta" and "gamma" rather than added at the end,
        // and "inner" is gone.
        QCOMPARE(Texts(list), QStringList({drive_, "src", "alpha", "Beta", "delta", "gamma"}));
    }

    // The opening rules: clicks, double clicks, Enter and Space by the settings.
    void folder_list_opening_rules_data()
    {
        QTest::addColumn<bool>("clickOpens");
        QTest::addColumn<bool>("enterOpens");
        QTest::addColumn<bool>("spaceOpens");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("keyPassedOn");  // the window sees the key
        // Kestrow's and the others' rule without the cursor-key option ...
        QTest::newRow("click opens") << true << false << false << "click" << true << false;
        QTest::newRow("Enter goes to the window") << true << false << false << "enter" << false << true;
        QTest::newRow("Space only highlights") << true << false << false << "space" << false << false;
        // ... and with it.
        QTest::newRow("click highlights") << false << true << false << "click" << false << false;
        QTest::newRow("double click opens") << false << true << false << "double" << true << false;
        QTest::newRow("Enter opens") << false << true << false << "enter" << true << false;
        // Space opens where the owner asks for it, in both modes.
        QTest::newRow("Space opens, click mode") << true << false << true << "space" << true << false;
        QTest::newRow("Space opens, key mode") << false << true << true << "space" << true << false;
    }
    void folder_list_opening_rules()
    {
        QFETCH(bool, clickOpens);
        QFETCH(bool, enterOpens);
        QFETCH(bool, spaceOpens);
        QFETCH(QString, action);
        QFETCH(bool, opens);
        QFETCH(bool, keyPassedOn);
        KeyWindow window;
        // The list is a child of the window, so the window deletes it, and keys that the list
        // ignores travel up to KeyWindow.
        auto *list = new FolderList(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        list->setPlaces(places_);
        list->setClickOpens(clickOpens);
        list->setEnterOpens(enterOpens);
        // The three settings are independent of one another; the data rows combine them as the
        // programs do.
        list->setSpaceOpens(spaceOpens);
        QVERIFY(list->setPath(drive_ + "/src"));
        window.resize(300, 400);
        window.show();
        // Waits until the window is on the screen, so that the layout has given the list its size
        // and the row's rectangle is valid.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QListWidgetItem *inner = Entry(*list, "inner");
        QVERIFY(inner);
        // visualItemRect gives viewport coordinates, so the mouse events below go to the viewport
        // and not to the list itself.
        const QPoint at = list->visualItemRect(inner).center();
        if (action == "click" || action == "double") {
            if (action == "click")
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            else
                DoubleClick(list->viewport(), at);
        } else {
            list->setFocus();
            // Making the row current highlights it without opening it, so what happens next is the
            // work of the key alone.
            list->setCurrentItem(inner);
            QTest::keyClick(list, action == "enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        QCOMPARE(list->path(), drive_ + (opens ? "/src/inner" : "/src"));
        // The pointer is compared just where the folder stayed the same. Opening a folder refills
        // the list, and the old item may no longer exist.
        if (!opens)
            QCOMPARE(list->currentItem(), inner);  // highlighted, not opened
        QCOMPARE(window.keys.contains(Qt::Key_Return), keyPassedOn);
        // Holds in each row of the data: Space either opens the folder or highlights the entry,
        // and the list keeps the key in both cases.
        QVERIFY(!window.keys.contains(Qt::Key_Space));
    }

    // When a click opens, the second click of a double click lands on the
    // entry that has moved under the mouse; it must not open that one too.
    void folder_list_double_click_opens_one_folder()
    {
        FolderList list;
        list.setPlaces(places_);
        QVERIFY(list.setPath(drive_ + "/src"));
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Beta's row then holds its sub-folder "one".
        const QPoint at = list.visualItemRect(Entry(list, "Beta")).center();
        // "Beta" is row 3 of drive_, "src", "alpha", "Beta". The first click opens it and the rows
        // become drive_, "src", "Beta", "one", so the second click falls on "one", again row 3.
        DoubleClick(list.viewport(), at);
        QCOMPARE(list.path(), drive_ + "/src/Beta");
        // Proves that the trap was there: an openable folder did lie under the mouse for the
        // second click.
        QCOMPARE(list.itemAt(at)->text(), QString("one"));
    }

    void drive_list_follows_paths_by_their_place()
    {
        DriveList drives;
        drives.setPlaces(places_);
        QCOMPARE(drives.count(), 3);
        QCOMPARE(drives.itemText(1), drive_ + " (drv)");
        QSignalSpy changed(&drives, &DriveList::driveChanged);
        // A path below a place is accepted, and drive() then gives the root of that place and not
        // the path.
        drives.setDrive(drive_ + "/src/inner");
        QCOMPARE(drives.drive(), drive_);
        QCOMPARE(drives.place().shortName, QString("drv"));
        drives.setDrive(drive_ + "/src");  // the same place: no change
        QCOMPARE(changed.size(), 1);
        drives.setDrive(dir_->path() + "/stick/x");
        QVERIFY(drives.place().removable);
        QCOMPARE(changed.size(), 2);

        // A new list of places keeps the current place and is no change.
        drives.setPlaces({places_[2], places_[0]});
        // The stick moved from index 2 to index 0, so the current place is kept by its root and
        // not by its position.
        QCOMPARE(drives.drive(), places_[2].root);
        drives.setPlaces({places_[0], places_[1]});
        // The stick is not in this list, so the drive falls back to "/" at index 0, still without
        // a signal, because the program and not the user made the change.
        QCOMPARE(drives.currentIndex(), 0);
        QCOMPARE(changed.size(), 2);

        // The user's choice is a change.
        drives.setCurrentIndex(1);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(drives.drive(), drive_);
    }

    // An entry added by hand stands for a place of its own.
    void drive_list_entry_added_by_hand()
    {
        DriveList drives;
        drives.setPlaces(places_);
        // The text becomes the label of the place and the item's data its root. The entry is not
        // among places_, so drive() and place() have to be answered from the entry itself.
        drives.addItem(QStringLiteral("/media/gone (gone)"), dir_->path() + "/gone");
        drives.setCurrentIndex(drives.count() - 1);
        QCOMPARE(drives.drive(), dir_->path() + "/gone");
        QCOMPARE(drives.place().label, QString("/media/gone (gone)"));
        drives.setDrive(drive_);
        // The added entry leaves the indexes of the given places as they were: drive_ is still at
        // 1.
        QCOMPARE(drives.currentIndex(), 1);
    }

    // A deep home folder must not widen the windows that show the list.
    void drive_list_width_does_not_follow_a_long_place()
    {
        DriveList drives;
        const QString deep = "/home/" + QString(40, 'a') + "/" + QString(40, 'b') + "/" + QString(40, 'c');
        drives.setPlaces({{"/", "/ (File System)", "system", false}, {deep, deep + " (home)", "home", false}});
        // A combo box by default takes its width hint from its widest entry, here a path of 128
        // characters. Half the width of that path is the limit for both hints, since a layout does
        // not go below the minimum hint.
        QVERIFY(drives.sizeHint().width() < drives.fontMetrics().horizontalAdvance(deep) / 2);
        QVERIFY(drives.minimumSizeHint().width() < drives.fontMetrics().horizontalAdvance(deep) / 2);
    }

    void drive_list_starts_at_the_current_folders_place()
    {
        DriveList drives;
        // No places were set, so the widget has to find them and its starting path by itself.
        QCOMPARE(drives.drive(), platform::PlaceOf(QDir::currentPath()).root);
    }

    void twips_convert_at_the_screens_dpi_data()
    {
        QTest::addColumn<double>("twips");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("one pixel at 96 dpi") << 15.0;
        QTest::newRow("half way") << 7.5;
        QTest::newRow("window width") << 6915.0;
    }
    void twips_convert_at_the_screens_dpi()
    {
        QFETCH(double, twips);
        QWidget widget;
        const QScreen *screen = platform::ScreenOf(&widget);
        QVERIFY(screen);
        const double dpiX = screen->logicalDotsPerInchX();
        const double dpiY = screen->logicalDotsPerInchY();
        // 1440 twips make an inch. At 96 dpi 6915 twips are 6915 * 96 / 1440 = 461 pixels, and 7.5
        // twips are half a pixel, which lround takes away from zero to 1.
        QCOMPARE(platform::TwipsToPixelsX(twips, &widget), int(std::lround(twips * dpiX / 1440)));
        QCOMPARE(platform::TwipsToPixelsY(twips, &widget), int(std::lround(twips * dpiY / 1440)));
        const int pixels = platform::TwipsToPixelsX(twips, &widget);
        // The way back is not rounded and starts from whole pixels. At 96 dpi 7.5 twips become 1
        // pixel and then 15 twips, so a round trip need not return the value it began with.
        QCOMPARE(platform::PixelsToTwipsX(pixels, &widget), pixels * 1440 / dpiX);
        QCOMPARE(platform::TwipsToPixels(twips, 2 * twips, &widget),
                 QSize(pixels, platform::TwipsToPixelsY(2 * twips, &widget)));
        QCOMPARE(platform::ScreenWidthTwips(&widget), platform::PixelsToTwipsX(screen->availableGeometry().width(), &widget));
    }

    // A fixed size in twips, or what the controls need where they need more.
    void fix_size_in_twips_grows_for_the_controls()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("A button"));
        button->setMinimumSize(200, 30);
        layout->addWidget(button);
        // At 96 dpi this asks for 100 by 400 pixels. The button needs a width of 200, so the width
        // has to grow while the height stays as asked for.
        platform::FixSizeInTwips(&window, 1500, 6000);
        const QSize twips = platform::TwipsToPixels(1500, 6000, &window);
        QCOMPARE(window.height(), twips.height());
        QVERIFY(window.width() > twips.width());
        QCOMPARE(window.width(), window.minimumSizeHint().expandedTo(window.sizeHint()).width());
        // Equal minimum and maximum sizes are what makes a window fixed in Qt.
        QCOMPARE(window.minimumSize(), window.maximumSize());
    }

    void place_on_screen_divides_the_free_space_data()
    {
        QTest::addColumn<int>("leftDivisor");
        QTest::addColumn<int>("topDivisor");
        QTest::newRow("centred, a third down") << 2 << 3;
        QTest::newRow("help window") << 5 << 4;
    }
    void place_on_screen_divides_the_free_space()
    {
        QFETCH(int, leftDivisor);
        QFETCH(int, topDivisor);
        QWidget window;
        window.setFixedSize(320, 200);
        platform::PlaceOnScreen(&window, leftDivisor, topDivisor);
        const QRect free = platform::ScreenOf(&window)->availableGeometry();
        const QSize size = window.frameGeometry().size().expandedTo(window.size());
        // The divisor shares out the space left over beside the window, not the screen. With 1920
        // by 1080 free and a window of 320 by 200, divisors 2 and 3 give (1920 - 320) / 2 = 800
        // and (1080 - 200) / 3 = 293, added to the corner of the free area.
        QCOMPARE(window.pos(), QPoint(free.left() + (free.width() - size.width()) / leftDivisor,
                                      free.top() + (free.height() - size.height()) / topDivisor));
    }
};

QTEST_MAIN(TestPlatformLists)
#include "test_platform_lists.moc"
