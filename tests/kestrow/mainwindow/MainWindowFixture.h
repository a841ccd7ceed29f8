/*
 * Gives each test a main window that starts from known global state. Construction resets the
 * process-wide state and hooks and builds a temporary folder tree; open() then points the main
 * window at that tree, and destruction unloads the windows again. Since the windows, App() and
 * Hooks() are shared by the whole process, a test sets its flags and hooks after constructing the
 * fixture, and two fixtures must not overlap.
 */
#pragma once
// A main window over a small file tree of its own: a place "drv" (a drive)
// holding the folders src/ and target/, and a removable place "fd" (a floppy).
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Recorders.h"

#include "FixtureFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class MainWindowFixture {
public:
    MainWindowFixture()
    {
        // Windows left by an earlier test go first, while the state and hooks they were made with
        // are still in place.
        kestrow::UnloadKestrowWindows();
        kestrow::App() = kestrow::ProgramState();
        kestrow::Hooks() = kestrow::MainWindowHooks();
        root = dir.path();
        drive = root + "/drv";
        floppy = root + "/fd";
        QDir().mkpath(drive + "/src");
        QDir().mkpath(drive + "/target");
        QDir().mkpath(floppy);
        QDir().mkpath(root + "/prog");
        kestrow::App().ProgramFolder = root + "/prog/";
        kestrow::App().SetFolder = kestrow::App().ProgramFolder;
        kestrow::App().HelpFolder = root + "/prog/help/kestrow/";
        kestrow::App().RecomputePaths();
        places = {
            {"/", "/ (File System)", "system", false},
            {drive, drive + " (drv)", "drv", false},
            {floppy, floppy + " (fd)", "fd", true},
        };
    }

    ~MainWindowFixture()
    {
        // This body runs before the members are destroyed, so the windows are unloaded while the
        // temporary folder and the recorded services still exist.
        kestrow::UnloadKestrowWindows();
        kestrow::Hooks() = kestrow::MainWindowHooks();
    }

    void touch(const QString &relative, const QByteArray &data = "x")
    {
        // A failed write ends the whole program, because QVERIFY in a helper would return only
        // from the helper and let the test carry on.
        if (!testsupport::WriteFile(drive + "/" + relative, data))
            qFatal("cannot create %s", qPrintable(drive + "/" + relative));
    }

    // Opens the window as start-up leaves it: source drv/src, target drv/target.
    kestrow::frmKestrow &open(const QString &sourceFolder = "src")
    {
        kestrow::frmKestrow &w = kestrow::MainWindow();
        w.setWindowTitle("Kestrow Pro");
        w.SetPlaces(places);
        w.FillSourceSpecList();
        w.SourceDrive->setDrive(drive);
        // An empty name selects the root of drv itself.
        w.SourceDir->setPath(sourceFolder.isEmpty() ? drive : drive + "/" + sourceFolder);
        w.ZipDrive->setDrive(drive);
        w.ZipDir->setPath(drive + "/target");
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("main window not exposed");
        w.activateWindow();
        return w;
    }

    static QStringList items(const QListWidget *list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    static QListWidgetItem *item(const QListWidget *list, const QString &text)
    {
        // Null when no entry has this text, the first one when several do.
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    // Deletes the tree when destroyed. It is declared first, so it goes last, after the other
    // members.
    QTemporaryDir dir;
    platform::RecordedServices services;
    QString root, drive, floppy;
    QList<platform::Place> places;
};
