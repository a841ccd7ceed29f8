#include "platform/WindowRaise.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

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

    void a_second_copy_answers_once_the_first_has_ended()
    {
        QWidget firstWindow, secondWindow;
        auto first = std::make_unique<platform::WindowRaiseServer>(&firstWindow, "Two Copies");
        platform::WindowRaiseServer second(&secondWindow, "Two Copies");
        QVERIFY(first->isListening());
        QVERIFY(!second.isListening());
        QSignalSpy firstRaised(first.get(), &platform::WindowRaiseServer::raised);
        QSignalSpy secondRaised(&second, &platform::WindowRaiseServer::raised);
        QVERIFY(platform::RaiseRunningWindow("Two Copies", 1000));
        QCOMPARE(firstRaised.count(), 1);
        QCOMPARE(secondRaised.count(), 0);

        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(second.isListening(), 5000);
        QVERIFY(platform::RaiseRunningWindow("Two Copies", 1000));
        QCOMPARE(secondRaised.count(), 1);
        QVERIFY(secondWindow.isVisible());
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
