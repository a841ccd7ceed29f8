/*
 * Lets the user choose what happens to existing files on a disk during spanning, as one exclusive
 * choice among four radio buttons. The choice lives in three program-wide flags: showEvent turns
 * them into a checked button at each showing, and OkClicked turns the checked button back into
 * flags. Leaving by any route other than OK goes through reject, which also switches spanning off.
 * The constructor only builds and wires the controls; it reads no settings.
 */
#include "kestrow/spanning/frmSpanSelect.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "platform/HelpService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrow {

namespace {

constexpr int HelpTopic = 205;

QRadioButton *Option(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

frmSpanSelect::frmSpanSelect(QWidget *parent)
    // A fixed dialog: a title, no system menu, minimize or maximize button;
    // a dialog has no task-bar entry of its own.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSpanSelect"));
    setWindowTitle(QStringLiteral("Span Across Disk Options"));
    setModal(true);

    // All four buttons share this dialog as parent, and Qt makes radio buttons of one parent
    // exclusive, so no button group is needed. Giving one another parent would break that.
    Add = Option(QStringLiteral("Add"), QStringLiteral("Default - &Add files to any existing on disks "), this);
    Wipe = Option(QStringLiteral("Wipe"), QStringLiteral("&Wipe all existing files from disks first"), this);
    UFormat = Option(QStringLiteral("UFormat"), QStringLiteral("&Format Disks to their default capacity"), this);
    UFormatLow = Option(QStringLiteral("UFormatLow"), QStringLiteral("Format &Low Density (1.44 MB drive only)"), this);
    // Formatting a medium needs the system's own tools and rights; the two
    // format choices wipe every file from the disk instead.
    lblFormatNote = new QLabel(QStringLiteral("Disks are not formatted by Kestrow: both Format choices\n"
                                              "delete all files from each disk instead, as Wipe does."),
                               this);
    lblFormatNote->setObjectName(QStringLiteral("lblFormatNote"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral(" Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOK, &QPushButton::clicked, this, &frmSpanSelect::OkClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSpanSelect::reject);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *option : std::initializer_list<QWidget *>{Add, Wipe, UFormat, UFormatLow})
        layout->addWidget(option);
    layout->addWidget(lblFormatNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for, so it follows the label text and font and
    // cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSpanSelect::showEvent(QShowEvent *event)
{
    // Each time it comes up: the stored choice, Add when none.
    const ProgramState &app = App();
    // Checking one button unchecks the others, so the last flag that is set wins: with SpanWipe
    // and SpanFormatLow both 1, UFormatLow ends up checked.
    Add->setChecked(true);
    if (app.SpanWipe)
        Wipe->setChecked(true);
    if (app.SpanFormat)
        UFormat->setChecked(true);
    if (app.SpanFormatLow)
        UFormatLow->setChecked(true);
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        // Centred on the whole screen, with its origin added for a second monitor: a 400 wide
        // dialog on a 1920 wide screen starting at 1920 goes to x = 1920 + 760 = 2680.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmSpanSelect::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        platform::Help().showTopic(App().HelpFolder, HelpTopic);
        return;
    }
    // The base class must still see the other keys, since it turns Escape into reject and Enter
    // into a press of the default button.
    QDialog::keyPressEvent(event);
}

void frmSpanSelect::OkClicked()
{
    ProgramState &app = App();
    // Add has no flag of its own: it is stored as all three being 0, which showEvent reads back as
    // Add.
    app.SpanWipe = Wipe->isChecked() ? 1 : 0;
    app.SpanFormat = UFormat->isChecked() ? 1 : 0;
    app.SpanFormatLow = UFormatLow->isChecked() ? 1 : 0;
    accept();
}

void frmSpanSelect::reject()
{
    // Cancel, Escape and a close all leave the settings as they were.
    TurnSpanningOff();
    QDialog::reject();
}

} // namespace kestrow
