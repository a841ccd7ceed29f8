#pragma once
// The main window over its own file tree with the operation driver behind
// cmdDoZip, and independent readers for the archives it writes.
#include "MainWindowFixture.h"
#include "PythonZip.h"
#include "RunProcess.h"

#include "kestrow/operations/OperationDriver.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/app/OperationHooks.h"
#include "kestrow/operations/frmWarning.h"
#include "kestrow/startup/Closing.h"
#include "platform/StatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

class OperationFixture : public MainWindowFixture {
public:
    OperationFixture()
    {
        kestrow::OperationHandOver() = kestrow::OperationHooks();
        // The check before writing is tested where it is the subject
        // (test_preflight_window): elsewhere a file written a second after
        // its zip could count as newer than its entry and bring its window.
        kestrow::App().CheckBeforeWriting = 0;
        // The tests give a password through the Advanced window's label, as
        // the password window leaves it.
        kestrow::Hooks().ShowPasswordWindow = [] {};
    }
    ~OperationFixture() { kestrow::OperationHandOver() = kestrow::OperationHooks(); }

    kestrow::frmKestrow &openWithDriver(const QString &sourceFolder = "src")
    {
        kestrow::frmKestrow &w = open(sourceFolder);
        // A temporary folder of the test's own: the work-file clean-up must
        // never reach the machine's shared one.
        QDir().mkpath(tempFolder());
        kestrow::App().TempFolder = tempFolder();
        kestrow::InstallOperationHooks();
        kestrow::InstallClosingHooks();
        return w;
    }

    QString tempFolder() const { return root + "/temp/"; }
    QString target(const QString &name) const { return drive + "/target/" + name; }
    QString status2() const { return kestrow::MainWindow().DZStat2->statusText(); }

    // Answers the next modal warning window with OK or Cancel, and records
    // its caption, top line and folder line.
    struct WarningSeen {
        QString caption, label, folder;
        bool shown = false;
    };
    std::shared_ptr<WarningSeen> answerWarning(bool ok)
    {
        auto seen = std::make_shared<WarningSeen>();
        auto *timer = new QTimer(qApp);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            auto *warning = qobject_cast<kestrow::frmWarning *>(QApplication::activeModalWidget());
            if (!warning) {
                if (clock->elapsed() > 5000)
                    timer->deleteLater();
                return;
            }
            seen->shown = true;
            seen->caption = warning->windowTitle();
            seen->label = warning->WarnLabel->text();
            seen->folder = warning->WarnDir->text();
            QTest::mouseClick(ok ? warning->cmdDoMove : warning->cmdCancel, Qt::LeftButton);
            timer->deleteLater();
        });
        timer->start(10);
        return seen;
    }

    // Python's reading of an archive: "OK" or the first bad entry, then the
    // sorted entry names. Empty when Python is missing.
    static QStringList pythonRead(const QString &zipPath, const QString &password = QString())
    {
        if (!testsupport::HavePython())
            return {};
        const testsupport::PythonZipReading reading = testsupport::ReadWithPython(zipPath, password);
        if (!reading.ok)
            return {"FAILED " + reading.failure};
        return QStringList{reading.badEntry.isEmpty() ? QString("OK") : "BAD " + reading.badEntry} + reading.names;
    }

    // Info-ZIP's test of an archive: true when "unzip -t" reports no errors.
    static bool infoZipTests(const QString &zipPath, const QString &password = QString())
    {
        QStringList args{"-t"};
        if (!password.isEmpty())
            args << "-P" << password;
        args << zipPath;
        return testsupport::Run("unzip", args).exitCode == 0;
    }

    static bool haveTools()
    {
        return testsupport::HavePython() && !QStandardPaths::findExecutable("unzip").isEmpty();
    }

    // Writes a zip file with Python: entries name=content.
    static bool pythonWrite(const QString &zipPath, const QStringList &entries)
    {
        QList<std::tuple<QString, QByteArray, int>> rows;
        for (const QString &entry : entries)
            rows.append({entry.section(u'=', 0, 0), entry.section(u'=', 1).toUtf8(), 0});
        return testsupport::MakeArchive(zipPath, rows).isEmpty();
    }
};
