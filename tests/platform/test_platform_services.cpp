#include "platform/HelpService.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "FixtureFiles.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace platform;

namespace {
// Presses a button of the message box that will open next.
void PressLater(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->button(button))
            box->button(button)->click();
        else if (box)
            box->reject();
    });
}

void WritePage(const QString &path, const QString &title)
{
    QVERIFY(testsupport::WriteFile(
        path, QStringLiteral("<html><head><title>%1</title></head><body><p>%1</p></body></html>").arg(title).toUtf8()));
}
} // namespace

class TestPlatformServices : public QObject {
    Q_OBJECT
private slots:
    void message_box_answers_data()
    {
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
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage(MessageIcon::Exclamation, "Kes Trow", "Parameter Error");
        QCOMPARE(title, QString("Kes Trow"));
        QCOMPARE(text, QString("Parameter Error"));
        QCOMPARE(icon, QMessageBox::Warning);
    }

    void launcher_starts_a_real_program_without_a_shell()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("started; rm -rf x");
        QVERIFY(Programs().startProgram("/usr/bin/touch", {marker}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        QVERIFY(!Programs().startProgram(dir.filePath("no-such-program"), {}));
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
                return static_cast<QWidget *>(nullptr);
            }());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Advanced Options"));
        // An unknown topic falls back to the contents page, in the same window.
        Help().showTopic(dir.path(), 999);
        QCOMPARE(window->windowTitle(), QString("Kestrow Help Contents"));
        window->close();
    }
};

QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
