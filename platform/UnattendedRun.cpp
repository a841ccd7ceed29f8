/*
 * Lets a program run with nobody there to answer it. Questions put to the message service get a
 * fixed answer at once and are written to a stream, without a window. Dialogs that are shown all
 * the same are rejected by the guard when the event loop is about to block, and named on its
 * stream.
 */
#include "platform/UnattendedRun.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

namespace platform {

namespace {
// Message texts break lines with "\r\n" or "\r"; a terminal wants "\n".
QByteArray ForTerminal(const QString &text)
{
    // The pair has to go first; otherwise each "\r\n" would turn into two line breaks.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines.trimmed().toLocal8Bit();
}

const char *AnswerName(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::OK: return "OK";
    case MessageAnswer::Cancel: return "Cancel";
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::YesToAll: return "Yes to All";
    case MessageAnswer::No: return "No";
    case MessageAnswer::Retry: return "Retry";
    case MessageAnswer::Abort: return "Abort";
    case MessageAnswer::Ignore: return "Ignore";
    }
    return "";
}
} // namespace

MessageAnswer UnattendedAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OK: return MessageAnswer::OK;
    case MessageButtons::OKCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel: return MessageAnswer::Cancel;
    // The replace question: keep the existing file and go on with the rest.
    case MessageButtons::YesAllNoCancel: return MessageAnswer::No;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::AbortRetryIgnore: return MessageAnswer::Abort;
    }
    // A value that no case covers counts as Cancel.
    return MessageAnswer::Cancel;
}

MessageAnswer StandardErrorMessageService::ask(const MessageRequest &request)
{
    const MessageAnswer answer = UnattendedAnswer(request.buttons);
    const QByteArray title = ForTerminal(request.title);
    const QByteArray text = ForTerminal(request.text);
    // A single button leaves no choice to report, so only questions get the second line, such as
    // "(answered No)" for YesNo.
    if (request.buttons == MessageButtons::OK)
        std::fprintf(stream_, "%s: %s\n", title.constData(), text.constData());
    else
        std::fprintf(stream_, "%s: %s\n  (answered %s)\n", title.constData(), text.constData(), AnswerName(answer));
    std::fflush(stream_);
    return answer;
}

UnattendedDialogGuard::UnattendedDialogGuard(std::FILE *stream, QObject *parent)
    : QObject(parent), stream_(stream), wake_(new QTimer(this))
{
    // The main thread has no dispatcher until the application object exists, so the guard has to
    // be created after it. The direct connection runs closeDialogs before the loop goes to sleep.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &UnattendedDialogGuard::closeDialogs,
                Qt::DirectConnection);
    // A waiting loop with nothing to do still wakes now and then, so that
    // it comes to wait again and is looked at.
    wake_->setInterval(50);
    wake_->start();
}

void UnattendedDialogGuard::closeDialogs()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        // A dialog still visible after reject() is rejected again at the next look, but named only
        // once.
        if (!named_.contains(dialog)) {
            named_.append(dialog);
            std::fprintf(stream_, "%s: window closed (Cancel)\n", ForTerminal(dialog->windowTitle()).constData());
            std::fflush(stream_);
        }
        dialog->reject();
    }
    // A QPointer turns null when its dialog is deleted; dropping those keeps the list from growing
    // over a long run.
    named_.removeAll(nullptr);
}

} // namespace platform
