/*
 * Builds the whole About window in the constructor and does the first-run work when it is first
 * shown. The texts come from AboutTexts and are tied to the labels by index, while the layouts
 * place them in another order, so a change to the list must be carried into the index lists of the
 * constructor. The window's height is worked out last, from the finished layout. The first show
 * event centres the window, lets it paint and then has SetSendTo write the desktop entry.
 */
#include "kestrow/startup/frmHelpUsing.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/startup/SendTo.h"
#include "kestrow/startup/frmAbout.h"
#include "platform/MousePointer.h"
#include "platform/Twips.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrow {

using platform::MoveWindowTwips, platform::ScreenHeightTwips, platform::ScreenWidthTwips, platform::TwipsToPixelsX,
    platform::WindowHeightTwips, platform::WindowWidthTwips;

namespace {

// A bullet mark and three blanks start each line of the panel.
QString Bullet(const char *text) { return QStringLiteral("\u2022   ") + QString::fromUtf8(text); }

} // namespace

// Built at the first call and then shared. The constructor reads indexes 0 to 12 without a check,
// so the list must keep at least 13 entries; the empty one at index 2 holds its place so that the
// later indexes stay right.
const QStringList &AboutTexts()
{
    static const QStringList texts = {
        QStringLiteral("Kestrow provides the quickest and easiest solution for storing and archiving data and backing "
                       "up from a fixed disc. Using the industry standard ZIP file format it offers excellent "
                       "compression for all types of data from an intuitive and productive interface."),
        QStringLiteral("The problem with zip files is remembering the syntax for all the options and the format of "
                       "the command line. Without some type of assistance, the majority of options may remain "
                       "unused."),
        QString(),
        Bullet("Fast file access, multi-select across disks, and drag && drop support."),
        Bullet("Access to the 'Span Discs' function for backing up to floppy discs."),
        Bullet("Easy automated backup configurations created with Set Wizard."),
        Bullet("Cross-directory search, file-type summary and variable compression."),
        Bullet("Viewing and testing of zip files, and selected files extract or delete."),
        Bullet("Password encryption and full control of paths stored in the zip file. "),
        Bullet("Extracting to a temporary folder and starting your virus scanner."),
        QStringLiteral("Kestrow now allows you to drag and drop files from your file manager onto the "
                       "Source files list window ready to be zipped or unzipped. You can also open zip files with "
                       "Kestrow from the file manager's 'Open With' menu when you right-click a file."),
        Bullet("Creation of separate zip files, and automatic mailing with your mail program."),
        QStringLiteral("Kestrow uses an .INI configuration file stored in its own folder, or in your configuration "
                       "folder when it may not write there. If you encounter any "
                       "problems while using Kestrow you should exit from the program and delete this file - then "
                       "restart with the default configuration."),
    };
    return texts;
}

frmHelpUsing::frmHelpUsing(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // CustomizeWindowHint with the title hint alone asks for a title bar without a close button.
    // The OK button and QDialog's Escape key still close the window.
    setObjectName(QStringLiteral("frmHelpUsing"));
    setWindowTitle(QStringLiteral("About Kestrow"));
    setModal(true);
    // White paper with dark print, whatever the desktop's colours.
    QPalette white = palette();
    // Child widgets without colours of their own inherit this palette, so the labels outside the
    // panel follow it.
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(20, 20, 20));
    setPalette(white);
    setAutoFillBackground(true);

    for (int i = 0; i < 13; ++i) {
        // "&&" in a caption shows one "&"; a plain label shows what it holds.
        Label1[i] = new QLabel(QString(AboutTexts()[i]).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        // Wrapping makes a label's height depend on its width, which the height calculation at the
        // end of the constructor relies on.
        Label1[i]->setWordWrap(true);
        // Keeps Qt from guessing that a text is rich text and reading it as markup.
        Label1[i]->setTextFormat(Qt::PlainText);
    }
    Label3 = new QLabel(QStringLiteral("And, new in this version for this desktop..."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    picAbout = new QLabel(this);
    picAbout->setObjectName(QStringLiteral("picAbout"));
    // At 220 wide the picture is (190 * 220 + 170) / 340 = 123 pixels high; the screen's ratio is
    // passed so that it is drawn in device pixels.
    picAbout->setPixmap(SplashPicture(devicePixelRatioF(), 220));
    cmdExit = new QPushButton(QStringLiteral("&OK"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setDefault(true);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    // The panel of features, in a colour of its own.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    QPalette tint = panel->palette();
    // Set on the panel itself, so it overrides the dialog's white for the panel and the labels
    // that move into it.
    tint.setColor(QPalette::Window, QColor(255, 250, 220));
    tint.setColor(QPalette::WindowText, QColor(20, 20, 20));
    panel->setPalette(tint);
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(panel);
    // The bulleted texts only: 10 is a plain paragraph and goes below the panel. Adding a label to
    // this layout makes the panel its parent, and so gives it the panel's colours.
    for (int i : {3, 4, 5, 6, 7, 8, 9, 11})
        panelLayout->addWidget(Label1[i]);

    auto *top = new QHBoxLayout;
    top->addWidget(picAbout, 0, Qt::AlignTop);
    auto *intro = new QVBoxLayout;
    intro->addWidget(Label1[0]);
    intro->addWidget(Label1[1]);
    top->addLayout(intro, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Label1[2]);
    layout->addWidget(panel);
    layout->addWidget(Label3);
    layout->addWidget(Label1[10]);
    layout->addWidget(Label1[12]);
    layout->addLayout(buttons);
    // A hidden widget takes no room in a layout, so this must come before the height is worked
    // out.
    Label1[2]->hide();  // empty
    // Fixed border: the width in twips, the height that the wrapped texts need.
    const int width = TwipsToPixelsX(9000, this);
    // At 15 twips per pixel the width is 600 pixels. The height is right only once all the labels
    // are in the layout with their final texts and fonts.
    setFixedSize(width, layout->totalHeightForWidth(width));
}

void frmHelpUsing::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window may be shown more than once; later showings keep its position and do not write
    // the entry again.
    if (loaded_)
        return;
    // Set before events are processed below, since a show event delivered there would otherwise
    // run this part a second time.
    loaded_ = true;
    MoveWindowTwips(this, (ScreenWidthTwips(this) - WindowWidthTwips(this)) / 2,
                    (ScreenHeightTwips(this) - WindowHeightTwips(this)) / 2);
    // Lets the window paint before SetSendTo works on files, which would hold up the painting.
    QCoreApplication::processEvents();
    SetSendTo(App().ProgramFolder);
    platform::ShowNormalPointer();
}

} // namespace kestrow
