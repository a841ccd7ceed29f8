/*
 * Asks for confirmation before files are deleted, showing the folder concerned on a red panel.
 * Confirm fills in the texts, runs the dialog modally and returns the answer. That answer travels
 * through the WarnDir label instead of the dialog's result code: reject empties the label, while
 * OK leaves the folder in it.
 */
#include "kestrow/operations/frmWarning.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrow {

namespace {
// White suits only a dark background: the label paints none of its own, so the red of the panel
// behind it shows through.
QLabel *PanelLine(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}
} // namespace

frmWarning::frmWarning(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmWarning"));
    setModal(true);

    WarnLabel = new QLabel(this);
    WarnLabel->setObjectName(QStringLiteral("WarnLabel"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("WarnPanel"));
    // Without this the panel would not paint its Window colour, and the white lines would stand on
    // the dialog's background.
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, QColor(0xC0, 0, 0));
    panel->setPalette(red);
    auto *lines = new QVBoxLayout(panel);
    lines->addWidget(PanelLine(QStringLiteral("WarnTop"), QStringLiteral("WARNING: Files will be deleted (from)"), panel));
    WarnDir = PanelLine(QStringLiteral("WarnDir"), QString(), panel);
    lines->addWidget(WarnDir);
    lines->addWidget(PanelLine(QStringLiteral("WarnBottom"), QStringLiteral("Select OK to Continue - Cancel to Abort"), panel));

    cmdDoMove = new QPushButton(QStringLiteral("&OK"), this);
    cmdDoMove->setObjectName(QStringLiteral("cmdDoMove"));
    cmdDoMove->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdDoMove, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWarning::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDoMove);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WarnLabel);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

// The folder must not be empty, since an empty one gives false even after OK. Each call sets all
// three texts anew, so a cancelled window can be asked again.
bool frmWarning::Confirm(const QString &caption, const QString &label, const QString &folder)
{
    setWindowTitle(caption);
    WarnLabel->setText(label);
    WarnDir->setText(folder);
    exec();
    // With "C:\Data" passed in, OK leaves that text and gives true; Cancel has cleared it and
    // gives false.
    return !WarnDir->text().isEmpty();
}

void frmWarning::reject()
{
    // Cancel, Escape and the window manager's close all mean Abort.
    WarnDir->clear();
    QDialog::reject();
}

void frmWarning::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        // Centred across but a third of the way down: a window 240 high on a screen 1080 high has
        // (1080 - 240) / 3 = 280 above it, not 420.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
    }
}

} // namespace kestrow
