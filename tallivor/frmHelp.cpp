/*
 * Builds the help dialog and keeps its cursor-key box in step with the one of the main window. A
 * change made here goes to the other box at once; a change made there is picked up when showPlaced
 * runs. OK only closes the dialog, so the same object can be shown again.
 */
#include "tallivor/frmHelp.h"

#include "tallivor/TallivorPicture.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallivor {

namespace {

// One label is made per entry, in this order. Neighbouring literals without a comma between them
// join into one paragraph.
const char *const Paragraphs[] = {
    "Tallivor totals the files and the bytes below a folder for every file extension it finds, "
    "so that you can see where the space of a disk has gone.",
    "Choose the folder to start in and press Count. The extensions found appear in the list; click one to see "
    "its figures. Sort the list by type, by size or by the number of files. Quiet mode counts faster: the "
    "window does not answer until the count has ended, so Stop cannot be used.",
    "Files with several attributes count in several selections: a read-only archived file is counted under "
    "Read Only and under Archive Files.",
    "Normal files are files without any of the attributes read-only, hidden, system and archive. Sys/Hidden "
    "holds the files that have either the system or the hidden attribute (here: names that begin with a dot).",
    "The report goes to the screen (List), to the printer (Print) or to the file TALLIVOR.LST in the program "
    "folder (To File). There is room for 2000 extensions.",
};

} // namespace

frmHelp::frmHelp(QCheckBox *cursorKeys, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), cursorKeys_(cursorKeys)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Tallivor Help"));
    // The main window stays usable while the help is open.
    setModal(false);

    auto *text = new QVBoxLayout;
    for (const char *paragraph : Paragraphs) {
        auto *label = new QLabel(QString::fromUtf8(paragraph));
        label->setWordWrap(true);
        text->addWidget(label);
    }
    auto *contact = new QLabel(QStringLiteral("Tallivor is part of the Kestrow suite; report problems to its maintainers."));
    contact->setObjectName(QStringLiteral("lblContact"));
    contact->setWordWrap(true);
    text->addWidget(contact);

    auto *top = new QHBoxLayout;
    auto *picture = new TallivorPicture;
    picture->setFixedSize(90, 90);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    chkCursorKeys = new QCheckBox(QStringLiteral("Use the &Cursor Keys for Selecting in File and Folder lists."));
    chkCursorKeys->setObjectName(QStringLiteral("chkCursorKeys"));
    // Set before the signal is connected, so taking over the present state does not write it back.
    // Without a box to mirror, the option starts unchecked.
    chkCursorKeys->setChecked(cursorKeys_ && cursorKeys_->isChecked());
    connect(chkCursorKeys, &QCheckBox::toggled, this, [this](bool on) {
        // The QPointer turns null when the other box is destroyed, and the check then makes the
        // change a local one.
        if (cursorKeys_)
            cursorKeys_->setChecked(on);
    });
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(chkCursorKeys);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    platform::FixSizeInTwips(this, 6360, 5595);
}

// Shows the help window, new or used before, in its place and in front. Call this rather than
// show(), which would leave an old state in the box.
void frmHelp::showPlaced()
{
    // If this changes the box, its signal sets the main box to the value it already has, which
    // emits nothing, so the two cannot call each other endlessly.
    if (cursorKeys_)
        chkCursorKeys->setChecked(cursorKeys_->isChecked());
    show();
    platform::PlaceOnScreen(this, 5, 4);
    // A help window that is already open may lie behind others; raising and activating it brings
    // it forward.
    raise();
    activateWindow();
}

} // namespace tallivor
