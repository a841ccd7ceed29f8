// frmAdvanced: controls, enabling by mode and the option handlers.
#include "kestrow/mainwindow/frmAdvanced.h"

#include "common/CommandPath.h"
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/ProgramState.h"
#include "platform/InstalledLayout.h"
#include "platform/NamedControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrow {

// ViewZipChanged tells the two options apart by the caption's first character, "V" here and "&" in
// TestCaption. A reworded or translated caption must keep that difference.
const QString frmAdvanced::ViewCaption = QStringLiteral("View &Technical Contents List");
const QString frmAdvanced::TestCaption = QStringLiteral("&Test Integrity of Zip Contents");

namespace {
constexpr int AdvancedHelpTopic = 203;
// Bits of App().AccessFlags; a set bit takes the feature away. With flags of 66 (64 + 2) both
// passwords and moving files are barred, with 64 only moving.
constexpr uint16_t PasswordRestriction = 2;
constexpr uint16_t MoveRestriction = 64;

using platform::Named;

bool PasswordsAllowed() { return !(App().AccessFlags & PasswordRestriction); }
} // namespace

// The installed layout's folder wins; the set folder steps in when that is empty. The constructor
// leaves ListPath blank, so Reset or ResetListPath is what puts this value there.
QString DefaultListPath()
{
    const QString folder = platform::DefaultListFolder(App().ProgramFolder);
    return common::WithoutTrailingSeparator(folder.isEmpty() ? App().SetFolder : folder);
}

// Builds the controls, then the layouts, and connects the signals last. The starting values set on
// the way therefore run no handlers, which would otherwise reach into the main window during
// construction.
frmAdvanced::frmAdvanced(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAdvanced"));
    setWindowTitle(AdvancedCaption);
    // A small fixed tool window: no minimise or maximise button, no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Frame1 = Named<QGroupBox>(QStringLiteral("Frame1"), QStringLiteral("Zip Options"), this);
    MaxComp = Named<QCheckBox>(QStringLiteral("MaxComp"), QStringLiteral("Use Maximal &Compression"), Frame1);
    MoveFiles = Named<QCheckBox>(QStringLiteral("MoveFiles"), QStringLiteral("&Move Files Into Zip File"), Frame1);
    // Boxes that depend on the mode start disabled and wait for SetZipMode or SetUnzipMode.
    MoveFiles->setEnabled(false);
    SysFiles = Named<QCheckBox>(QStringLiteral("SysFiles"), QStringLiteral("Include &System/Hidden Files"), Frame1);
    IndivZip = Named<QCheckBox>(QStringLiteral("IndivZip"), QStringLiteral("Create as &Individual Zip Files"), Frame1);
    IndivZip->setEnabled(false);
    Mangle = Named<QCheckBox>(QStringLiteral("Mangle"), QStringLiteral("Co&nvert Long File Names for"), Frame1);
    lblMangle = Named<QLabel>(QStringLiteral("lblMangle"), QStringLiteral("Maximum Compatibility"), Frame1);
    StoreLinks = Named<QCheckBox>(QStringLiteral("StoreLinks"), QStringLiteral("Keep Symbolic Lin&ks as Links"), Frame1);

    Frame2 = Named<QGroupBox>(QStringLiteral("Frame2"), QStringLiteral("Unzip Options"), this);
    AutoOverwrite = Named<QCheckBox>(QStringLiteral("AutoOverwrite"), QStringLiteral("Auto-&Overwrite Existing Files"), Frame2);
    AutoOverwrite->setEnabled(false);
    ViewZip = Named<QCheckBox>(QStringLiteral("ViewZip"), ViewCaption, Frame2);
    ViewZip->setEnabled(false);
    TryFixZip = Named<QCheckBox>(QStringLiteral("TryFixZip"), QStringLiteral("&Attempt to Fix Damaged Zip"), Frame2);
    TryFixZip->setTristate(true);
    TryFixZip->setEnabled(false);
    ListToFile = Named<QCheckBox>(QStringLiteral("ListToFile"), QStringLiteral("&List Zip Contents To File ..."), Frame2);
    ListToFile->setEnabled(false);
    Label1 = Named<QLabel>(QStringLiteral("Label1"), QStringLiteral("File Name:"), Frame2);
    ListFile = Named<QLabel>(QStringLiteral("ListFile"), QStringLiteral("zip_file.lst"), Frame2);
    ColourListFile();
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    ListFile->installEventFilter(this);
    // Never shown: the label only stores the list file's folder, next to the name in ListFile.
    ListPath = Named<QLabel>(QStringLiteral("ListPath"), Frame2);
    ListPath->hide();

    Frame3 = Named<QGroupBox>(QStringLiteral("Frame3"), QStringLiteral("General Options"), this);
    Freshen = Named<QCheckBox>(QStringLiteral("Freshen"), QStringLiteral("Freshen &Existing Files Only"), Frame3);
    IncPassword = Named<QCheckBox>(QStringLiteral("IncPassword"), QStringLiteral("Pass&word  Encryption Active"), Frame3);
    DragAccept = Named<QCheckBox>(QStringLiteral("DragAccept"), QStringLiteral("Allow &Drag and Drop of Files"), Frame3);
    // Checked before ConnectEvents, so DragAcceptChanged does not start the drag timer yet.
    DragAccept->setChecked(true);
    AutoRefresh = Named<QCheckBox>(QStringLiteral("AutoRefresh"), QStringLiteral("A&uto-Refresh File Displays"), Frame3);
    AutoRefresh->setChecked(true);
    StartAdvanced = Named<QCheckBox>(QStringLiteral("StartAdvanced"), QStringLiteral("Ad&vanced Options Active On"), Frame3);
    lblStartUp = Named<QLabel>(QStringLiteral("lblStartUp"), QStringLiteral("Program Start-Up"), Frame3);

    cmdExitAdv = Named<QPushButton>(QStringLiteral("cmdExitAdv"), QStringLiteral("&Hide"), this);
    cmdExitAdv->setDefault(true);
    cmdReset = Named<QPushButton>(QStringLiteral("cmdReset"), QStringLiteral("&Reset"), this);
    cmdHelp = Named<QPushButton>(QStringLiteral("cmdHelp"), QStringLiteral("Help"), this);

    // A check box's second line sits under its caption.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    // The indent is the indicator's width plus the gap before the caption, both asked from the
    // style, so the lines align in any desktop theme.
    auto secondLine = [indent](QLabel *label) { label->setContentsMargins(indent, 0, 0, 0); };
    secondLine(lblMangle);
    secondLine(lblStartUp);

    auto *zip = new QVBoxLayout(Frame1);
    zip->setSpacing(2);
    for (QWidget *w : std::initializer_list<QWidget *>{MaxComp, MoveFiles, SysFiles, IndivZip, Mangle, lblMangle, StoreLinks})
        zip->addWidget(w);
    zip->addStretch(1);
    auto *unzip = new QVBoxLayout(Frame2);
    unzip->setSpacing(2);
    for (QWidget *w : std::initializer_list<QWidget *>{AutoOverwrite, ViewZip, TryFixZip, ListToFile})
        unzip->addWidget(w);
    auto *fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(indent, 0, 0, 0);
    fileRow->addWidget(Label1);
    fileRow->addWidget(ListFile, 1);
    unzip->addLayout(fileRow);
    unzip->addStretch(1);
    auto *general = new QVBoxLayout(Frame3);
    general->setSpacing(2);
    for (QWidget *w : std::initializer_list<QWidget *>{Freshen, IncPassword, DragAccept, AutoRefresh, StartAdvanced, lblStartUp})
        general->addWidget(w);
    general->addStretch(1);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdExitAdv);
    buttons->addWidget(cmdReset);
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    grid->addWidget(Frame1, 0, 0);
    grid->addWidget(Frame2, 0, 1);
    grid->addWidget(Frame3, 1, 0);
    grid->addLayout(buttons, 1, 1);
    // The window keeps to the size its contents ask for and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The window is placed before it is first shown: it takes its laid-out
    // size now, not the default size of a window that was never shown.
    grid->activate();

    SetHelpTopic(this, AdvancedHelpTopic);
    ConnectEvents();
}

// closeEvent sets mainUnchecked_ once it has taken care of the box itself, so this acts only when
// the window is destroyed without a real close.
frmAdvanced::~frmAdvanced()
{
    // Unloading the window clears the main window's box that shows it.
    if (!mainUnchecked_ && MainWindowLoaded())
        MainWindow().Advanced->setChecked(false);
}

// These signals answer to changes made by code as well as by the user, so Reset and the exclusions
// below run the same handlers. TryFixZip uses stateChanged because toggled cannot report its
// third, greyed state.
void frmAdvanced::ConnectEvents()
{
    connect(cmdExitAdv, &QPushButton::clicked, this, &QWidget::hide);
    connect(cmdReset, &QPushButton::clicked, this, &frmAdvanced::Reset);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(AdvancedHelpTopic); });
    connect(Freshen, &QCheckBox::toggled, this, &frmAdvanced::FreshenChanged);
    connect(IndivZip, &QCheckBox::toggled, this, &frmAdvanced::IndivZipChanged);
    connect(SysFiles, &QCheckBox::toggled, this, &frmAdvanced::SysFilesChanged);
    connect(DragAccept, &QCheckBox::toggled, this, &frmAdvanced::DragAcceptChanged);
    connect(ListToFile, &QCheckBox::toggled, this, &frmAdvanced::ListToFileChanged);
    connect(ViewZip, &QCheckBox::toggled, this, &frmAdvanced::ViewZipChanged);
    connect(IncPassword, &QCheckBox::toggled, this, &frmAdvanced::IncPasswordChanged);
    connect(TryFixZip, &QCheckBox::stateChanged, this, &frmAdvanced::TryFixZipChanged);
}

// Enables the zip boxes and disables the unzip ones. Check marks stay as they are, so a disabled
// ViewZip or ListToFile can still be checked; their handlers test isEnabled() for that reason.
void frmAdvanced::SetZipMode(bool allowMoveFiles)
{
    MaxComp->setEnabled(true);
    // Moving needs both the caller's consent and a clear restriction bit.
    MoveFiles->setEnabled(allowMoveFiles && !(App().AccessFlags & MoveRestriction));
    IndivZip->setEnabled(true);
    Mangle->setEnabled(true);
    SysFiles->setEnabled(true);
    StoreLinks->setEnabled(true);
    lblMangle->show();
    AutoOverwrite->setEnabled(false);
    ListToFile->setEnabled(false);
    TryFixZip->setEnabled(false);
    ViewZip->setEnabled(false);
    ListFile->unsetCursor();
}

// The counterpart of SetZipMode: a box enabled in one mode must be disabled in the other, so a new
// mode-dependent box belongs in both.
void frmAdvanced::SetUnzipMode()
{
    IndivZip->setEnabled(false);
    Mangle->setEnabled(false);
    SysFiles->setEnabled(false);
    StoreLinks->setEnabled(false);
    MaxComp->setEnabled(false);
    MoveFiles->setEnabled(false);
    lblMangle->hide();
    AutoOverwrite->setEnabled(true);
    ListToFile->setEnabled(true);
    TryFixZip->setEnabled(true);
    ViewZip->setEnabled(true);
    // The list file's name can be clicked now.
    ListFile->setCursor(Qt::UpArrowCursor);
}

// Only checking has consequences. The uncheck of IndivZip calls IndivZipChanged, which returns at
// once, so the two exclusions cannot chase each other.
void frmAdvanced::FreshenChanged(bool checked)
{
    if (!checked)
        return;
    frmKestrow &main = MainWindow();
    main.UpdateZip->setChecked(false);
    main.SpanDiscs->setChecked(false);
    main.ExtractNewer->setChecked(false);
    IndivZip->setChecked(false);
}

// Switches off the options that cannot go with individual zips, Freshen among them; FreshenChanged
// ignores that uncheck.
void frmAdvanced::IndivZipChanged(bool checked)
{
    if (!checked)
        return;
    frmKestrow &main = MainWindow();
    main.FullPath->setChecked(false);
    main.SubFiles->setChecked(false);
    main.SpanDiscs->setChecked(false);
    main.MailZip->setChecked(false);
    Freshen->setChecked(false);
}

// Hidden and system files are listed only while this box and the main window's Advanced box are
// both checked; otherwise the mask is 0. The mask is stored before the lists are filled, so that
// what reads it afterwards finds the new value.
void frmAdvanced::SysFilesChanged()
{
    frmKestrow &main = MainWindow();
    App().SourceAttributeMask = main.Advanced->isChecked() && SysFiles->isChecked() ? HiddenSystemMask : 0;
    // The name and extension patterns are kept apart and joined here: "*" and "txt" give "*.txt".
    main.FillFileList(main.SourceFile, App().SourceNamePattern + u'.' + App().SourceExtPattern,
                      App().SourceAttributeMask);
    // The selector's panes follow only while its window is open and has supplied its hook.
    if (IsWindowOpen(FileSelectorCaption) && Hooks().SelectorRefreshPanes)
        Hooks().SelectorRefreshPanes();
}

// Checking starts the drag timer unless the drop loop already runs, and may show the hint.
// Unchecking stops the drops, clears the running flag and removes the hint; with the flag cleared,
// the next check can start the timer again.
void frmAdvanced::DragAcceptChanged(bool checked)
{
    ProgramState &app = App();
    if (checked) {
        if (!app.DropLoopRunning)
            MainWindow().DragTimer->start();
        if (app.ShowHintWindows && app.DragHintPending) {
            if (Hooks().ShowDragHint)
                Hooks().ShowDragHint();
            // Cleared even when no hook showed the hint, so it is tried once for each time it is
            // made pending.
            app.DragHintPending = false;
        }
        return;
    }
    if (Hooks().StopAcceptingDrops)
        Hooks().StopAcceptingDrops();
    app.DropLoopRunning = false;
    if (Hooks().UnloadDragHint)
        Hooks().UnloadDragHint();
}

void frmAdvanced::ResetTargetName()
{
    // Two changes of the target text, so that its change processing runs.
    frmKestrow &main = MainWindow();
    // An empty box would report no change if only the empty text were set. The last change leaves
    // the target name empty.
    main.ZipFile->setText(QStringLiteral("l"));
    main.ZipFile->setText(QString());
}

// Checking puts the action button in List mode, bars passwords and the target label, and asks for
// the list file. Listing and the ViewZip option exclude each other, as both claim the action
// button.
void frmAdvanced::ListToFileChanged(bool checked)
{
    frmKestrow &main = MainWindow();
    if (checked) {
        main.Advanced->setChecked(true);
        // This must come before the caption is set: ViewZipChanged answers the uncheck by setting
        // "Un-&Zip" and perhaps enabling the password box, which the lines below then override.
        ViewZip->setChecked(false);
        QCoreApplication::processEvents();
        main.cmdDoZip->setText(Mode::List);
        IncPassword->setEnabled(false);
        main.ZTargLab->setEnabled(false);
        ListFileClicked();
    } else {
        // An uncheck while the box is disabled, as in Zip mode, must leave the action button's
        // caption alone.
        if (ListToFile->isEnabled())
            main.cmdDoZip->setText(Mode::UnZip);
        // The target label comes back only when the source list holds exactly one entry; with none
        // or several its state is left as it was.
        if (main.SourceFile->count() == 1)
            main.ZTargLab->setEnabled(true);
        IncPassword->setEnabled(PasswordsAllowed());
    }
    // Runs last in both cases, so the change processing of the target name finds the new mode
    // already in place.
    ResetTargetName();
}

// One box serves two options by turns. Checked under ViewCaption it sets View mode; unchecking
// changes the caption to TestCaption, so the next check sets Test mode, and the uncheck after that
// brings ViewCaption back.
void frmAdvanced::ViewZipChanged(bool checked)
{
    frmKestrow &main = MainWindow();
    if (checked) {
        main.Advanced->setChecked(true);
        // Done first for the same reason as in ListToFileChanged: the other handler's uncheck sets
        // "Un-&Zip", which must not overwrite the caption chosen below.
        ListToFile->setChecked(false);
        QCoreApplication::processEvents();
        const bool view = ViewZip->text().startsWith(u'V');
        main.cmdDoZip->setText(view ? Mode::View : Mode::Test);
        // Viewing never uses the password box; testing may, unless the access flags forbid
        // passwords.
        IncPassword->setEnabled(!view && PasswordsAllowed());
        main.ZTargLab->setEnabled(false);
    } else {
        if (ViewZip->isEnabled())
            main.cmdDoZip->setText(Mode::UnZip);
        if (main.SourceFile->count() == 1)
            main.ZTargLab->setEnabled(true);
        IncPassword->setEnabled(PasswordsAllowed());
        // Unchecking switches the box to its other option.
        ViewZip->setText(ViewZip->text().startsWith(u'V') ? TestCaption : ViewCaption);
    }
    ResetTargetName();
}

// Unchecking leaves App().Password untouched; Reset is what clears it here.
void frmAdvanced::IncPasswordChanged(bool checked)
{
    if (checked && Hooks().ShowPasswordWindow)
        Hooks().ShowPasswordWindow();
}

void frmAdvanced::TryFixZipChanged(int state)
{
    // The driver greys the box to have the operation run again as a repair;
    // a user's check waits for the next unzip operation.
    if (state == Qt::PartiallyChecked)
        MainWindow().PressDoZip();
}

// Reached from a click on the file name and from checking ListToFile. While the box is disabled,
// outside unzip mode, a click does nothing.
void frmAdvanced::ListFileClicked()
{
    if (ListToFile->isEnabled() && Hooks().ChooseListFile)
        Hooks().ChooseListFile();
}

// The handlers run for each box that really changes: clearing SysFiles refills the file list, and
// clearing ViewZip or ListToFile also empties the target name. Boxes that are disabled in the
// current mode are cleared too.
void frmAdvanced::Reset()
{
    for (QCheckBox *box : {SysFiles, MaxComp, MoveFiles, TryFixZip, IndivZip, AutoOverwrite, ViewZip, ListToFile,
                           Freshen, Mangle, StoreLinks, IncPassword})
        box->setCheckState(Qt::Unchecked);
    App().Password.clear();
    AutoRefresh->setChecked(true);
    StartAdvanced->setChecked(false);
    // If drops were off, this runs DragAcceptChanged and starts accepting them again.
    DragAccept->setChecked(true);
    ListPath->setText(DefaultListPath());
    ListFile->setText(QStringLiteral("zip_file.lst"));
}

// Until the program ends, closing only hides the window, so its boxes keep their settings and
// other code can go on reading them.
void frmAdvanced::closeEvent(QCloseEvent *event)
{
    if (!App().Ending) {
        event->ignore();
        hide();
        return;
    }
    // The program ends: the window really closes.
    mainUnchecked_ = true;
    if (MainWindowLoaded())
        MainWindow().Advanced->setChecked(false);
    event->accept();
}

// A plain QWidget does not press default or cancel buttons as a QDialog does, so Return and Escape
// are handled here. Only keys that the focused control left unused arrive.
void frmAdvanced::keyPressEvent(QKeyEvent *event)
{
    // "&Hide" is the default and the cancel button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A button with the focus is pressed itself.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        cmdExitAdv->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cmdExitAdv->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        // The focused control's own topic is asked for; without a focus the window's topic serves.
        ShowHelpTopic(HelpTopicOf(focusWidget() ? focusWidget() : this));
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAdvanced::ColourListFile()
{
    // The list file's name in dark red on a light window, light red on a
    // dark one, so that it reads in any desktop colours.
    QPalette palette = QApplication::palette(ListFile);
    // Lightness runs from 0 to 255, so 128 splits it in half. The palette comes fresh from the
    // application, not from the label, so the colour of an earlier call does not carry over.
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::WindowText, dark ? QColor(255, 150, 150) : QColor(128, 0, 0));
    ListFile->setPalette(palette);
}

// Releasing any mouse button on the file name counts as a click. A palette change of the
// application colours the name again; setting the label's own palette sends a different event, so
// this does not loop. The base class gets the event last, and the label still handles it as usual.
bool frmAdvanced::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListFile && event->type() == QEvent::MouseButtonRelease)
        ListFileClicked();
    if (watched == ListFile && event->type() == QEvent::ApplicationPaletteChange)
        ColourListFile();
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrow
