/*
 * Turns a message request into an answer by way of whichever service the slot holds. The dialog
 * service builds a QMessageBox, runs it modally and translates the clicked standard button back
 * into a MessageAnswer. One table of button pairs serves both the building and the translating, so
 * the two cannot drift apart. The text is shortened to the screen before the box gets it, because
 * a box that outgrew the screen would take its buttons with it.
 */
#include "platform/MessageService.h"
#include "platform/ServiceSlot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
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

// The order of each list matters: MakeBox uses the request's default button as an index into it.
// The pairs are read in both directions, to add the buttons and to find the answer of the clicked
// one.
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
    // Reached only by a value outside the enumeration. It keeps the list from being empty, which
    // MakeBox needs when it computes the last index as size() - 1.
    return {{B::Ok, MessageAnswer::OK}};
}

ServiceSlot<MessageService, DialogMessageService> slot;
} // namespace

MessageService &Messages() { return slot.get(); }

void SetMessageService(MessageService *service) { slot.set(service); }

MessageAnswer ShowMessage(MessageIcon icon, const QString &title, const QString &text,
                          MessageButtons buttons, int defaultButton)
{
    // The fields are filled by position, so this list must follow their order in MessageRequest;
    // title and text have the same type, and swapping them would still compile.
    return Messages().ask({icon, title, text, buttons, defaultButton});
}

QString FitMessageText(const QString &text, const QFontMetrics &metrics, int width, int rows)
{
    // MakeBox can ask for zero or fewer rows on a very low screen: 150 pixels of height give (150
    // - 200) / 16 = -3, which becomes 3 here.
    width = std::max(width, 50);
    rows = std::max(rows, 3);
    const auto rowsOf = [&](const QString &line) {
        // The huge height is only room to grow into; the rectangle that comes back has the height
        // the wrapped line needs. An empty line still counts as one row through the max below.
        const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, line);
        return std::max(1, box.height() / std::max(1, metrics.lineSpacing()));
    };
    // The pair \r\n comes first in the pattern so that it counts as one break; otherwise it would
    // leave an extra empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (QString &line : lines)
        if (metrics.horizontalAdvance(line) > 3 * width) {
            // Elided to a little under three rows, for the breaks of the wrap.
            line = metrics.elidedText(line, Qt::ElideMiddle, 3 * width - 3 * metrics.maxWidth());
            // Wrapping at word ends can leave rows partly empty, so the shortened line is measured
            // again and cut to two widths if it still needs more than three rows.
            if (rowsOf(line) > 3)
                line = metrics.elidedText(line, Qt::ElideMiddle, 2 * width);
        }
    int total = 0;
    QVector<int> counts;
    for (const QString &line : std::as_const(lines)) {
        counts << rowsOf(line);
        total += counts.back();
    }
    if (total <= rows)
        return lines.join(u'\n');
    // The first and the last lines, as many as fit, around one "..." line.
    QStringList head, tail;
    int used = 1;
    qsizetype front = 0, back = lines.size() - 1;
    while (front <= back) {
        // Ties go to the head, so the lines are taken alternately from both ends. Since total
        // exceeds rows, the loop ends at the break and at least one line is left out.
        const bool fromFront = head.size() <= tail.size();
        const qsizetype at = fromFront ? front : back;
        if (used + counts[at] > rows)
            break;
        used += counts[at];
        if (fromFront) {
            head << lines[front++];
        } else {
            tail.prepend(lines[back--]);
        }
    }
    return (head + QStringList{QStringLiteral("...")} + tail).join(u'\n');
}

// The caller owns the box, even when it has a parent. For Escape the last loop may choose twice:
// with Yes, No and Cancel it first takes No, then Cancel replaces it.
std::unique_ptr<QMessageBox> DialogMessageService::MakeBox(const MessageRequest &request, QWidget *parent)
{
    // The text stays empty at first because fitting it needs the font of the finished box.
    auto box = std::make_unique<QMessageBox>(ToBoxIcon(request.icon), request.title, QString(), QMessageBox::NoButton,
                                             parent);
    // The box's text rows are at most half the screen wide (and 500 pixels,
    // as QMessageBox keeps them); title, icon, margins and buttons take some
    // 200 pixels of its height.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(box->font());
    const int width = std::min(area.width() / 2, 500);
    const int rows = (area.height() - 200) / std::max(1, metrics.lineSpacing());
    // Without this the box guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    box->setTextFormat(Qt::PlainText);
    box->setText(FitMessageText(request.text, metrics, width, rows));
    const auto buttons = ButtonsOf(request.buttons);
    for (const auto &[button, answer] : buttons)
        box->addButton(button);
    // The negative case is raised to 0 before the conversion to size_t, where it would become huge
    // and pick the last button. With Yes and No, -1 gives Yes and 2 gives No.
    const size_t preferred = std::min<size_t>(std::max(request.defaultButton, 0), buttons.size() - 1);
    box->setDefaultButton(buttons[preferred].first);
    // Escape answers Cancel (or No where there is no Cancel), as the desktop expects.
    for (const auto &[button, answer] : buttons)
        if (answer == MessageAnswer::Cancel || (answer == MessageAnswer::No && !box->escapeButton()))
            box->setEscapeButton(button);
    return box;
}

MessageAnswer DialogMessageService::ask(const MessageRequest &request)
{
    const std::unique_ptr<QMessageBox> made = MakeBox(request, QApplication::activeWindow());
    QMessageBox &box = *made;
    const auto buttons = ButtonsOf(request.buttons);
    box.exec();
    // A box closed without a click yields NoButton, which matches no pair, so the loop falls
    // through to the last return.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &[button, answer] : buttons)
        if (button == clicked)
            return answer;
    // Closed without a button: the escape answer, else the only one there is.
    return buttons.size() == 1 ? buttons.front().second : MessageAnswer::Cancel;
}

} // namespace platform
