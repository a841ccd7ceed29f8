#include "platform/WindowRaise.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestWindowRaise : public QObject {
    Q_OBJECT
private slots:
    void raises_window_by_title_or_title_prefix()
    {
        QWidget window;
        window.setWindowTitle("Tallivor File Summarizer");
        window.showMinimized();
        platform::WindowRaiseServer server(&window, window.windowTitle());
        QVERIFY(server.isListening());
        QSignalSpy raised(&server, &platform::WindowRaiseServer::raised);

        QVERIFY(platform::RaiseRunningWindow("Tallivor File Summarizer"));
        QCOMPARE(raised.count(), 1);
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());

        QVERIFY(platform::RaiseRunningWindow("Tallivor"));
        QCOMPARE(raised.count(), 2);
    }

    void no_running_program_gives_false()
    {
        QVERIFY(!platform::RaiseRunningWindow("File Date/Time", 300));
        QVERIFY(!platform::RaiseRunningWindow(QString(), 300));
    }

    void closed_server_no_longer_answers()
    {
        QWidget window;
        {
            platform::WindowRaiseServer server(&window, "Short Lived");
            QVERIFY(server.isListening());
        }
        QVERIFY(!platform::RaiseRunningWindow("Short Lived", 300));
    }

    void socket_folder_is_private()
    {
        const QFileInfo folder(platform::RaiseSocketFolder());
        QVERIFY(folder.isDir());
        QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
    }
};

QTEST_MAIN(TestWindowRaise)
#include "test_window_raise.moc"
