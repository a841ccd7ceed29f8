#pragma once
// A Kestrow start for tests: its own program folder, recorded services, a
// fresh program-wide record, and the first run's modal About window answered
// with OK. Everything is undone when it goes.
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/startup/MainWindowLoad.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/startup/frmHelpUsing.h"
#include "platform/Recorders.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

struct StartedKestrow {
    QTemporaryDir dir;
    platform::RecordedServices services;
    int aboutShown = 0;  // how often the About window was answered
    QTimer aboutCloser;

    StartedKestrow()
    {
        kestrow::App() = kestrow::ProgramState{};
        aboutCloser.setInterval(10);
        aboutCloser.callOnTimeout([this] {
            if (auto *about = qobject_cast<kestrow::frmHelpUsing *>(QApplication::activeModalWidget())) {
                ++aboutShown;
                about->cmdExit->click();
            }
        });
        aboutCloser.start();
    }
    ~StartedKestrow()
    {
        aboutCloser.stop();
        kestrow::UnloadKestrowWindows();
    }

    QString programFolder() const { return dir.path() + "/"; }
    // Stands for /etc/kestrow/: a test never reads the machine's own.
    QString systemAccessFolder() const { return dir.path() + "/etc-kestrow/"; }
    void start(const QStringList &arguments = {})
    {
        kestrow::StartKestrow({programFolder(), arguments, systemAccessFolder()});
    }
};
