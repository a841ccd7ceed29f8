/*
 * Checks that a running program can be found by its window title, raised, or handed a file path. A
 * test makes a WindowRaiseServer for a widget, which listens on a Unix socket in
 * RaiseSocketFolder(), and then asks through RaiseRunningWindow(), HandOverToRunningWindow() or
 * the bare socket; the raised signal, the handler's calls and the reply show what arrived. Asker
 * and server live in this one process and the folder is shared, so each test that starts a server
 * uses a title of its own. Socket files are named by the percent-encoded title and an @.
 */
#include "platform/WindowRaise.h"
#include "platform/LocalSocket.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <QFileInfo>

#include <QEventLoop>
#include <QTimer>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

        // The start of the title is enough for raising, and the count of 2 shows that the second
        // request reached the same window.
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
        // Its socket file went with it.
        const QStringList left = QDir(platform::RaiseSocketFolder()).entryList({"Short%20Lived@*"}, QDir::System);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // A hand-over whose handler asks the user (a nested event loop) is taken
    // once, even when the asker gives up and closes meanwhile.
    void a_hand_over_is_taken_once_while_its_handler_waits()
    {
        QWidget window;
        platform::WindowRaiseServer server(&window, "Nested Loop");
        QVERIFY(server.isListening());
        int calls = 0;
        // The handler stays in its own loop for 300 ms while the asker closes after 50, so the
        // disconnect is delivered inside the handler's call. The request must not be taken a
        // second time there.
        server.setHandOverHandler([&](const QString &) {
            ++calls;
            QEventLoop question;
            QTimer::singleShot(300, &question, &QEventLoop::quit);
            question.exec();
            return true;
        });
        const QStringList sockets = QDir(platform::RaiseSocketFolder()).entryList({"Nested%20Loop@*"}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QByteArray path = QFile::encodeName(platform::RaiseSocketFolder() + '/' + sockets.first());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // On a Unix stream socket connect() returns once the connection is queued, before the
        // server has accepted it; this thread can therefore write first and run events afterwards.
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const QByteArray request = "OPEN /some/file.zip\n";
        QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
        QTimer::singleShot(50, [fd] { ::close(fd); });
        QTest::qWait(600);
        QCOMPARE(calls, 1);
    }

    // What reaches the socket from outside: only the two requests are answered.
    void raw_requests_are_answered_or_closed()
    {
        QWidget window;
        platform::WindowRaiseServer server(&window, "Raw Requests");
        QVERIFY(server.isListening());
        QSignalSpy raised(&server, &platform::WindowRaiseServer::raised);
        // QDir::System is needed to list sockets, which are neither plain files nor folders. The
        // blank in the title is written %20 in the file name, and exactly one match means the path
        // below is this server's.
        const QStringList sockets = QDir(platform::RaiseSocketFolder()).entryList({"Raw%20Requests@*"}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QString path = platform::RaiseSocketFolder() + '/' + sockets.first();
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        QCOMPARE(platform::AskLocalSocket(path, "RAISE", 2000), QByteArray("OK\n"));
        QCOMPARE(raised.count(), 1);
        // An unknown word gets no reply at all, whereas a relative path comes in a known request
        // and is refused with BUSY.
        QCOMPARE(platform::AskLocalSocket(path, "HELLO\n", 2000), QByteArray());
        QCOMPARE(platform::AskLocalSocket(path, "OPEN relative/path\n", 2000), QByteArray("BUSY\n"));
        // A request that never ends is cut off, not read without bound.
        QElapsedTimer clock;
        clock.start();
        // With 6 + 71680 bytes and no line end the request never completes. The empty reply alone
        // could also mean that the asker's 5000 ms ran out, so the clock must show less than 4000:
        // the server hung up by itself.
        QCOMPARE(platform::AskLocalSocket(path, "OPEN /" + QByteArray(70 * 1024, 'x'), 5000), QByteArray());
        QVERIFY(clock.elapsed() < 4000);
        QCOMPARE(raised.count(), 1);
        // The server still answers afterwards.
        QVERIFY(platform::RaiseRunningWindow("Raw Requests", 2000));
        QCOMPARE(raised.count(), 2);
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
        // The second server takes the name over by itself some time after the first has gone, so
        // the check is repeated while events run.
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

    void sockets_are_kept_apart_by_display()
    {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        // With WAYLAND_DISPLAY out of the way the server's place is settled by DISPLAY alone, :71,
        // and it keeps that place when the variables change below.
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", ":71");
        QWidget window;
        platform::WindowRaiseServer server(&window, "Display Test");
        QVERIFY(server.isListening());
        // Accepts every path, so a failed hand-over below comes from the display and not from a
        // refusal.
        server.setHandOverHandler([](const QString &) { return true; });
        QVERIFY(platform::RaiseRunningWindow("Display Test", 1000));
        qputenv("DISPLAY", ":72");
        QVERIFY(!platform::RaiseRunningWindow("Display Test", 500));
        QVERIFY(!platform::RaiseRunningWindow("Display", 500));  // nor by a title prefix
        QCOMPARE(platform::HandOverToRunningWindow("Display Test", QDir::rootPath(), 500),
                 platform::HandOverResult::NoAnswer);
        // A copy on the other display claims the name there for itself.
        QWidget otherWindow;
        platform::WindowRaiseServer other(&otherWindow, "Display Test");
        QVERIFY(other.isListening());
        qunsetenv("DISPLAY");
        qputenv("WAYLAND_DISPLAY", "wayland-3");
        QVERIFY(!platform::RaiseRunningWindow("Display Test", 500));
        // Both variables are set now and the server on :71 is found again, so DISPLAY decides
        // where both are given.
        qputenv("DISPLAY", ":71");
        QCOMPARE(platform::HandOverToRunningWindow("Display Test", QDir::rootPath(), 1000),
                 platform::HandOverResult::Taken);
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing, so isNull() tells whether to unset or to restore.
        display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
        wayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland);
    }

    void socket_folder_without_a_runtime_folder_is_the_users_own()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = platform::RaiseSocketFolder();
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY(!folder.isEmpty());
        QVERIFY(!folder.startsWith(QDir::tempPath() + "/kestrow-suite"));  // never straight in the shared /tmp
        const QFileInfo info(folder);
        // isDir() follows a link, so a link to a folder would pass it; the second test rules that
        // out.
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.ownerId(), uint(getuid()));
        // Qt reports the owner's rights and the current user's separately, so both sets are masked
        // out; what remains would be a right of the group or of others.
        QCOMPARE(info.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        // Whoever owns the parent could rename or replace the folder, so it has to be the user's
        // as well.
        const QFileInfo parent(info.path());
        QCOMPARE(parent.ownerId(), uint(getuid()));
    }

    void hands_a_path_over_whole_data()
    {
        // Each name holds something a line of encoded text can spoil: blanks, letters beyond
        // ASCII, a percent sign or plus that decoding could alter, and a line end, which would
        // otherwise finish the request early.
        QTest::addColumn<QString>("path");
        QTest::newRow("blanks") << "/home/ann/Mail Box/letters 2026.zip";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("/home/ann/Bücher/Ωmega.zip");
        QTest::newRow("percent and plus") << "/tmp/100% done+1.zip";
        QTest::newRow("a line end inside the name") << "/tmp/two\nlines.zip";
    }
    void hands_a_path_over_whole()
    {
        QFETCH(QString, path);
        QWidget window;
        window.showMinimized();
        platform::WindowRaiseServer server(&window, "Hand Over Window");
        QStringList handed;
        server.setHandOverHandler([&](const QString &p) { handed.append(p); return true; });
        QSignalSpy raised(&server, &platform::WindowRaiseServer::raised);
        QCOMPARE(platform::HandOverToRunningWindow("Hand Over Window", path), platform::HandOverResult::Taken);
        QCOMPARE(handed, QStringList{path});
        QCOMPARE(raised.count(), 1);
        QVERIFY(!window.isMinimized());
    }

    void hand_over_refused_or_unanswered()
    {
        QWidget window;
        platform::WindowRaiseServer server(&window, "Refusing Window");
        QSignalSpy raised(&server, &platform::WindowRaiseServer::raised);
        // No handler: every hand-over is refused, and the window stays put.
        QCOMPARE(platform::HandOverToRunningWindow("Refusing Window", "/tmp/a.zip"), platform::HandOverResult::Refused);
        // A handler that returns false gives the same Refused as having none, and neither case
        // raises the window.
        server.setHandOverHandler([](const QString &) { return false; });
        QCOMPARE(platform::HandOverToRunningWindow("Refusing Window", "/tmp/a.zip"), platform::HandOverResult::Refused);
        QCOMPARE(raised.count(), 0);
        // A relative name reaches the window as a whole path.
        QString seen;
        server.setHandOverHandler([&](const QString &p) { seen = p; return true; });
        QCOMPARE(platform::HandOverToRunningWindow("Refusing Window", "a.zip"), platform::HandOverResult::Taken);
        QCOMPARE(seen, QDir::current().absoluteFilePath("a.zip"));
        // Only the exact title takes a file; nobody by that name answers.
        QCOMPARE(platform::HandOverToRunningWindow("Refusing", "/tmp/a.zip", 300), platform::HandOverResult::NoAnswer);
        // Without a path the result is NoAnswer even though the window's server is running.
        QCOMPARE(platform::HandOverToRunningWindow("Refusing Window", QString(), 300), platform::HandOverResult::NoAnswer);
        // Raising by title still works beside hand-overs.
        QVERIFY(platform::RaiseRunningWindow("Refusing Window"));
    }
};

QTEST_MAIN(TestWindowRaise)
#include "test_window_raise.moc"
