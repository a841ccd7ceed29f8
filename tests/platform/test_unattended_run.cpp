// Unattended runs: messages to a stream with the answer taken, and dialogs
// closed as Cancel, also one that runs events while it is being shown.
#include "platform/UnattendedRun.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
using platform::MessageAnswer;
using platform::MessageButtons;

// A dialog that lets events run while it is shown, as windows that fit
// themselves to their text do.
class BusyShowingDialog : public QDialog {
protected:
    // Runs events for 150 ms inside the show itself, so a close queued meanwhile arrives before
    // QDialog::exec() has entered its own event loop. exec() must still return then, which the
    // second round of the dialog test checks.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < 150)
            QCoreApplication::processEvents();
    }
};

// Reads back all that was written so far. The flush and rewind come first because a C stream may
// change from writing to reading only after such a call. fread gives 0 at the end and stops the
// loop; a text of 600 bytes takes two passes, 512 and 88.
QByteArray Written(std::FILE *stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        text.append(buffer, qsizetype(n));
    return text;
}
} // namespace

class TestUnattendedRun : public QObject {
    Q_OBJECT
private slots:
    // The expected answer is Cancel where the set offers it, with No for the replace question as
    // the exception; a lone OK is just acknowledged. The enums travel as int, a type Qt Test's
    // columns already know.
    void answers_lose_nothing_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(MessageButtons::OK) << int(MessageAnswer::OK);
        QTest::newRow("OK, Cancel") << int(MessageButtons::OKCancel) << int(MessageAnswer::Cancel);
        QTest::newRow("Yes, No (a repair)") << int(MessageButtons::YesNo) << int(MessageAnswer::No);
        QTest::newRow("Yes, No, Cancel") << int(MessageButtons::YesNoCancel) << int(MessageAnswer::Cancel);
        QTest::newRow("Retry, Cancel (next disk)") << int(MessageButtons::RetryCancel) << int(MessageAnswer::Cancel);
        QTest::newRow("Abort, Retry, Ignore") << int(MessageButtons::AbortRetryIgnore) << int(MessageAnswer::Abort);
        QTest::newRow("replace question") << int(MessageButtons::YesAllNoCancel) << int(MessageAnswer::No);
    }
    void answers_lose_nothing()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QCOMPARE(int(platform::UnattendedAnswer(MessageButtons(buttons))), answer);
    }

    void messages_go_to_the_stream_with_their_title()
    {
        std::FILE *stream = std::tmpfile();
        QVERIFY(stream);
        platform::StandardErrorMessageService service(stream);
        QCOMPARE(service.ask({platform::MessageIcon::Stop, "Kes Trow", "Cannot Find Options Set\r\nAuto-Run Cancelled",
                              MessageButtons::OK, 0}),
                 MessageAnswer::OK);
        QCOMPARE(service.ask({platform::MessageIcon::Question, "Kestrow", "Error reading a.zip\r\n\r\nTry this now ?",
                              MessageButtons::YesNo, 0}),
                 MessageAnswer::No);
        // Each message is title, colon and text, with CR LF turned into LF. Only the second one
        // offered a choice, so only it gets the line with the answer taken.
        QCOMPARE(Written(stream), QByteArray("Kes Trow: Cannot Find Options Set\nAuto-Run Cancelled\n"
                                             "Kestrow: Error reading a.zip\n\nTry this now ?\n  (answered No)\n"));
        std::fclose(stream);
    }

    void dialogs_are_closed_as_cancel()
    {
        std::FILE *stream = std::tmpfile();
        QVERIFY(stream);
        platform::UnattendedDialogGuard guard(stream);
        bool rescued = false;
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<QDialog> dialog(round == 0 ? new QDialog : new BusyShowingDialog);
            dialog->setWindowTitle(round == 0 ? "Plain" : "Busy");
            // Should the guard miss it, the dialog is ended here, and the test fails.
            QTimer rescue;
            rescue.setSingleShot(true);
            // The dialog is shown again before accept() because one closed early is already
            // hidden, and hiding it a second time would not end the waiting exec(). With the
            // dialog as context, the connection ends with it.
            QObject::connect(&rescue, &QTimer::timeout, dialog.get(), [&] {
                rescued = true;
                dialog->show();
                dialog->accept();
            });
            rescue.start(5000);
            // The rescue would give Accepted instead, so a dialog the guard missed fails here.
            QCOMPARE(dialog->exec(), int(QDialog::Rejected));
            QVERIFY2(!rescued, "exec() went on waiting on a closed dialog");
        }
        QCOMPARE(Written(stream), QByteArray("Plain: window closed (Cancel)\nBusy: window closed (Cancel)\n"));
        std::fclose(stream);
    }
};

QTEST_MAIN(TestUnattendedRun)
#include "test_unattended_run.moc"
