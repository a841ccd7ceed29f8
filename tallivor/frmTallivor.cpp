/*
 * Builds the main window and connects its controls to the methods that count, sort and report. The
 * constructor makes the controls first, then sizes and places the window, fills the drive list and
 * starts watching the keys. A filter on the application sees key presses before the controls do
 * and turns F1, Escape and Enter into help, Stop and Count. The first showing queues the command
 * line, and closing or destroying the window clears counting_ so that a running walk ends.
 */
#include "tallivor/frmTallivor.h"

#include "tallivor/ExtensionList.h"
#include "tallivor/SummaryFormat.h"
#include "tallivor/TallivorPicture.h"
#include "tallivor/frmHelp.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"
#include "platform/WindowRaise.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tallivor {

namespace {

using platform::Named;

// The widest of the texts in the label's font, each digit drawn as the
// font's widest digit (digits need not all be equally wide).
int WidestText(const QLabel *label, const QStringList &texts)
{
    const QFontMetrics metrics(label->font());
    QChar widestDigit = u'0';
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    int widest = 0;
    // A copy of each text is taken, because its digits are overwritten: with 8 as the widest
    // digit, "1,204" is measured as "8,888".
    for (QString text : texts) {
        for (QChar &c : text)
            if (c.isDigit())
                c = widestDigit;
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

// A figure label wide enough for every text it can be given.
QLabel *ValueLabel(const char *name, const QStringList &widestTexts)
{
    QLabel *label = Named<QLabel>(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QMargins margins = label->contentsMargins();
    // The margin and the frame lie on both sides of the text, hence twice each; without them the
    // widest figure would be cut off.
    label->setMinimumWidth(WidestText(label, widestTexts) + 2 * label->margin() + 2 * label->frameWidth()
                           + margins.left() + margins.right());
    return label;
}

} // namespace

// An empty programFolder means the folder of the executable. The command line is only stored here
// and is run after the first showing.
frmTallivor::frmTallivor(const QString &commandLine, const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint),
      programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder),
      commandLine_(commandLine)
{
    setObjectName(QStringLiteral("frmTallivor"));
    // The raise server at the end is given this title, so it has to be set before that.
    setWindowTitle(QStringLiteral("Tallivor File Summarizer"));
    // Everything below uses the controls or the size they need, so they are built first.
    buildControls();
    // The lists and their columns take the room of a grown window; the
    // smallest size is what the controls need, so it fits a small screen.
    platform::GrowFromTwips(this, 6585, 5580);
    place();

    // Loading: open the root of the drive shown, then the version text.
    fillDriveList();
    // Events still pending are handled first, so the version text is written after whatever they
    // change.
    QApplication::processEvents();
    setStatus(QStringLiteral("Version ") + QStringLiteral("32.00") + QStringLiteral(" - 1996"), Qt::AlignCenter);
    lblStartDir->setText(dirStart->path());

    // The key preview: the window sees keys before its controls.
    qApp->installEventFilter(this);
    raiseServer_ = new platform::WindowRaiseServer(this, windowTitle(), this);
}

// Ends a running walk and deletes the help window. The base class deletes the controls only
// afterwards, so the help window is gone before the CKeys box it mirrors.
frmTallivor::~frmTallivor()
{
    counting_ = false;
    if (help_)
        delete help_;
}

void frmTallivor::place() { platform::PlaceOnScreen(this, 2, 3); }

// Puts the parts together: start frame and list side by side, then the figures, the folder being
// searched and the buttons. The CKeys handler uses cmdCount and dirStart, so its box comes last.
void frmTallivor::buildControls()
{
    auto *top = new QHBoxLayout;
    top->addWidget(buildStartFrame(), 0);
    top->addWidget(buildListArea(), 1);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(6);
    // Only this row has a stretch factor, so it takes the extra height.
    main->addLayout(top, 1);
    main->addWidget(buildResultArea());
    lblSearchDir = Named<QLabel>("lblSearchDir");
    lblSearchDir->setFrameShape(QFrame::Panel);
    lblSearchDir->setFrameShadow(QFrame::Sunken);
    lblSearchDir->setMinimumWidth(200);
    // The width of the text is ignored in the layout; a long path would otherwise widen the window
    // during a count.
    lblSearchDir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    main->addWidget(lblSearchDir);
    main->addWidget(buildButtonRow());

    // Never shown and in no layout: the box merely holds the option, and its signal passes a
    // change on.
    CKeys = Named<QCheckBox>("CKeys", this);
    CKeys->setVisible(false);
    connect(CKeys, &QCheckBox::toggled, this, [this](bool on) {
        // Count is the default button only without the cursor-key option.
        cmdCount->setDefault(!on);
        // With the option on, Enter opens a folder in place of a click, which is why Count must
        // give up Enter at the same time.
        dirStart->setClickOpens(!on);
        dirStart->setEnterOpens(on);
    });
}

// Makes the frame with the drive, the folder and the two scan options. The caller puts it in a
// layout, which gives it its parent.
QWidget *frmTallivor::buildStartFrame()
{
    auto *frame = Named<QGroupBox>("fraStartIn", QStringLiteral(" Start In: "));
    drvStart = Named<platform::DriveList>("drvStart");
    dirStart = Named<platform::FolderList>("dirStart");
    drvStart->setAccessibleName(QStringLiteral("Start in drive"));
    dirStart->setAccessibleName(QStringLiteral("Start in folder"));
    dirStart->setProperty("Tag", QStringLiteral("DIR"));
    // Tallivor's folder list shows the whole chain from the file system's
    // root, whichever place holds the folder, in the user's language order;
    // Space opens the highlighted folder in both modes.
    dirStart->setPlaces({platform::Place{QStringLiteral("/"), QStringLiteral("/"), QString(), false}});
    dirStart->setLocaleAwareOrder(true);
    dirStart->setSpaceOpens(true);
    lblStartDir = Named<QLabel>("lblStartDir");
    lblStartDir->setWordWrap(true);
    lblStartDir->setMinimumWidth(170);
    // As with the search line, a long path wraps within the frame and does not widen it.
    lblStartDir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chkSubs = Named<QCheckBox>("chkSubs", QStringLiteral("Include Sub-fol&der Contents"));
    // Checked before its signal is connected, so stopAndClear does not run while other controls
    // are still to be made.
    chkSubs->setChecked(true);
    chkQuiet = Named<QCheckBox>("chkQuiet", QStringLiteral("Use '&Quiet' Mode Scanning"));

    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(drvStart);
    layout->addWidget(dirStart, 1);
    layout->addWidget(lblStartDir);
    layout->addWidget(chkSubs);
    layout->addWidget(chkQuiet);
    // As wide as the design, or as its captions need in a larger font.
    frame->setFixedWidth(std::max(220, layout->minimumSize().width()));

    connect(drvStart, &platform::DriveList::driveChanged, this, &frmTallivor::driveChanged);
    connect(dirStart, &platform::FolderList::pathChanged, this, &frmTallivor::folderChanged);
    connect(dirStart, &platform::FolderList::openRefused, this, &frmTallivor::folderRefused);
    // Figures counted with the other setting would no longer match the box, so a change stops the
    // count and clears them.
    connect(chkSubs, &QCheckBox::toggled, this, [this] { stopAndClear(); });
    return frame;
}

// Makes the two lists and the picture in one place, on top of each other, with the sort buttons
// below.
QWidget *frmTallivor::buildListArea()
{
    auto *area = new QWidget;
    auto *stackHolder = new QWidget;
    auto *stack = new QStackedLayout(stackHolder);
    // With StackAll the layout leaves every page visible, so showing, hiding and raising decide
    // which one is seen.
    stack->setStackingMode(QStackedLayout::StackAll);
    lstFiles = new ExtensionList(true);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstUnsort = new ExtensionList(false);
    lstUnsort->setObjectName(QStringLiteral("lstUnsort"));
    lstFiles->setAccessibleName(QStringLiteral("Extensions"));
    lstUnsort->setAccessibleName(QStringLiteral("Extensions, sorted"));
    picAbout = new TallivorPicture;
    picAbout->setObjectName(QStringLiteral("picAbout"));
    stack->addWidget(lstFiles);
    stack->addWidget(lstUnsort);
    stack->addWidget(picAbout);
    lstUnsort->hide();
    // The first page added is the current one, so the picture has to be raised to cover lstFiles.
    picAbout->raise();

    cmdTypeSort = Named<QPushButton>("cmdTypeSort", QStringLiteral("Sort by &Type"));
    cmdSizeSort = Named<QPushButton>("cmdSizeSort", QStringLiteral("Sort by &Size"));
    cmdNumSort = Named<QPushButton>("cmdNumSort", QStringLiteral("Sort by &No."));
    auto *sorts = new QHBoxLayout;
    for (QPushButton *button : {cmdTypeSort, cmdSizeSort, cmdNumSort}) {
        // There is nothing to sort before a count.
        button->setEnabled(false);
        button->setAutoDefault(false);
        sorts->addWidget(button);
    }

    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(stackHolder, 1);
    layout->addLayout(sorts);
    stackHolder->setMinimumSize(300, 150);

    // Both lists lead to the same method, so the figures follow the selection in whichever list is
    // used.
    connect(lstFiles, &QListWidget::currentRowChanged, this, [this] { ShowTypeTotals(); });
    connect(lstUnsort, &QListWidget::currentRowChanged, this, [this] { ShowTypeTotals(); });
    connect(cmdTypeSort, &QPushButton::clicked, this, &frmTallivor::SortByType);
    // The two value sorts share one method; the column and the button tell it which was asked for.
    connect(cmdSizeSort, &QPushButton::clicked, this, [this] { SortByValue(Bytes, cmdSizeSort); });
    connect(cmdNumSort, &QPushButton::clicked, this, [this] { SortByValue(Files, cmdNumSort); });
    return area;
}

// Makes the choice of file classes and the labels for the figures of one extension and of all
// files.
QWidget *frmTallivor::buildResultArea()
{
    auto *area = new QWidget;
    SelAttr = Named<QGroupBox>("SelAttr", QStringLiteral(" Included Files "));
    optAll = Named<QRadioButton>("optAll", QStringLiteral("&All Files"));
    optNormal = Named<QRadioButton>("optNormal", QStringLiteral("Nor&mal Files"));
    optReadOnly = Named<QRadioButton>("optReadOnly", QStringLiteral("&Read Only"));
    optSysHidden = Named<QRadioButton>("optSysHidden", QStringLiteral("Sys/&Hidden"));
    optArchive = Named<QRadioButton>("optArchive", QStringLiteral("Ar&chive Files"));
    // Set before the connections below, so classChanged is not called before the labels exist.
    optAll->setChecked(true);
    // Placing the buttons in this box makes them siblings, and Qt then allows only one of them to
    // be checked.
    auto *choices = new QGridLayout(SelAttr);
    choices->addWidget(optAll, 0, 0);
    choices->addWidget(optNormal, 1, 0);
    choices->addWidget(optReadOnly, 2, 0);
    choices->addWidget(optSysHidden, 0, 1);
    choices->addWidget(optArchive, 1, 1);
    for (QRadioButton *option : {optAll, optNormal, optReadOnly, optSysHidden, optArchive}) {
        option->setEnabled(false);
        // Switching from one option to another emits toggled twice, once for the button going off
        // and once for the one going on, so classChanged runs for both.
        connect(option, &QRadioButton::toggled, this, &frmTallivor::classChanged);
    }

    lblSelExt = Named<QLabel>("lblSelExt");
    // The figures are 64-bit tallies: each label has room for the largest.
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    // In an English locale this is 9,223,372,036,854,775,807.
    const QStringList numbers{GroupedNumber(Largest)};
    // The three forms a size can take: 8,796,093,022,208.0 Mb for the largest, "< 0.1 kb" for one
    // byte, and 920.0 kb as the last size before Mb begins. The padding is trimmed, or its blanks
    // would be measured too.
    const QStringList sizes{SizeText(Largest, 12).trimmed(), SizeText(1, 12).trimmed(),
                            SizeText(920 * 1024, 12).trimmed()};
    // Gives "100%" and "< 1%", the two widest shares.
    const QStringList shares{WindowShareText(1, 1), WindowShareText(1, Largest)};
    lblFilSelect = ValueLabel("lblFilSelect", numbers);
    lblTotSelect = ValueLabel("lblTotSelect", numbers);
    lblKSelect = ValueLabel("lblKSelect", sizes);
    lblPCSelect = ValueLabel("lblPCSelect", shares);
    lblTotNum = ValueLabel("lblTotNum", numbers);
    lblTotBytes = ValueLabel("lblTotBytes", numbers);
    lblTotKB = ValueLabel("lblTotKB", sizes);
    lblTotPC = ValueLabel("lblTotPC", shares);

    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(6);
    figures->addWidget(Named<QLabel>("lblTypeCaption", QStringLiteral("Total For Type")), 0, 0);
    figures->addWidget(lblSelExt, 0, 1);
    figures->addWidget(Named<QLabel>("lblFilesCaption", QStringLiteral("Files :")), 1, 0);
    figures->addWidget(lblFilSelect, 1, 1);
    figures->addWidget(Named<QLabel>("lblBytesCaption", QStringLiteral("Bytes:")), 2, 0);
    figures->addWidget(lblTotSelect, 2, 1);
    auto *selectShare = new QHBoxLayout;
    selectShare->addWidget(lblKSelect);
    selectShare->addWidget(lblPCSelect);
    // Size and share sit side by side across both columns, so they do not widen the caption
    // column.
    figures->addLayout(selectShare, 3, 0, 1, 2);

    figures->addWidget(Named<QLabel>("lblAllCaption", QStringLiteral("Total All Files:")), 0, 2);
    figures->addWidget(lblTotNum, 0, 3);
    figures->addWidget(Named<QLabel>("lblAllBytesCaption", QStringLiteral("Bytes :")), 1, 2);
    figures->addWidget(lblTotBytes, 1, 3);
    auto *allShare = new QHBoxLayout;
    allShare->addWidget(lblTotKB);
    allShare->addWidget(lblTotPC);
    figures->addLayout(allShare, 2, 2, 1, 2);
    // Spare width goes to the columns of the figures, and the captions keep their own width.
    figures->setColumnStretch(1, 1);
    figures->setColumnStretch(3, 1);

    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SelAttr);
    layout->addLayout(figures, 1);
    return area;
}

// Makes the command buttons. Count and Exit can be used from the start; the others begin disabled,
// as there is no count to stop and no result to report.
QWidget *frmTallivor::buildButtonRow()
{
    auto *row = new QWidget;
    cmdCount = Named<QPushButton>("cmdCount", QStringLiteral("&Count"));
    cmdStop = Named<QPushButton>("cmdStop", QStringLiteral("St&op"));
    cmdList = Named<QPushButton>("cmdList", QStringLiteral("&List"));
    cmdPrint = Named<QPushButton>("cmdPrint", QStringLiteral("&Print"));
    cmdFile = Named<QPushButton>("cmdFile", QStringLiteral("To &File"));
    cmdExit = Named<QPushButton>("cmdExit", QStringLiteral("E&xit"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : {cmdCount, cmdStop, cmdList, cmdPrint, cmdFile, cmdExit}) {
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    // The window is a plain QWidget, which does not press a default button as a QDialog would. The
    // flag is what eventFilter asks when Enter comes.
    cmdCount->setDefault(true);
    cmdStop->setEnabled(false);
    cmdList->setEnabled(false);
    cmdPrint->setEnabled(false);
    cmdFile->setEnabled(false);

    connect(cmdCount, &QPushButton::clicked, this, &frmTallivor::Count);
    connect(cmdStop, &QPushButton::clicked, this, &frmTallivor::Stop);
    connect(cmdExit, &QPushButton::clicked, this, &frmTallivor::Exit);
    connect(cmdList, &QPushButton::clicked, this, &frmTallivor::ListReport);
    connect(cmdPrint, &QPushButton::clicked, this, &frmTallivor::PrintReport);
    connect(cmdFile, &QPushButton::clicked, this, &frmTallivor::FileReport);
    return row;
}

bool frmTallivor::cursorKeys() const { return CKeys->isChecked(); }

// Goes through the box, so its signal also updates the default button and the folder list; setting
// the present value again does nothing.
void frmTallivor::setCursorKeys(bool on) { CKeys->setChecked(on); }

// Receives the events of the whole application. An answer of true swallows the key; false lets it
// go on to the control.
bool frmTallivor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys for other windows, such as help, are left alone, as are events sent to objects that are
    // not widgets.
    if (!widget || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Shift and the keypad flag are not in this mask, so Enter on the keypad still counts.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_F1:
        showHelp();
        return true;
    case Qt::Key_Escape:
        // St&op is the cancel button.
        if (cmdStop->isEnabled())
            cmdStop->click();
        // Swallowed even when Stop is disabled, so Escape has no other effect in this window.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button takes Enter itself; otherwise the default button does.
        if (qobject_cast<QPushButton *>(widget))
            return false;
        if (cmdCount->isDefault()) {
            if (cmdCount->isEnabled())
                cmdCount->click();
            // Swallowed also while Count is disabled, so the focused control does not act on Enter
            // instead.
            return true;
        }
        // With the cursor-key option on, Enter belongs to the focused control, so the folder list
        // can open the highlighted folder.
        return false;
    default:
        return false;
    }
}

void frmTallivor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, after being hidden for instance; the command line runs
    // the first time only.
    if (commandLineDone_)
        return;
    // Set before the call is queued, so another show event cannot queue a second run.
    commandLineDone_ = true;
    // Run once the window is on screen, after the events of showing it.
    QMetaObject::invokeMethod(this, [this] { runCommandLine(commandLine_); }, Qt::QueuedConnection);
}

// Clears the flag first, so a running walk ends at its next check, then closes the help window,
// which is a window of its own and would otherwise stay open.
void frmTallivor::closeEvent(QCloseEvent *event)
{
    counting_ = false;
    if (help_)
        help_->close();
    QWidget::closeEvent(event);
}

} // namespace tallivor
