#pragma once
// The message service: every message box of the suite, with its icon, title,
// text and buttons, shown or recorded and answered by tests (platform_ui).
#include <QString>
#include <memory>

class QFontMetrics;
class QMessageBox;
class QWidget;

namespace platform {

enum class MessageIcon { None, Information, Exclamation, Question, Stop };

// The button sets the programs ask with; YesAllNoCancel is the overwrite question.
enum class MessageButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesAllNoCancel };

enum class MessageAnswer { OK, Cancel, Yes, YesToAll, No, Retry, Abort, Ignore };

struct MessageRequest {
    MessageIcon icon = MessageIcon::None;
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::OK;
    // 0 = first button is the default, 1 = second, 2 = third.
    int defaultButton = 0;
};

// Every message box of the suite goes through this service, so that tests can
// record what was asked and answer it.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MessageAnswer ask(const MessageRequest &request) = 0;
};

// The service in force: real message boxes unless a test installed another.
MessageService &Messages();
// Installs a service (not owned); nullptr restores the real message boxes.
void SetMessageService(MessageService *service);

// Short forms for the common cases.
MessageAnswer ShowMessage(MessageIcon icon, const QString &title, const QString &text,
                          MessageButtons buttons = MessageButtons::OK, int defaultButton = 0);

// Real modal message boxes (QMessageBox), parented to the active window.
class DialogMessageService : public MessageService {
public:
    MessageAnswer ask(const MessageRequest &request) override;
    // The box `ask` shows, before it is shown: its text fitted to the screen
    // of `parent` (or the primary screen), so that the box and its buttons
    // stay on the screen.
    static std::unique_ptr<QMessageBox> MakeBox(const MessageRequest &request, QWidget *parent);
};

// The text as a message box shows it, with rows of `width` pixels and at
// most `rows` rows: a line that would take more than three rows (a long
// path) is elided in the middle, and when the lines still take too many rows
// those in the middle give way to one "..." line. The first and the last
// lines are kept.
QString FitMessageText(const QString &text, const QFontMetrics &metrics, int width, int rows);

} // namespace platform
