/*
 * Builds the window that shows a zip file's technical listing and sends the same lines to the
 * printer. The constructor makes the controls, lays them out and leaves Print and Close disabled;
 * until cmdClose is enabled, neither Esc nor a close request gets rid of the window. PrintListing
 * prints what PrintedLines gathers from the hidden PLab labels and the rows of ZList, so both must
 * be filled first. One guarded pointer holds the open window: TechListWindow creates it on demand,
 * OpenTechListWindow only looks it up.
 */
#include "kestrow/contents/frmTechList.h"

#include "kestrow/contents/TechnicalListing.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/NamedControl.h"
#include "platform/PrintService.h"
#include "platform/Twips.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrow {

const QString frmTechList::Caption = QStringLiteral("Zip File Contents - Technical Listing");

namespace {

// Becomes null by itself when the window is deleted, so a later TechListWindow call makes a new
// one instead of using a dead pointer.
QPointer<frmTechList> openWindow;

using platform::Named;

QLabel *CaptionLabel(int index, const QString &text, QWidget *parent)
{
    return Named<QLabel>(QStringLiteral("Label1(%1)").arg(index), text, parent);
}

} // namespace

frmTechList::frmTechList(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTechList"));
    setWindowTitle(Caption);
    setModal(false);
    // An accepted close deletes the window and its controls, so no pointer to them may be kept
    // past that point.
    setAttribute(Qt::WA_DeleteOnClose);

    const QStringList counts = {QStringLiteral(" Contents of Zip File :"), QStringLiteral("No.of Compressed Files :"),
                                QStringLiteral("Total Compressed Size :"), QStringLiteral("Total Expanded Size :"),
                                QStringLiteral("Compression Rate :")};
    const QStringList columns = {QStringLiteral("Date"), QStringLiteral("File Size"), QStringLiteral("Compressed Size"),
                                 QStringLiteral("Attributes"), QStringLiteral("File Name")};
    for (int i = 0; i < 5; ++i)
        Label1[i] = CaptionLabel(i, counts[i], this);
    // The column captions follow the counts in the same array, shifted by five: columns[0],
    // "Date", becomes Label1[5].
    for (int i = 0; i < 5; ++i)
        Label1[5 + i] = CaptionLabel(5 + i, columns[i], this);
    ZName = Named<QLabel>(QStringLiteral("ZName"), this);
    ZNum = Named<QLabel>(QStringLiteral("ZNum"), this);
    CmpTotal = Named<QLabel>(QStringLiteral("CmpTotal"), this);
    ExpTotal = Named<QLabel>(QStringLiteral("ExpTotal"), this);
    CmpPC = Named<QLabel>(QStringLiteral("CmpPC"), this);
    ZName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (int i = 0; i < 3; ++i) {
        PLab[i] = Named<QLabel>(QStringLiteral("PLab(%1)").arg(i), this);
        PLab[i]->hide();
    }

    ZList = Named<QListWidget>(QStringLiteral("ZList"), this);
    QFont listFont(QStringLiteral("Courier New"), 9);
    listFont.setStyleHint(QFont::Monospace);
    ZList->setFont(listFont);
    // The view may measure one row and reuse its height for the rest, which keeps long listings
    // quick; this holds while the rows share one font and one line each.
    ZList->setUniformItemSizes(true);
    ZList->setSelectionMode(QAbstractItemView::NoSelection);  // the list shows no selected line
    ZList->setAccessibleName(QStringLiteral("Technical listing"));  // the keyboard scrolls it too

    lblWait = Named<QLabel>(QStringLiteral("lblWait"), QStringLiteral("Reading Zip File Contents, Please Wait"), this);
    lblWait->setAlignment(Qt::AlignCenter);
    // A label does not paint its Window colour by default; without this the red set below would
    // not show.
    lblWait->setAutoFillBackground(true);
    QPalette red = lblWait->palette();
    red.setColor(QPalette::Window, QColor(0xC0, 0, 0));
    red.setColor(QPalette::WindowText, Qt::white);
    lblWait->setPalette(red);

    Label2 = Named<QLabel>(QStringLiteral("Label2"), QStringLiteral("An asterisk indicates password encrypted files."),
                           this);
    cmdPrint = Named<QPushButton>(QStringLiteral("cmdPrint"), QStringLiteral(" &Print"), this);
    cmdClose = Named<QPushButton>(QStringLiteral("cmdClose"), QStringLiteral(" &Close"), this);
    // closeEvent and the Esc handling both test cmdClose, so this also locks the window open until
    // the button is enabled.
    cmdPrint->setEnabled(false);
    cmdClose->setEnabled(false);
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; switched off,
    // Enter neither prints nor closes by accident.
    cmdPrint->setAutoDefault(false);
    cmdClose->setAutoDefault(false);
    connect(cmdPrint, &QPushButton::clicked, this, &frmTechList::PrintListing);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto *head = new QGridLayout;
    QLabel *values[] = {ZName, ZNum, CmpTotal, ExpTotal, CmpPC};
    for (int i = 0; i < 5; ++i) {
        Label1[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        head->addWidget(Label1[i], i, 0);
        head->addWidget(values[i], i, 1);
    }
    head->setColumnStretch(1, 1);

    // The column captions stand over the listing's columns (Courier 9).
    auto *captions = new QHBoxLayout;
    const int charWidth = QFontMetrics(listFont).horizontalAdvance(u'0');
    // A caption's room is the distance to the next start: "Date" gets 10 - 2 = 8 characters,
    // "Attributes" 45 - 36 = 9. The last column has no successor and is given 12.
    const int starts[] = {2, 10, 21, 36, 45};  // first column of each caption, counted from 1
    // A caption may be wider than its column ("Attributes" over "Attr"): the
    // caption font is made smaller until each caption ends before the next
    // column begins, whatever font stands in for Courier New.
    QFont captionFont(QStringLiteral("Courier New"), 8);
    captionFont.setStyleHint(QFont::Monospace);
    // Two pixels of each column are kept free. "Attributes" has 10 letters for 9 columns, so in
    // the list's own font it could not fit and needs a smaller one.
    const auto fits = [&](const QFont &font) {
        const QFontMetrics metrics(font);
        for (int i = 0; i < 5; ++i) {
            const int next = i < 4 ? starts[i + 1] : starts[i] + 12;
            if (metrics.horizontalAdvance(Label1[5 + i]->text()) > (next - starts[i]) * charWidth - 2)
                return false;
        }
        return true;
    };
    // Shrinks in half-point steps from 8 and stops at 5 even if a caption is still too wide, so
    // the loop ends with any font.
    while (captionFont.pointSizeF() > 5 && !fits(captionFont))
        captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    for (int i = 0; i < 5; ++i) {
        Label1[5 + i]->setFont(captionFont);
        const int next = i < 4 ? starts[i + 1] : starts[i] + 12;
        Label1[5 + i]->setFixedWidth((next - starts[i]) * charWidth);
        captions->addWidget(Label1[5 + i]);
    }
    captions->addStretch();
    captions->setContentsMargins(ZList->frameWidth() + 2, 0, 0, 0);
    // The labels' fixed widths already span the full columns; any spacing would add up and push
    // each later caption further to the right.
    captions->setSpacing(0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label2);
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(lblWait);
    layout->addLayout(captions);
    layout->addWidget(ZList, 1);
    layout->addLayout(buttons);

    // Twips are 1440 to the inch, so this is about 6.3 by 3.9 inches.
    platform::FixSizeInTwips(this, 9105, 5685);
    platform::PlaceOnScreen(this, 2, 3);
}

// Left to QDialog, Esc would call reject(), which hides the dialog without a close event and so
// would bypass the check in closeEvent. Going through close() keeps one rule for Esc, the button
// and the title bar.
void frmTechList::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Close button's: it acts only while Close is usable.
    if (event->key() == Qt::Key_Escape) {
        if (cmdClose->isEnabled())
            close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmTechList::closeEvent(QCloseEvent *event)
{
    // The window stays while a listing is built into it.
    if (!cmdClose->isEnabled()) {
        // Ignoring the event keeps the window shown and undeleted, so code still adding rows to
        // ZList keeps valid pointers.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Title, blank line, column header and a rule of 79 signs come first, then the rows as shown, then
// a second rule, the totals and the footer. With an empty list the two rules simply follow each
// other.
QStringList frmTechList::PrintedLines() const
{
    QStringList lines = {PLab[0]->text(), QString(), PLab[1]->text(), QString(79, u'=')};
    for (int i = 0; i < ZList->count(); ++i)
        lines << ZList->item(i)->text();
    lines << QString(79, u'=') << PLab[2]->text() << QString() << ListingFooterMaker << ListingFooterContact
          << QString();
    return lines;
}

void frmTechList::PrintListing()
{
    platform::ShowHourglass();
    QString error;
    const bool printed = platform::Printing().printLines(Caption, PrintedLines(), QStringLiteral("Courier New"), 10, &error);
    // The pointer goes back to normal before the message, or the user would have to answer it
    // under an hourglass.
    platform::ShowNormalPointer();
    if (!printed)
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Print Error: ") + error);
}

// The main window is the parent, so it deletes this window with itself. The window is not shown
// here, and the reference holds only until the window is deleted.
frmTechList &TechListWindow()
{
    if (!openWindow)
        openWindow = new frmTechList(&MainWindowWidget());
    return *openWindow;
}

frmTechList *OpenTechListWindow() { return openWindow.data(); }

} // namespace kestrow
