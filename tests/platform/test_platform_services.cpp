/*
 * Tests the message box, the launcher, the status bar and the help window with real widgets and a
 * real child process. ShowMessage blocks until its box is answered, so the message tests queue a
 * zero timer before the call; it fires in the box's own event loop, reads or presses what it needs
 * and so lets the call return. What the timer saw comes back through captured local variables. The
 * status bar test records paints through an event filter, and the help test finds its window among
 * the top-level widgets.
 */
#include "platform/HelpService.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "platform/StatusBar.h"
#include "FixtureFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>

using namespace platform;

namespace {
// Presses a button of the message box that will open next.
void PressLater(QMessageBox::StandardButton button)
{
    // A zero timer fires once an event loop runs, here that of the modal box. It therefore has to
    // be queued before the call that opens the box, which does not return until the box is closed.
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // If the box lacks the expected button it is rejected, so the test goes on to a wrong
        // answer instead of hanging in the modal loop.
        if (box && box->button(button))
            box->button(button)->click();
        else if (box)
            box->reject();
    });
}

void WritePage(const QString &path, const QString &title)
{
    // The one arg() call fills both %1 marks, title and body. The title is what the help test
    // later reads from the window.
    QVERIFY(testsupport::WriteFile(
        path, QStringLiteral("<html><head><title>%1</title></head><body><p>%1</p></body></html>").arg(title).toUtf8()));
}
} // namespace

class TestPlatformServices : public QObject {
    Q_OBJECT
private slots:
    void message_box_answers_data()
    {
        // The enums travel through the table as int and are cast back in the test, so a failed
        // comparison prints plain numbers.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(MessageButtons::OK) << int(QMessageBox::Ok) << int(MessageAnswer::OK);
        QTest::newRow("yes") << int(MessageButtons::YesNo) << int(QMessageBox::Yes) << int(MessageAnswer::Yes);
        QTest::newRow("no") << int(MessageButtons::YesNoCancel) << int(QMessageBox::No) << int(MessageAnswer::No);
        QTest::newRow("cancel") << int(MessageButtons::YesNoCancel) << int(QMessageBox::Cancel)
                                << int(MessageAnswer::Cancel);
        QTest::newRow("yes to all") << int(MessageButtons::YesAllNoCancel) << int(QMessageBox::YesToAll)
                                    << int(MessageAnswer::YesToAll);
        QTest::newRow("retry") << int(MessageButtons::RetryCancel) << int(QMessageBox::Retry)
                               << int(MessageAnswer::Retry);
    }
    void message_box_answers()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        PressLater(QMessageBox::StandardButton(press));
        const MessageAnswer got = ShowMessage(MessageIcon::Question, "Kestrow", "Go on?", MessageButtons(buttons));
        QCOMPARE(int(got), answer);
    }

    void message_box_shows_title_text_and_icon()
    {
        // The timer's lambda fills these by reference. That works because it runs while
        // ShowMessage is still on the stack, within the lifetime of these variables.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The click ends the modal loop and with it the box, so title, text and icon are
            // copied first.
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage(MessageIcon::Exclamation, "Kes Trow", "Parameter Error");
        QCOMPARE(title, QString("Kes Trow"));
        QCOMPARE(text, QString("Parameter Error"));
        // The Exclamation icon is shown as Qt's Warning icon.
        QCOMPARE(icon, QMessageBox::Warning);
    }

    // A path of 10,000 folders, or hundreds of lines: the box stays on the
    // screen with its OK button; the start and the end of the text stay.
    void message_box_stays_on_the_screen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // 10,000 times "/a" and "/file.txt" make 20,009 characters without a space, so wrapping at
        // words cannot narrow the line.
        const QString deep = QString("/a").repeated(10000) + "/file.txt";
        QTest::newRow("a deep path") << "Cannot create file\r\n" + deep + "\r\nend" << "Cannot create file" << "end";
        QStringList many;
        // Short lines, but 400 of them: this row strains the height of the box where the deep path
        // strains its width.
        for (int i = 1; i <= 400; ++i)
            many << QString("/data/file %1.txt: refused").arg(i);
        QTest::newRow("many lines") << "Disk full\r\n" + many.join("\r\n") << "Disk full"
                                    << "/data/file 400.txt: refused";
    }
    void message_box_stays_on_the_screen()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QRect box, screen, ok;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(b);
            // Taken with the window frame, since the title bar and borders have to fit on the
            // screen too.
            box = b->frameGeometry();
            screen = b->screen()->availableGeometry();
            QAbstractButton *button = b->button(QMessageBox::Ok);
            // Maps the button's corner into the box's own coordinates, as the button may sit
            // inside a nested widget. That is why it is compared below with a rectangle that
            // starts at 0, 0.
            ok = QRect(button->mapTo(b, QPoint(0, 0)), button->size());
            shown = b->text();
            button->click();
        });
        ShowMessage(MessageIcon::Exclamation, "Kestrow", text);
        QVERIFY2(box.width() <= screen.width() && box.height() <= screen.height(),
                 qPrintable(QString("%1 x %2 on %3 x %4").arg(box.width()).arg(box.height()).arg(screen.width()).arg(screen.height())));
        QVERIFY(QRect(QPoint(0, 0), box.size()).contains(ok));
        // The text was given with CR LF line ends and is expected with a plain line feed, after
        // the first line as well as before the last.
        QVERIFY(shown.startsWith(first + "\n"));
        QVERIFY(shown.endsWith("\n" + last));
        // Proof that the text was shortened: either an ellipsis character (U+2026) within a line
        // or a line of three dots in place of the lines left out.
        QVERIFY(shown.contains(QChar(0x2026)) || shown.contains("\n...\n"));
    }

    void launcher_starts_a_real_program_without_a_shell()
    {
        QTemporaryDir dir;
        // A shell would split this name at the semicolon and the spaces. The file with exactly
        // this name appears just when the argument reaches touch in one piece.
        const QString marker = dir.filePath("started; rm -rf x");
        QVERIFY(Programs().startProgram("/usr/bin/touch", {marker}));
        // The program runs beside the test, so its file may come some time after startProgram has
        // returned.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        // A program that cannot be started is reported through the return value.
        QVERIFY(!Programs().startProgram(dir.filePath("no-such-program"), {}));
    }

    void status_bar_paints_a_change_at_once_only_after_a_quiet_stretch()
    {
        platform::StatusBar bar;
        bar.resize(300, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QStringList painted;
        struct Filter : QObject {
            platform::StatusBar *bar;
            QStringList *painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Notes the text the bar holds at the moment of each paint. Returning false passes
                // the event on, so the bar still paints itself.
                if (event->type() == QEvent::Paint)
                    *painted << bar->statusText();
                return false;
            }
        } filter;
        filter.bar = &bar;
        filter.painted = &painted;
        bar.installEventFilter(&filter);

        // Paints once and then waits a little longer than QuietMs, so the bar is known to be in a
        // quiet stretch; the paints up to here are then forgotten.
        bar.repaintNow();
        QTest::qWait(platform::StatusBar::QuietMs + 20);
        painted.clear();
        // Quiet for longer than the interval: the new text is painted before the call returns.
        bar.setStatusText("Inflating a.txt");
        QElapsedTimer sincePaint;
        // Started before the paint, so the time it shows is never less than the time since that
        // paint.
        sincePaint.start();
        bar.PaintWhenDue();
        QCOMPARE(painted, QStringList{"Inflating a.txt"});
        // Right after a paint, the next texts wait for the one paint asked for.
        for (int i = 0; i < 1000; ++i) {
            bar.setStatusText(QString("Inflating %1.txt").arg(i));
            bar.PaintWhenDue();
        }
        // Checked just while the interval is still running. On a slow machine the 1000 rounds may
        // outlast QuietMs, and a second direct paint would then be right.
        if (sincePaint.elapsed() < platform::StatusBar::QuietMs)
            QCOMPARE(painted.size(), 1);
        // The loop above ran no event loop, so the paint that was asked for is still pending. It
        // comes while this line waits, and has to show the last text, 999, with those in between
        // skipped.
        QTRY_COMPARE_WITH_TIMEOUT(painted.last(), QString("Inflating 999.txt"), 5000);
        // One direct paint, the pending one, and one to spare for a loop that outlasted the
        // interval; far from one for each of the 1000 texts.
        QVERIFY2(painted.size() <= 3, qPrintable(painted.join('|')));
        // Nothing changed since: nothing to paint.
        const qsizetype paints = painted.size();
        QTest::qWait(platform::StatusBar::QuietMs + 20);
        // The quiet stretch is over, so time alone would allow a paint; it is the unchanged text
        // that prevents it.
        bar.PaintWhenDue();
        QCOMPARE(painted.size(), paints);
    }

    void status_bar_tool_tip_is_its_whole_text()
    {
        platform::StatusBar bar;
        // Far too narrow for the text below, so the tool tip has to come from the full text and
        // not from what fits in the bar.
        bar.resize(60, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QString text = "Inflating a rather long folder/name of an entry.txt";
        bar.setStatusText(text);
        // Sends the event that Qt makes when the mouse rests on a widget, which spares the test
        // moving the mouse and waiting for the delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), bar.mapToGlobal(QPoint(5, 5)));
        QVERIFY(QApplication::sendEvent(&bar, &help));
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), text, 5000);
        // The tip is a window of its own and would otherwise stay open into the next test.
        QToolTip::hideText();
    }

    void help_window_shows_topic_or_contents()
    {
        QTemporaryDir dir;
        WritePage(HelpContentsPath(dir.path()), "Kestrow Help Contents");
        WritePage(HelpTopicPath(dir.path(), 203), "Advanced Options");
        Help().showTopic(dir.path(), 203);
        auto *window = qobject_cast<QTextBrowser *>(
            [] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == "HelpWindow")
                        return w;
                // Both returns of the lambda must have the same type for it to be deduced, hence
                // the cast of nullptr. A null result passes through qobject_cast and stops the
                // test at the check below.
                return static_cast<QWidget *>(nullptr);
            }());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The window takes its title from the page's title element, which tells the test which
        // page is shown.
        QCOMPARE(window->windowTitle(), QString("Advanced Options"));
        // An unknown topic falls back to the contents page, in the same window.
        Help().showTopic(dir.path(), 999);
        QCOMPARE(window->windowTitle(), QString("Kestrow Help Contents"));
        // Esc closes it, as it closes a dialog.
        QPointer<QTextBrowser> shown(window);
        // Key events are meant for the active window, so the test waits for that before it presses
        // Esc.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing may delete the window or just hide it. The QPointer turns null in the first
        // case, so both count as closed and a deleted window is not touched.
        QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->isVisible(), 2000);
        if (shown)
            shown->close();
    }
};

QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
