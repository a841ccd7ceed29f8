/*
 * Builds the help window and keeps its check box in step with an option box that belongs to the
 * caller. The texts are fixed when the window is built; showHelp copies the option's state in on
 * each call, and a toggle here writes it straight back. The window is only hidden when it closes,
 * so the same object serves every call.
 */
#include "vnstampo/frmHelp.h"

#include "vnstampo/Redating.h"

#include "platform/Twips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vnstampo {

// The option box is borrowed, not owned: it must be valid for as long as this window can be shown
// or toggled.
frmHelp::frmHelp(QCheckBox *cursorKeyOption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), option_(cursorKeyOption)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(ProgramTitle + QStringLiteral(" Help"));
    // Leaves the main window usable while help is open.
    setModal(false);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgHelp"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *purpose = new QLabel(
        QStringLiteral("This utility sets the time and date stamp of any file. That is useful where the "
                       "date and time shown for a file identify its version, for instance the files of a "
                       "release."),
        this);
    auto *stamps = new QLabel(
        QStringLiteral("The system keeps three dates and times for each file: created, last accessed and "
                       "last modified. File lists show only the last-modified one. This utility sets the "
                       "last-accessed and last-modified times; the creation time cannot be changed on this "
                       "system and stays as it is."),
        this);
    auto *contact = new QLabel(QStringLiteral("VNStampo is part of the Kestrow suite."), this);
    for (QLabel *text : {purpose, stamps, contact})
        text->setWordWrap(true);

    chkCursorKeys = new QCheckBox(QStringLiteral("Use the &Cursor Keys for Selecting in File and Folder lists."), this);
    chkCursorKeys->setObjectName(QStringLiteral("chkCursorKeys"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(purpose);
    texts->addWidget(stamps);
    texts->addWidget(contact);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkCursorKeys, 1);
    bottom->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // OK is also the cancel button: Escape lands in reject(), which closes too.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Writes through to the caller's box, whose own toggled signal then applies the change.
    connect(chkCursorKeys, &QCheckBox::toggled, this, [this](bool on) { option_->setChecked(on); });

    platform::FixSizeInTwips(this, 6120, 3270);
}

void frmHelp::showHelp()
{
    // Picks up a change made elsewhere, such as by "/KEYS". The write back through the toggled
    // signal sets the value the option already has, so it ends there.
    chkCursorKeys->setChecked(option_->isChecked());
    // Placed only when coming up from hidden: calling help again leaves a window that the user has
    // moved where it is.
    if (!isVisible())
        platform::PlaceOnScreen(this, 5, 4);
    show();
    raise();
    activateWindow();
}

} // namespace vnstampo
