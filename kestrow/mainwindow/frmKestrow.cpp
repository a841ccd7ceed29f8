// frmKestrow: the controls, their designed states and the window's layout.
#include "kestrow/mainwindow/frmKestrow.h"

#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/mainwindow/OptionPages.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrow {

namespace {
// The window's designed size in twips.
constexpr double DesignWidth = 6915;
constexpr double DesignHeight = 6435;
// Width in twips that ZipFile starts with; ShowZipName replaces it later. A twip is 1/1440 inch,
// so at 96 pixels to the inch 2715 twips come to 181 pixels.
constexpr double ZipNameWidth = 2715;

using platform::Named;
} // namespace

// The list is built on the first call and then shared, so callers hold a reference to the same
// strings. FillSourceSpecList copies each entry whole into the drop-down, so a chosen entry puts
// its description in braces into the text box along with the pattern.
const QStringList &FileTypeList()
{
    static const QStringList list = {
        QStringLiteral("*.*   { All files }"),       QStringLiteral("*.zip   { Zip files }"),
        QStringLiteral("*.doc   { Documents }"),     QStringLiteral("*.txt   { Text files }"),
        QStringLiteral("*.rtf   { Rich Text Files }"), QStringLiteral("*.htm   { Web Pages }"),
        QStringLiteral("*.bmp   { Bitmaps }"),       QStringLiteral("*.xl?   { Excel files }"),
        QStringLiteral("*.wk?   { 1-2-3 files }"),   QStringLiteral("*.pr?   { Graphics }"),
        QStringLiteral("*.mdb   { MS Access }"),     QStringLiteral("*.cdr   { Corel Draw }"),
        QStringLiteral("*.dwg   { Auto-Cad }"),      QStringLiteral("*.avi   { Video files }"),
        QStringLiteral("*.mid   { Midi files }"),    QStringLiteral("*.tif   { TIFF files }"),
        QStringLiteral("*.pcx   { Pictures }"),      QStringLiteral("*.ico   { Icon files }"),
        QStringLiteral("*.wav   { Sound files }"),   QStringLiteral("*.exe   { Programs }"),
        QStringLiteral("*.com   { Programs }"),      QStringLiteral("*.bat   { Batch files }"),
        QStringLiteral("*.hlp   { Help files }"),    QStringLiteral("*.dll   { Windows DLLs }"),
        QStringLiteral("*.ini   { Ini files }"),
    };
    return list;
}

// The order of the steps matters. BuildLayout, SetTabOrder and ConnectEvents use pointers that
// BuildControls sets. ConnectEvents follows the building so that setting the designed texts and
// tabs runs no handler on a half-made window.
frmKestrow::frmKestrow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKestrow"));
    // A sizable border: the window grows from its designed size, never below it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    BuildControls();
    BuildLayout();
    SetTabOrder();
    ConnectEvents();
    ApplyFolderOpeningRule();
}

// QWidget's destructor deletes the children after this class's own part is gone. A signal or
// filtered event sent during that time would run a handler on members that no longer exist.
frmKestrow::~frmKestrow()
{
    // Controls that go down with the window must not reach its handlers.
    for (QObject *child : findChildren<QObject *>()) {
        // With no signal and no slot named, this cuts every connection from the child to this
        // window, the lambdas that have the window as their context included. The search for
        // children is recursive, so it also reaches inner widgets such as SourceSpec's line edit
        // and SourceFile's viewport.
        disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

// Each control gets a parent here, and Qt's parent ownership deletes it, so the raw pointers in
// the class need no delete. No signal is connected yet, so the values set below reach no handler
// of this window.
void frmKestrow::BuildControls()
{
    Frame1 = Named<QGroupBox>(QStringLiteral("Frame1"), QStringLiteral(" &Source Files "), this);
    SourceSpec = Named<QComboBox>(QStringLiteral("SourceSpec"), Frame1);
    SourceSpec->setEditable(true);
    // By default Enter in an editable combo box adds the typed text to the list, which would mix
    // specifications into the file types.
    SourceSpec->setInsertPolicy(QComboBox::NoInsert);
    // No completion from the list: a typed specification stays as typed, in
    // its letter case too (on leaving the box, a completer would swap a typed
    // "{ All Files }" for the list's "{ All files }").
    SourceSpec->setCompleter(nullptr);
    SourceSpec->setMaxVisibleItems(12);
    // This text is not an entry of FileTypeList, and the drop-down itself stays empty until
    // FillSourceSpecList runs, which keeps whatever text the box then shows.
    SourceSpec->setEditText(QStringLiteral("*.*   (All Files)"));
    // Screen readers announce each control by what it is, not by what it holds.
    SourceSpec->setAccessibleName(QStringLiteral("Source file specification"));
    Frame1->setFocusProxy(SourceSpec);
    cmdList = Named<QPushButton>(QStringLiteral("cmdList"), QStringLiteral(" Br&owse.."), Frame1);
    SourceDrive = Named<platform::DriveList>(QStringLiteral("SourceDrive"), Frame1);
    SourceDir = Named<platform::FolderList>(QStringLiteral("SourceDir"), Frame1);
    SourceFile = Named<QListWidget>(QStringLiteral("SourceFile"), Frame1);
    // Items move to their sorted place as they are added, so a row number tells nothing about the
    // order in which files were added.
    SourceFile->setSortingEnabled(true);
    SourceDrive->setAccessibleName(QStringLiteral("Source drive"));
    SourceDir->setAccessibleName(QStringLiteral("Source folders"));
    SourceFile->setAccessibleName(QStringLiteral("Source files"));

    Frame2 = Named<QGroupBox>(QStringLiteral("Frame2"), QStringLiteral(" Target File an&d Folder "), this);
    ZipFile = Named<QLineEdit>(QStringLiteral("ZipFile"), Frame2);
    // The limit also holds for text set from code: QLineEdit cuts it after 255 characters.
    ZipFile->setMaxLength(255);
    ZipFile->setAccessibleName(QStringLiteral("Target file name"));
    ZipFile->setFixedWidth(platform::TwipsToPixelsX(ZipNameWidth, this));
    Frame2->setFocusProxy(ZipFile);
    ZipExt = Named<QLabel>(QStringLiteral("ZipExt"), QStringLiteral(".zip"), Frame2);
    BLabel = Named<QLabel>(QStringLiteral("BLabel"), QStringLiteral("Click Browse to select files:"), Frame2);
    // BLabel and ZipFile take turns in the same row: ShowZipName shows one and hides the other.
    // The name box is the one showing at first.
    BLabel->hide();
    ZTargLab = Named<QPushButton>(QStringLiteral("ZTargLab"), QStringLiteral(" Bro&wse.."), Frame2);
    ZTargLab->setEnabled(false);
    ZipDrive = Named<platform::DriveList>(QStringLiteral("ZipDrive"), Frame2);
    ZipDir = Named<platform::FolderList>(QStringLiteral("ZipDir"), Frame2);
    ZipDrive->setAccessibleName(QStringLiteral("Target drive"));
    ZipDir->setAccessibleName(QStringLiteral("Target folders"));
    Label1 = Named<QLabel>(QStringLiteral("Label1"), QStringLiteral("Free Space:"), Frame2);
    for (int i = 0; i < 2; ++i) {
        lblFree[i] = Named<QLabel>(QStringLiteral("lblFree(%1)").arg(i), QStringLiteral("xxx"), Frame2);
        lblFree[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    Frame3 = Named<QFrame>(QStringLiteral("Frame3"), this);
    Frame3->setFrameShape(QFrame::StyledPanel);
    cmdDoZip = Named<QPushButton>(QStringLiteral("cmdDoZip"), Frame3);
    // The button is made without a caption, so Mode() is empty until one is set.
    cmdDoZip->setEnabled(false);
    // Qt itself acts on a default button only inside a QDialog. In this plain QWidget,
    // keyPressEvent reads the flag and presses the button, and ApplyCursorKeyMode takes the flag
    // away when the cursor keys are on.
    cmdDoZip->setDefault(true);
    ZSourceLab = Named<QPushButton>(QStringLiteral("ZSourceLab"), QStringLiteral("Sear&ch"), Frame3);
    cmdSets = Named<QPushButton>(QStringLiteral("cmdSets"), QStringLiteral(" Se&ts"), Frame3);
    cmdHelp = Named<QPushButton>(QStringLiteral("cmdHelp"), QStringLiteral(" &Help"), Frame3);
    cmdExit = Named<QPushButton>(QStringLiteral("cmdExit"), QStringLiteral(" E&xit"), Frame3);
    picLights = Named<QLabel>(QStringLiteral("picLights"), Frame3);
    picLights->setAlignment(Qt::AlignCenter);
    // The count must agree with the size of picHold and with both loops over it in DrawLights.
    for (int i = 0; i < 7; ++i) {
        // The picture store lies outside the visible area.
        picHold[i] = Named<QLabel>(QStringLiteral("picHold(%1)").arg(i), this);
        picHold[i]->hide();
    }
    // This needs picLights and every picHold label to exist already. lightsRatio_ starts at 0, so
    // the first call does draw. No picture is showing yet, so DrawLights leaves picLights alone
    // and the next line has to choose one.
    DrawLights();
    picLights->setPixmap(picHold[BusyPicture]->pixmap());

    OptTab = Named<QTabBar>(QStringLiteral("OptTab"), this);
    // The tabs must be added in the order of OptionTab (Zip 0, UnZip 1, About 2), because ShowPage
    // and FocusGained compare the tab index with those values.
    OptTab->addTab(QStringLiteral("Zip"));
    OptTab->addTab(QStringLiteral("UnZip"));
    OptTab->addTab(QStringLiteral("About"));
    OptTab->setTabToolTip(ZipTab, QStringLiteral("Set the Zip options"));
    OptTab->setTabToolTip(UnZipTab, QStringLiteral("Set the Unzip options"));
    OptTab->setTabToolTip(AboutTab, QStringLiteral("About Kestrow Pro"));
    OptTab->setDrawBase(false);
    OptTab->setExpanding(false);

    // The Zip page's boxes stand directly on pages_, while the UnZip and About pages are panels
    // laid over them.
    pages_ = Named<OptionPages>(QStringLiteral("OptionPages"), this);
    FullPath = Named<QCheckBox>(QStringLiteral("FullPath"), QStringLiteral("Store &Full Path to Files in Zip"), pages_);
    SubStruct = Named<QCheckBox>(QStringLiteral("SubStruct"), QStringLiteral("Store Sub-folder Na&mes Only"), pages_);
    SubFiles = Named<QCheckBox>(QStringLiteral("SubFiles"), QStringLiteral("Include Su&b-folder Contents"), pages_);
    UpdateZip = Named<QCheckBox>(QStringLiteral("UpdateZip"), QStringLiteral("&Update or Add New Files Only"), pages_);
    SpanDiscs = Named<QCheckBox>(QStringLiteral("SpanDiscs"), QStringLiteral("S&pan Zip Across Floppy Disks"), pages_);
    SpanDiscs->setEnabled(false);
    MailZip = Named<QCheckBox>(QStringLiteral("MailZip"), QStringLiteral("Insert in New Mail Messa&ge"), pages_);
    MailZip->setEnabled(false);
    Advanced = Named<QCheckBox>(QStringLiteral("Advanced"), QStringLiteral("Set &Advanced Options Active"), pages_);

    UZTabPic = Named<QWidget>(QStringLiteral("UZTabPic"), pages_);
    // The Zip page's boxes stay visible underneath, so the panel must paint its own background or
    // they would show through.
    UZTabPic->setAutoFillBackground(true);
    RestoreDir = Named<QCheckBox>(QStringLiteral("RestoreDir"), QStringLiteral("&Restore Folders from Zip"), UZTabPic);
    ExtractNewer = Named<QCheckBox>(QStringLiteral("ExtractNewer"), QStringLiteral("Extract &Newer Files Only"), UZTabPic);
    CreateTF = Named<QCheckBox>(QStringLiteral("CreateTF"), QStringLiteral("Create Temporar&y Folder"), UZTabPic);
    CTFName = Named<QLineEdit>(QStringLiteral("CTFName"), UZTabPic);
    // CTFName and VirusScan have a use only with a temporary folder, so both stay disabled until
    // CreateTFChanged enables them.
    CTFName->setEnabled(false);
    CTFName->setAccessibleName(QStringLiteral("Temporary folder name"));
    VirusScan = Named<QCheckBox>(QStringLiteral("VirusScan"), QStringLiteral("Start your &Virus Scanner"), UZTabPic);
    VirusScan->setEnabled(false);
    UZTabPic->hide();

    AbTabPic = Named<QWidget>(QStringLiteral("AbTabPic"), pages_);
    AbTabPic->setAutoFillBackground(true);
    cmdOptions = Named<QPushButton>(QStringLiteral("cmdOptions"), QStringLiteral("Opt&ions.."), AbTabPic);
    AbTabPic->hide();

    Zinclab = Named<QLabel>(QStringLiteral("Zinclab"), QStringLiteral("Options Set:"), this);
    SetName = Named<QLabel>(QStringLiteral("SetName"), this);
    QFont bold = SetName->font();
    bold.setBold(true);
    SetName->setFont(bold);

    DZStat1 = Named<platform::StatusBar>(QStringLiteral("DZStat1"), this);
    DZStat2 = Named<platform::StatusBar>(QStringLiteral("DZStat2"), this);

    DragTimer = Named<QTimer>(QStringLiteral("DragTimer"), this);
    // The timer fires once, half a second after start(), and calls the DragTimerFired hook.
    // Starting it again while it runs begins the half second anew.
    DragTimer->setInterval(500);
    DragTimer->setSingleShot(true);

    // Called last so that the controls made above can be found. lblAbout and TabFrame are made
    // later, in BuildLayout, and do not exist yet.
    AssignHelpTopics(this);
}

// Works from the inside out: first the grid of each frame and the pages, then the two columns,
// then the whole window. The smallest size can be worked out only at the end, when the window's
// layout holds everything.
void frmKestrow::BuildLayout()
{
    // Source Files: specification, drive and browse, folders beside files.
    auto *source = new QGridLayout(Frame1);
    source->setContentsMargins(6, 4, 6, 6);
    source->setSpacing(4);
    source->addWidget(SourceSpec, 0, 0, 1, 2);
    source->addWidget(SourceDrive, 1, 0);
    source->addWidget(cmdList, 1, 1);
    source->addWidget(SourceDir, 2, 0);
    source->addWidget(SourceFile, 2, 1);
    source->setColumnStretch(0, 1);
    source->setColumnStretch(1, 1);

    // Target File and Folder: name (or the browse hint), drive and browse,
    // folders beside the free space.
    auto *target = new QGridLayout(Frame2);
    target->setContentsMargins(6, 4, 6, 6);
    target->setSpacing(4);
    // A hidden widget takes no room in a layout, so BLabel moves to the left edge when ZipFile and
    // ZipExt are hidden. The stretch at the end keeps the row from spreading out.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    nameRow->addWidget(ZipFile);
    nameRow->addWidget(ZipExt);
    nameRow->addWidget(BLabel);
    nameRow->addStretch(1);
    target->addLayout(nameRow, 0, 0, 1, 2);
    target->addWidget(ZipDrive, 1, 0);
    target->addWidget(ZTargLab, 1, 1);
    // The folder list spans rows 2 to 4, beside the three lines about free space.
    target->addWidget(ZipDir, 2, 0, 3, 1);
    target->addWidget(Label1, 2, 1, Qt::AlignBottom);
    target->addWidget(lblFree[0], 3, 1);
    target->addWidget(lblFree[1], 4, 1, Qt::AlignTop);
    target->setColumnStretch(0, 3);
    target->setColumnStretch(1, 2);
    // Rows 2 and 4 share the spare height equally. With Label1 at the bottom of its row and
    // lblFree[1] at the top of its own, the three lines stay together: 60 spare pixels put 30
    // above them and 30 below.
    target->setRowStretch(2, 1);
    target->setRowStretch(4, 1);

    // The option pages.
    auto *zipPage = new QVBoxLayout(pages_);
    zipPage->setContentsMargins(8, 6, 6, 6);
    zipPage->setSpacing(3);
    for (QCheckBox *box : {FullPath, SubStruct, SubFiles, UpdateZip, SpanDiscs, MailZip})
        zipPage->addWidget(box);
    zipPage->addStretch(1);
    zipPage->addWidget(Advanced);
    auto *unzipPage = new QVBoxLayout(UZTabPic);
    unzipPage->setContentsMargins(8, 6, 6, 6);
    unzipPage->setSpacing(3);
    unzipPage->addWidget(RestoreDir);
    unzipPage->addWidget(ExtractNewer);
    unzipPage->addWidget(CreateTF);
    auto *folderRow = new QHBoxLayout;
    // The left margin sets the name box in under CreateTF, the box that enables it.
    folderRow->setContentsMargins(20, 0, 0, 0);
    folderRow->addWidget(CTFName);
    unzipPage->addLayout(folderRow);
    unzipPage->addWidget(VirusScan);
    unzipPage->addStretch(1);
    auto *aboutPage = new QVBoxLayout(AbTabPic);
    aboutPage->setContentsMargins(10, 8, 10, 8);
    auto *about = Named<QLabel>(QStringLiteral("lblAbout"),
                                QStringLiteral("<b>Kestrow Pro</b><br>Zip file manager<br><br>"
                                               "Zip and unzip files, folders and selections; "
                                               "keep your choices as option sets."),
                                AbTabPic);
    about->setWordWrap(true);
    aboutPage->addWidget(about);
    aboutPage->addStretch(1);
    aboutPage->addWidget(cmdOptions, 0, Qt::AlignLeft);
    pages_->setOverlays(UZTabPic, AbTabPic, Advanced);

    auto *tabFrame = Named<QFrame>(QStringLiteral("TabFrame"), this);
    tabFrame->setFrameShape(QFrame::StyledPanel);
    auto *tabFrameLayout = new QVBoxLayout(tabFrame);
    tabFrameLayout->setContentsMargins(0, 0, 0, 0);
    // pages_ was made as a child of the window; adding it to this layout makes tabFrame its
    // parent.
    tabFrameLayout->addWidget(pages_);

    // The button column.
    auto *buttons = new QGridLayout(Frame3);
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setSpacing(4);
    buttons->addWidget(picLights, 0, 0);
    buttons->addWidget(cmdDoZip, 0, 1);
    buttons->addWidget(ZSourceLab, 1, 0);
    buttons->addWidget(cmdSets, 1, 1);
    buttons->addWidget(cmdHelp, 2, 0);
    buttons->addWidget(cmdExit, 2, 1);
    cmdDoZip->setMinimumHeight(platform::TwipsToPixelsY(420, this));

    auto *setRow = new QHBoxLayout;
    // The set's name stands a blank after "Options Set:" (the column below
    // has no spacing of its own to lend).
    setRow->setSpacing(Zinclab->fontMetrics().horizontalAdvance(u' '));
    setRow->addWidget(Zinclab);
    setRow->addWidget(SetName, 1);

    auto *right = new QVBoxLayout;
    // The tab strip must touch the frame below it, so the column has no general spacing and the
    // gaps are added singly.
    right->setSpacing(0);
    right->addLayout(setRow);
    right->addSpacing(4);
    right->addWidget(OptTab);
    right->addWidget(tabFrame, 1);
    right->addSpacing(6);
    right->addWidget(Frame3);

    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(Frame1, 5);
    left->addWidget(Frame2, 4);

    auto *panes = new QHBoxLayout;
    panes->setSpacing(8);
    // The factors 11 and 9 are only the starting split, 55 to 45 per cent; resizeEvent replaces
    // them, which is why the layout is kept in panes_.
    panes->addLayout(left, 11);
    panes->addLayout(right, 9);
    panes_ = panes;

    auto *status = new QHBoxLayout;
    status->setSpacing(2);
    status->addWidget(DZStat1, 2);
    status->addWidget(DZStat2, 3);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(6, 6, 6, 2);
    window->setSpacing(4);
    window->addLayout(panes, 1);
    window->addLayout(status);

    // The designed size, or what the fonts of this desktop need, is the
    // smallest; a grown window gives the extra room to the lists.
    const QSize design = platform::TwipsToPixels(DesignWidth, DesignHeight, this);
    // Width and height are compared separately. At 96 pixels to the inch the design is 461 by 429
    // pixels; if the fonts need 480 by 400, the smallest size becomes 480 by 429.
    setMinimumSize(design.expandedTo(window->totalMinimumSize()));
    resize(minimumSize());
    // The shares are scaled by the smallest width so that resizeEvent can add growth to them in
    // whole numbers. They can be set after resize() because Qt holds back the resize event of a
    // hidden window until it is about to be shown.
    leftShare_ = 11 * minimumWidth();
    rightShare_ = 9 * minimumWidth();
}

void frmKestrow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns keep their designed shares of the smallest width; the
    // extra width goes to the left one, the source and target lists.
    const int growth = std::max(0, width() - minimumWidth());
    // The factors add up to 20 times the window's width, so the right column stays at 9/20 of the
    // smallest width. Leaving out margins, with a smallest width of 460 and a present one of 560
    // they are 5060 + 2000 = 7060 and 4140: the right column keeps 207 pixels and the left goes
    // from 253 to 353.
    panes_->setStretch(0, leftShare_ + 20 * growth);
    panes_->setStretch(1, rightShare_);
}

void frmKestrow::SetTabOrder()
{
    // The Zip page's boxes come before the UnZip page's; MailZip is the last
    // Zip-page box (the focus passing relies on this order).
    QWidget *order[] = {SourceSpec, SourceDrive, cmdList, SourceDir, SourceFile, ZipFile, ZipDrive, ZTargLab,
                        ZipDir, FullPath, SubStruct, SubFiles, UpdateZip, SpanDiscs, MailZip, RestoreDir,
                        ExtractNewer, CreateTF, CTFName, VirusScan, Advanced, cmdOptions, cmdDoZip, ZSourceLab,
                        cmdSets, cmdHelp, cmdExit};
    // Each call hooks one control behind the one before it, so the pairs must be set from front to
    // back to form a single chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    OptTab->setFocusPolicy(Qt::NoFocus);
    // The tab strip takes no focus, so the keyboard turns its pages as in a
    // tabbed dialog: Ctrl+PgDown / Ctrl+Tab forwards, Ctrl+PgUp / Ctrl+Shift+Tab back.
    const auto turn = [this](int by) {
        // Adding the count first keeps the sum from going negative, since % in C++ keeps the sign.
        // From Zip, one step back gives (0 - 1 + 3) % 3 = 2, About; from About, one step on gives
        // (2 + 1 + 3) % 3 = 0, Zip.
        OptTab->setCurrentIndex((OptTab->currentIndex() + by + OptTab->count()) % OptTab->count());
    };
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [turn] { turn(1); });
    // Qt reports Tab with Shift held as Key_Backtab, so a sequence with Key_Tab would not match
    // here.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [turn] { turn(-1); });
}

// The caption is the only record of the mode, so setting the text of cmdDoZip changes the mode,
// and the text must match the Mode constants exactly.
QString frmKestrow::Mode() const { return cmdDoZip->text(); }

int frmKestrow::CurrentPage() const { return OptTab->currentIndex(); }

void frmKestrow::FillSourceSpecList()
{
    // Filling the list is not a change of the specification.
    const QString text = SourceSpec->currentText();
    // clear() empties the text, and adding items to an empty combo box makes the first one
    // current, so the old text has to be put back. Each step can emit currentTextChanged at once,
    // so the flag stays up until the text is restored.
    fillingSpecList_ = true;
    SourceSpec->clear();
    SourceSpec->addItems(FileTypeList());
    SourceSpec->setEditText(text);
    fillingSpecList_ = false;
}

// All four lists must work from the same places: the handler of ZipDir's pathChanged looks its
// folder up among ZipDrive's places.
void frmKestrow::SetPlaces(const QList<platform::Place> &places)
{
    SourceDrive->setPlaces(places);
    ZipDrive->setPlaces(places);
    SourceDir->setPlaces(places);
    ZipDir->setPlaces(places);
}

// The caption of cmdDoZip must already be set for the new mode, because the extension's visibility
// is decided from Mode() here and does not follow a later change by itself.
void frmKestrow::ShowZipName(bool shown, double widthTwips)
{
    ZipFile->setFixedWidth(platform::TwipsToPixelsX(widthTwips, this));
    ZipFile->setVisible(shown);
    // In the Un-Zip family the box holds the entries to take, not a zip name.
    ZipExt->setVisible(shown && Mode() == Mode::Zip);
    // The hint lies under the name box and shows whenever the box is hidden.
    BLabel->setVisible(!shown);
}

void frmKestrow::DrawLights()
{
    const qreal ratio = devicePixelRatioF();
    // showEvent and the screen change both call this freely; nothing is redrawn while the pixel
    // ratio stays the same.
    if (lightsRatio_ == ratio)
        return;
    lightsRatio_ = ratio;
    // The lights keep showing the same picture, now drawn for this screen.
    int shown = -1;
    // Copies of a pixmap share one cache key, so the key tells which stored picture picLights
    // shows. This must be found out before the next loop, which gives every stored picture a new
    // key.
    for (int i = 0; i < 7; ++i)
        if (!picHold[i]->pixmap().isNull() && picHold[i]->pixmap().cacheKey() == picLights->pixmap().cacheKey())
            shown = i;
    const int lamp = platform::TwipsToPixelsY(225, this);
    for (int i = 0; i < 7; ++i)
        picHold[i]->setPixmap(LightsPicture(i, lamp, ratio));
    if (shown >= 0)
        picLights->setPixmap(picHold[shown]->pixmap());
}

} // namespace kestrow
