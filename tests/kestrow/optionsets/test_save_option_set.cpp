/*
 * Runs the started program against set files in a folder of the run's own and checks what a save
 * leaves on disk. A test may first write a set file, since the start loads it, then changes the
 * windows, and saves through SaveOptionSet or the exit button. The result is read back in two
 * ways: as raw lines, where order and number matter, and as an OptionTable, where only a key's
 * value does. The default set KESTROW.INI and named .SET files are covered separately because they
 * store different keys.
 */
#include "StartedKestrow.h"
#include "FixtureFiles.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/KeyTable.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/startup/MainWindowLoad.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Recorders.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <memory>

using namespace kestrow;
using platform::MoveWindowTwips, platform::WindowLeftTwips, platform::WindowTopTwips;

class TestSaveOptionSet : public QObject {
    Q_OBJECT

    std::unique_ptr<StartedKestrow> run_;

    QString folder(const QString &name) const
    {
        QDir().mkpath(run_->dir.filePath(name));
        return run_->dir.filePath(name);
    }
    // A failed QVERIFY in here leaves only this helper: the test is marked failed, but its body
    // runs on.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QVERIFY(testsupport::WriteFile(run_->dir.filePath(name), bytes));
    }
    // One closing line break is cut off first, so that the size of the list is the number of lines
    // in the file. A file that can't be opened gives an empty list.
    QStringList lines(const QString &name) const
    {
        QFile file(run_->dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith("\r\n"))
            text.chop(2);
        return text.split("\r\n");
    }
    // The result of ReadSetFile is dropped, so a failed read shows only through the options a test
    // then asks for.
    OptionTable read(const QString &name) const
    {
        OptionTable table;
        table.ReadSetFile(run_->dir.filePath(name), name);
        return table;
    }
    void start(const QStringList &arguments = {}) { run_->start(arguments); }

private slots:
    void init()
    {
        // Runs before each test and each data row, so no set file or list passes from one to the
        // next.
        run_ = std::make_unique<StartedKestrow>();
    }
    void cleanup()
    {
        run_.reset();
    }

    void default_set_keeps_unknown_keys_and_stored_positions_while_minimised()
    {
        const QString source = folder("src");
        write("KESTROW.INI", "KestrowVer=32.00\r\nFavourite=kept\r\nZipTop=1470\r\nZipLeft=999\r\nSourcePath="
                                 + source.toUtf8() + "\r\n");
        start();
        frmKestrow &main = MainWindow();
        main.FullPath->setChecked(true);
        AdvancedWindow().ListFile->setText("Weekly.LST");
        // Left 1500 and top 300 differ from the stored 999 and 1470, so a save that took the live
        // position would show in the lines compared below.
        MoveWindowTwips(&main, 1500, 300);
        main.showMinimized();
        SaveOptionSet();
        const QStringList saved = lines("KESTROW.INI");
        // The keys read from the file keep their lines and order, and Favourite, which the program
        // doesn't know, stays in second place.
        QCOMPARE(saved.mid(0, 5), (QStringList{"KestrowVer=32.00", "Favourite=kept", "ZipTop=1470", "ZipLeft=999",
                                               "SourcePath=" + source}));
        const OptionTable table = read("KESTROW.INI");
        QCOMPARE(table.GetOption("DirPathFull").value(), QString("1"));
        QCOMPARE(table.GetOption("SubDirFiles").value(), QString("1"));
        QCOMPARE(table.GetOption("ShowHintWindows").value(), QString("1"));
        QCOMPARE(table.GetOption("ListFileName").value(), QString("weekly.lst"));
        QVERIFY(!table.GetOption("SourceSpec").has_value());
        QVERIFY(!table.GetOption("TargetFile").has_value());
    }

    void default_set_in_normal_state_stores_its_positions()
    {
        start();
        frmKestrow &main = MainWindow();
        MoveWindowTwips(&main, 1500, 300);
        SaveOptionSet();
        const OptionTable table = read("KESTROW.INI");
        // Compared with where the window really is, not with 1500, as the window system may place
        // it elsewhere.
        QCOMPARE(table.GetOption("ZipLeft").value(), QString::number(qRound(WindowLeftTwips(&main))));
        QCOMPARE(table.GetOption("ZipTop").value(), QString::number(qRound(WindowTopTwips(&main))));
        QVERIFY(table.GetOption("AdvancedTop").has_value());
    }

    void missing_named_set_is_created_from_the_windows()
    {
        const QString source = folder("docs");
        QVERIFY(testsupport::WriteFile(run_->dir.filePath("docs/a.txt"), {}));
        start({"/S", "weekly"});
        frmKestrow &main = MainWindow();
        QVERIFY(main.SetSourceFolder(source));
        main.SourceSpec->setEditText("*.txt");
        main.ZipFile->setText("weekly");
        SaveOptionSet();
        const QStringList saved = lines("weekly.SET");
        QCOMPARE(saved.value(0), QString("KestrowVer=32.00"));
        QCOMPARE(saved.value(1), QString("SourceSpec=*.txt"));
        QCOMPARE(saved.value(2), QString("TargetFile=weekly"));
        QCOMPARE(saved.value(3), "SourcePath=" + source);
        // Every key the save step writes for a named set, and no other.
        const OptionTable table = read("weekly.SET");
        int expected = 0;
        for (const OptionKey &key : OptionKeys()) {
            // DefaultSetOnly keys must be absent here, so presence is checked in both directions.
            const bool written = (key.writers & WrittenBySave) && !(key.writers & DefaultSetOnly);
            QVERIFY2(table.GetOption(key.key).has_value() == written, key.key);
            expected += written ? 1 : 0;
        }
        // The loop looks up known keys only; the line count also rules out unknown or doubled
        // lines.
        QCOMPARE(saved.size(), expected);
        QVERIFY(!table.GetOption("ZipTop").has_value());
        QVERIFY(!table.GetOption("ShowHintWindows").has_value());
        QCOMPARE(table.GetOption("SaveSettings").value(), QString("1"));
    }

    void full_table_drops_new_keys_and_writes_what_fits()
    {
        QByteArray text = "KestrowVer=32.00\r\n";
        // Starting at 1 leaves a slot for the version line: with it, the file has exactly
        // SlotCount lines and no slot is free. Other60 is therefore at index 60.
        for (int i = 1; i < OptionTable::SlotCount; ++i)
            text += "Other" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        write("FULL.SET", text);
        start({"/S", "full"});
        SaveOptionSet();
        const QStringList saved = lines("FULL.SET");
        QCOMPARE(saved.size(), OptionTable::SlotCount);
        QCOMPARE(saved.value(60), QString("Other60=60"));
    }

    void exit_saves_and_tidies_the_lists_as_the_set_says_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("listKept");
        QTest::newRow("saved, list deleted") << QByteArray("SaveSettings=1\r\nSaveSelectedFiles=0\r\n") << true << false;
        QTest::newRow("frozen, list kept") << QByteArray("SaveSettings=0\r\nSaveSelectedFiles=1\r\n") << false << true;
    }
    void exit_saves_and_tidies_the_lists_as_the_set_says()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, saved);
        QFETCH(bool, listKept);
        write("KESTROW.INI", "KestrowVer=32.00\r\n" + options);
        write("~select.lst", "/home/ann/a.txt\r\n");
        write("~EXTRACT.LST", "a.txt\r\n");
        start();
        // MaxCompress is not in the file written above, so finding it after the exit proves that a
        // save took place.
        AdvancedWindow().MaxComp->setChecked(true);
        MainWindow().cmdExit->click();
        QVERIFY(App().Ending);
        QVERIFY(!QFile::exists(run_->dir.filePath("~EXTRACT.LST")));
        QCOMPARE(QFile::exists(run_->dir.filePath("~select.lst")), listKept);
        QCOMPARE(read("KESTROW.INI").GetOption("MaxCompress").has_value(), saved);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSaveOptionSet)
#include "test_save_option_set.moc"
