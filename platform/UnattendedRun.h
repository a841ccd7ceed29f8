#pragma once
// Unattended runs (a timer's, cron's): no window is shown and nobody answers.
// Every message goes to standard error with its title, every question takes
// the answer that loses nothing, and a window that would wait for an answer
// is closed as if Cancel had been pressed.
#include "platform/MessageService.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace platform {

// The answer a question gets when nobody is there: No to a replace (the
// existing file stays, the rest goes on), else Cancel, else No, else Abort,
// else the only button there is (OK).
MessageAnswer UnattendedAnswer(MessageButtons buttons);

// Writes "title: text" (and the answer taken, for a question) to a stream.
class StandardErrorMessageService : public MessageService {
public:
    explicit StandardErrorMessageService(std::FILE *stream = stderr) : stream_(stream) {}
    MessageAnswer ask(const MessageRequest &request) override;

private:
    std::FILE *stream_;
};

// Closes every dialog that is shown, as Cancel, and names it on the stream.
// It looks each time the event loop is about to wait: a dialog's exec()
// then runs its own loop, which the close ends. (A look from a timer could
// fall inside events run while the dialog is being shown, before exec()
// has its loop, and leave exec() waiting on a hidden dialog.)
class UnattendedDialogGuard : public QObject {
public:
    explicit UnattendedDialogGuard(std::FILE *stream = stderr, QObject *parent = nullptr);

private:
    void closeDialogs();

    std::FILE *stream_;
    QTimer *wake_;
    QList<QPointer<QDialog>> named_;
};

} // namespace platform
