#include "WindowFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

namespace testsupport {

namespace {

// The text as drawn: "&x" shows x, "&&" shows one "&".
QString WithoutMnemonics(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text[i]);
    }
    return shown;
}

QString Name(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString Report(const QWidget *widget, QSize needs, QSize has)
{
    return QStringLiteral("%1: needs %2 x %3, has %4 x %5")
        .arg(Name(widget))
        .arg(needs.width())
        .arg(needs.height())
        .arg(has.width())
        .arg(has.height());
}

bool InsideScrollArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(w))
            return true;
    return false;
}

// The room a label's text has and the size the text needs in it.
void LabelFit(const QLabel *label, QStringList &found)
{
    if (label->text().isEmpty())
        return;
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0)
        indent = (label->frameWidth() > 0) ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    if (indent > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        room.setWidth(room.width() - indent);

    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QSize needs;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap()) {
            document.setTextWidth(room.width());
            needs = QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
        } else {
            needs = QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
        }
    } else {
        const QString text = label->buddy() ? WithoutMnemonics(label->text()) : label->text();
        const QFontMetrics metrics(label->font());
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        // A word wider than the label is cut even when the label wraps.
        needs = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 1 << 20, 1 << 20),
                                     flags | int(Qt::AlignLeft | Qt::AlignTop), text)
                    .size();
        if (label->wordWrap())
            for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                needs.setWidth(std::max(needs.width(), metrics.horizontalAdvance(word)));
    }
    if (needs.width() > room.width() || needs.height() > room.height())
        found.append(Report(label, needs, room.size()));
}

void ButtonFit(const QAbstractButton *button, QStringList &found)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    QRect room = button->style()->subElementRect(element, &option, button);
    int iconWidth = 0;
    if (!button->icon().isNull())
        iconWidth = button->iconSize().width() + 4;
    const QFontMetrics metrics(button->font());
    const QSize needs(metrics.horizontalAdvance(WithoutMnemonics(button->text())) + iconWidth, metrics.height());
    if (needs.width() > room.width() || needs.height() > room.height())
        found.append(Report(button, needs, room.size()));
}

// The colour behind a widget: the first of it and its parents that paints
// its own background, else the window.
QColor Background(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w == window || w->isWindow())
            return w->palette().color(QPalette::Active, w->backgroundRole());
    }
    return window->palette().color(QPalette::Active, QPalette::Window);
}

double Luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

template <typename Check>
void EachCaption(const QWidget *window, Check check)
{
    QList<const QWidget *> widgets{window};
    for (const QWidget *child : window->findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        if (widget != window && !widget->isVisibleTo(window))
            continue;
        if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QCheckBox *>(widget)
            || qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QPushButton *>(widget))
            check(widget);
    }
}

} // namespace

QStringList ClippedTexts(const QWidget *window)
{
    QStringList found;
    EachCaption(window, [&](const QWidget *widget) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            LabelFit(label, found);
        else
            ButtonFit(static_cast<const QAbstractButton *>(widget), found);
        // A control that reaches out of its parent is cut where it leaves it.
        const QWidget *parent = widget->parentWidget();
        if (widget != window && parent && !InsideScrollArea(widget, window)
            && !parent->rect().contains(widget->geometry()))
            found.append(QStringLiteral("%1: lies outside %2").arg(Name(widget), Name(parent)));
    });
    return found;
}

QStringList LowContrastTexts(const QWidget *window, double minimum)
{
    QStringList found;
    EachCaption(window, [&](const QWidget *widget) {
        const bool label = qobject_cast<const QLabel *>(widget);
        if (label && static_cast<const QLabel *>(widget)->text().isEmpty())
            return;
        // A disabled caption is meant to recede.
        if (!widget->isEnabled())
            return;
        // Buttons draw their own face behind their caption.
        const QColor text = widget->palette().color(QPalette::Active, label ? widget->foregroundRole() : QPalette::ButtonText);
        const QColor behind = label || qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)
                                  ? Background(widget, window)
                                  : widget->palette().color(QPalette::Active, QPalette::Button);
        const double ratio = ContrastRatio(text, behind);
        if (ratio < minimum)
            found.append(QStringLiteral("%1: %2 on %3, contrast %4")
                             .arg(Name(widget), text.name(), behind.name())
                             .arg(ratio, 0, 'f', 2));
    });
    return found;
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48), base(30, 30, 32), text(235, 235, 235), disabled(130, 130, 130);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, disabled);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Light, QColor(70, 70, 74));
    dark.setColor(QPalette::Midlight, QColor(58, 58, 62));
    dark.setColor(QPalette::Mid, QColor(35, 35, 38));
    dark.setColor(QPalette::Dark, QColor(20, 20, 22));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(100, 170, 255));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

} // namespace testsupport
