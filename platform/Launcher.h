#pragma once
// The launcher service: starting other programs and opening folders, or
// recording it in tests (platform_ui).
#include <QString>
#include <QStringList>

namespace platform {

// Starting other programs and opening folders in the desktop's file manager.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts a program detached; false when it could not be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments,
                              const QString &workingFolder = QString()) = 0;
    // Opens a folder in the file manager (the desktop's Explorer).
    virtual bool openFolder(const QString &folder) = 0;
    // Starts a program that hands something on (a mail helper) and waits up
    // to `waitMs` for its answer while window events keep running: its exit
    // status, -1 when it could not be started or crashed, and 0 when it is
    // still at work after the wait (the hand-off is under way).
    virtual int handOver(const QString &program, const QStringList &arguments, int waitMs) = 0;
};

Launcher &Programs();
void SetLauncher(Launcher *launcher);

class DesktopLauncher : public Launcher {
public:
    bool startProgram(const QString &program, const QStringList &arguments,
                      const QString &workingFolder) override;
    bool openFolder(const QString &folder) override;
    int handOver(const QString &program, const QStringList &arguments, int waitMs) override;
};

} // namespace platform
