#include "platform/MessageService.h"
#include "platform/ServiceSlot.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace platform {

namespace {

QMessageBox::Icon ToBoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

std::vector<std::pair<QMessageBox::StandardButton, MessageAnswer>> ButtonsOf(MessageButtons set)
{
    using B = QMessageBox;
    switch (set) {
    case MessageButtons::OK: return {{B::Ok, MessageAnswer::OK}};
    case MessageButtons::OKCancel: return {{B::Ok, MessageAnswer::OK}, {B::Cancel, MessageAnswer::Cancel}};
    case MessageButtons::YesNo: return {{B::Yes, MessageAnswer::Yes}, {B::No, MessageAnswer::No}};
    case MessageButtons::YesNoCancel:
        return {{B::Yes, MessageAnswer::Yes}, {B::No, MessageAnswer::No}, {B::Cancel, MessageAnswer::Cancel}};
    case MessageButtons::RetryCancel: return {{B::Retry, MessageAnswer::Retry}, {B::Cancel, MessageAnswer::Cancel}};
    case MessageButtons::AbortRetryIgnore:
        return {{B::Abort, MessageAnswer::Abort}, {B::Retry, MessageAnswer::Retry}, {B::Ignore, MessageAnswer::Ignore}};
    case MessageButtons::YesAllNoCancel:
        return {{B::Yes, MessageAnswer::Yes}, {B::YesToAll, MessageAnswer::YesToAll},
                {B::No, MessageAnswer::No}, {B::Cancel, MessageAnswer::Cancel}};
    }
    return {{B::Ok, MessageAnswer::OK}};
}

ServiceSlot<MessageService, DialogMessageService> slot;
} // namespace

MessageService &Messages() { return slot.get(); }

void SetMessageService(MessageService *service) { slot.set(service); }

MessageAnswer ShowMessage(MessageIcon icon, const QString &title, const QString &text,
                          MessageButtons buttons, int defaultButton)
{
    return Messages().ask({icon, title, text, buttons, defaultButton});
}

MessageAnswer DialogMessageService::ask(const MessageRequest &request)
{
    QMessageBox box(ToBoxIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const auto buttons = ButtonsOf(request.buttons);
    for (const auto &[button, answer] : buttons)
        box.addButton(button);
    const size_t preferred = std::min<size_t>(std::max(request.defaultButton, 0), buttons.size() - 1);
    box.setDefaultButton(buttons[preferred].first);
    // Escape answers Cancel (or No where there is no Cancel), as the desktop expects.
    for (const auto &[button, answer] : buttons)
        if (answer == MessageAnswer::Cancel || (answer == MessageAnswer::No && !box.escapeButton()))
            box.setEscapeButton(button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &[button, answer] : buttons)
        if (button == clicked)
            return answer;
    // Closed without a button: the escape answer, else the only one there is.
    return buttons.size() == 1 ? buttons.front().second : MessageAnswer::Cancel;
}

} // namespace platform
