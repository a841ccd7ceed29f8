/*
 * Builds the modal options window, whose four tabbed pages edit the program-wide settings in
 * ProgramState. A change is written to ProgramState as soon as a control reports it, so OK only
 * closes the window and nothing is collected at the end. The constructor creates the controls,
 * connects them, disables what the access flags forbid and only then lets LoadSettings fill them
 * in. The Loading flag keeps the password length and save handlers quiet during that filling.
 * Handlers that act on a setting rely on being connected after the one that stores it.
 */
#include "kestrow/optionwindows/frmOptions.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/selection/frmZipList.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/WindowCaptions.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/operations/EncryptionChoice.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "kestrow/sets/SetNames.h"
#include "kestrow/sets/frmSetWizard.h"
#include "platform/HelpService.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace kestrow {

namespace {

using platform::Named;

QLabel *Text(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QCheckBox *Box(QWidget *parent, const QString &text, const char *name)
{
    return Named<QCheckBox>(QLatin1String(name), text, parent);
}

// The bounds 0 and 50 are those of the Length0To50 load rule. The bar clamps what it is given, so
// a stored 60 would show as 50. The page step is 1 because Qt's default of 10 would jump over most
// lengths on a click beside the slider.
QScrollBar *LengthBar(QWidget *parent, const char *name)
{
    auto *bar = Named<QScrollBar>(QLatin1String(name), Qt::Vertical, parent);
    bar->setRange(0, 50);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setMinimumHeight(48);
    bar->setFocusPolicy(Qt::StrongFocus);  // the arrow keys set the length
    return bar;
}

// Shown in place of the command while no scanner is set; it is never stored as a path.
const QString NoScanner = QStringLiteral(" > Click Change to select your virus scanner ...");

} // namespace

// The title bar has no close button, but Esc still closes the window through QDialog, and that
// undoes nothing, since the settings are stored as they change.
frmOptions::frmOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Kestrow Options"));
    // With this attribute the dialog deletes itself when exec ends, so nobody may use the pointer
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);

    OptTabs = Named<QTabBar>(QStringLiteral("OptTabs"), this);
    const char *tabs[][2] = {{"General", "General and Display Settings"},
                             {"Security", "Password and Access Control Settings"},
                             {"Option Sets", "Option Sets and Saving Settings"},
                             {"Virus Scan", "Setting up your Virus Scanner"}};
    auto *pages = new QWidget(this);
    for (int i = 0; i < 4; ++i) {
        OptTabs->addTab(QLatin1String(tabs[i][0]));
        OptTabs->setTabToolTip(i, QLatin1String(tabs[i][1]));
        // picOpts counts from 1 while the tabs count from 0: tab 0 belongs to picOpts[1] and tab 3
        // to picOpts[4]. Element 0 is not set here.
        picOpts[i + 1] = Named<QWidget>(QStringLiteral("picOpts(%1)").arg(i + 1), pages);
    }

    // General.
    auto *general = new QVBoxLayout(picOpts[1]);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "Kestrow shows the size of all the files in the Files Browse window and the Search and Count window. It "
        "also shows the total size of the files you have selected. To prevent these sizes being shown, which can "
        "speed up file selection on slower machines, uncheck the boxes below. ")));
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(Text(picOpts[1], QStringLiteral("Show sizes in")));
    chkCount = Box(picOpts[1], QStringLiteral("&File Selector window"), "chkCount");
    chkFoundCount = Box(picOpts[1], QStringLiteral("&Search window"), "chkFoundCount");
    // Marks set while the page is built reach no setting, because nothing is connected yet.
    // LoadSettings replaces them with the stored values.
    chkCount->setChecked(true);
    chkFoundCount->setChecked(true);
    sizes->addWidget(chkCount);
    sizes->addWidget(chkFoundCount);
    general->addLayout(sizes);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "By default Kestrow allows single mouse-click selection of folders and files from the list boxes. To use "
        "the cursor keys and Return/Space for selecting files and folders, set this option.")));
    SetCKeys = Box(picOpts[1], QStringLiteral("Use &Cursor Keys in Directory and File List Boxes"), "SetCKeys");
    general->addWidget(SetCKeys);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "Once you have mastered using Kestrow, the Hints windows which appear at regular intervals can be turned "
        "off. Uncheck the box below to prevent them being shown.")));
    chkShowHints = Box(picOpts[1], QStringLiteral("&Display Kestrow Hints Windows"), "chkShowHints");
    general->addWidget(chkShowHints);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "When you are updating an existing zip file, Kestrow creates a temporary file in your Windows/Temp folder. "
        "You can force the temporary file to be created in the target folder instead if you wish. (Not "
        "recommended)")));
    TmpDriv = Box(picOpts[1], QStringLiteral("&Place Temporary File in Target Folder"), "TmpDriv");
    general->addWidget(TmpDriv);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "Before a written zip file takes the place of the old one, or the files moved into it are deleted, Kestrow "
        "reads it back and checks every file in it. If a check fails, the old zip file and your files stay as they "
        "were.")));
    chkVerify = Box(picOpts[1], QStringLiteral("&Verify Updated Zip Files and Moved Files"), "chkVerify");
    chkVerifyNew = Box(picOpts[1], QStringLiteral("Verify &New Zip Files Too"), "chkVerifyNew");
    chkVerify->setChecked(true);
    general->addWidget(chkVerify);
    general->addWidget(chkVerifyNew);
    general->addWidget(Text(picOpts[1], QStringLiteral(
        "Before anything is written, Kestrow can check the files: free space, names the target disk cannot "
        "hold, newer files that would be replaced, links that lead outside. It lists what it finds and lets you "
        "skip or rename those files, or cancel.")));
    chkPreflight = Box(picOpts[1], QStringLiteral("Chec&k Before Writing"), "chkPreflight");
    chkPreflight->setChecked(true);
    general->addWidget(chkPreflight);
    general->addStretch();

    // Security.
    auto *security = new QVBoxLayout(picOpts[2]);
    security->addWidget(Text(picOpts[2], QStringLiteral(
        "Passwords can be used to protect your data in zip files. With Kestrow passwords are normally limited to "
        "upper-case letters and numbers, and a maximum of 10 characters in length . You can change these and other "
        "password properties by setting the various options below.")));
    security->addWidget(Text(picOpts[2], QStringLiteral(
        "Remember that if you lose or forget the password, you will not be able to extract the files again.")));
    auto *passwordRow = new QHBoxLayout;
    auto *options = new QVBoxLayout;
    options->addWidget(Text(picOpts[2], QStringLiteral("Password Options")));
    PwConf = Box(picOpts[2], QStringLiteral("Co&nfirm before Zip"), "PwConf");
    PwUpp = Box(picOpts[2], QStringLiteral("Force &Upper Case"), "PwUpp");
    PwForce = Box(picOpts[2], QStringLiteral("Cl&eared After Zip"), "PwForce");
    options->addWidget(PwConf);
    options->addWidget(PwUpp);
    options->addWidget(PwForce);
    options->addWidget(Text(picOpts[2], QStringLiteral("Encryption of New Zip Files")));
    // The two radio buttons exclude each other because they share the parent picOpts[2]; another
    // radio button put directly on this page would join the same group.
    PwClassic = Named<QRadioButton>(QStringLiteral("PwClassic"), ClassicEncryptionCaption, picOpts[2]);
    PwAes = Named<QRadioButton>(QStringLiteral("PwAes"), AesEncryptionCaption, picOpts[2]);
    PwClassic->setChecked(true);
    options->addWidget(PwClassic);
    options->addWidget(PwAes);
    passwordRow->addLayout(options);
    auto *lengths = new QGridLayout;
    lengths->addWidget(Text(picOpts[2], QStringLiteral("Password Characters")), 0, 0, 1, 6);
    auto *maxLabel = new QLabel(QStringLiteral("&Max:"), picOpts[2]);
    lblPwMax = Named<QLabel>(QStringLiteral("lblPwMax"), picOpts[2]);
    vsbMax = LengthBar(picOpts[2], "vsbMax");
    // The buddy makes Alt+M move the focus to the bar, which then takes the arrow keys. The label
    // cannot take the focus itself.
    maxLabel->setBuddy(vsbMax);
    auto *minLabel = new QLabel(QStringLiteral("M&in:"), picOpts[2]);
    lblPwMin = Named<QLabel>(QStringLiteral("lblPwMin"), picOpts[2]);
    vsbMin = LengthBar(picOpts[2], "vsbMin");
    minLabel->setBuddy(vsbMin);
    lengths->addWidget(maxLabel, 1, 0);
    lengths->addWidget(lblPwMax, 1, 1);
    lengths->addWidget(vsbMax, 1, 2);
    lengths->addWidget(minLabel, 1, 3);
    lengths->addWidget(lblPwMin, 1, 4);
    lengths->addWidget(vsbMin, 1, 5);
    passwordRow->addLayout(lengths);
    security->addLayout(passwordRow);
    security->addWidget(Text(picOpts[2], QStringLiteral(
        "Kestrow contains a system of controlling access to the more dangerous options, which could result in loss "
        "of data. For example you can prohibit the use of passwords at all, and prevent certain other options being "
        "set. To start the administration control program, click the button below.")));
    cmdAdmin = Named<QPushButton>(QStringLiteral("cmdAdmin"), QStringLiteral("&Access Controls"), picOpts[2]);
    security->addWidget(cmdAdmin, 0, Qt::AlignLeft);
    security->addStretch();

    // Option Sets.
    auto *sets = new QVBoxLayout(picOpts[3]);
    for (const char *text :
         {"One of the easiest ways to speed up file archiving and backup is to use Kestrow's Option Sets feature. "
          "You can also use these to maintain different configurations and switch quickly between them.",
          "By adding the name of the option set to the command line, in a short-cut icon's Properties dialog, you "
          "can start Kestrow with that Option Set already loaded, and also start the zip or unzip operation "
          "automatically.",
          "For example the command line   KESTROW.EXE /SMySet /A",
          "opens Kestrow with the Option Set called MySet loaded. The /A switch starts the operation automatically, "
          "and closes Kestrow again when it is complete.",
          "'Set Wizard' can help you create these Option Sets quickly and easily, and will place them in your Start "
          "menu."})
        sets->addWidget(Text(picOpts[3], QString::fromUtf8(text)));
    cmdSetWiz = Named<QPushButton>(QStringLiteral("cmdSetWiz"), QStringLiteral("&Run Set Wizard"), picOpts[3]);
    sets->addWidget(cmdSetWiz, 0, Qt::AlignLeft);
    sets->addWidget(Text(picOpts[3], QStringLiteral(
        "You can use these two options to control saving of all the option settings, and the contents of the "
        "Selected Files list, for the current Option Set. ")));
    SaveOpts = Box(picOpts[3], QStringLiteral("Save &Option Settings on Program Exit"), "SaveOpts");
    SaveSel = Box(picOpts[3], QStringLiteral("Save Selected &Files List on Program Exit"), "SaveSel");
    sets->addWidget(SaveOpts);
    sets->addWidget(SaveSel);
    sets->addStretch();

    // Virus Scan.
    auto *scan = new QVBoxLayout(picOpts[4]);
    scan->addWidget(Text(picOpts[4], QStringLiteral(
        "When you extract files from a zip file using the Create Temporary Folder option in the main Kestrow "
        "window, you can optionally start your own virus scanning software automatically.")));
    scan->addWidget(Text(picOpts[4], QStringLiteral(
        "Kestrow starts the scanner with the name of the temporary folder, followed by the command line switches "
        "you give here. Most scanners accept a folder name and a switch that starts the scan at once and checks "
        "every folder below it, for example /AUTOSCAN (for ClamAV: clamscan with the switches -r -i).")));
    scan->addWidget(Text(picOpts[4], QStringLiteral(
        "The current setting for the path and file name of your virus scanner, and any command line switches to "
        "send to it, is:")));
    // For display only: ShowScannerCommand writes the text, and the scanner is changed through
    // cmdVBrowse.
    lblVirPath = Named<QLineEdit>(QStringLiteral("lblVirPath"), picOpts[4]);
    lblVirPath->setAccessibleName(QStringLiteral("Virus scanner"));
    lblVirPath->setReadOnly(true);
    lblVirPath->setEnabled(false);
    scan->addWidget(lblVirPath);
    cmdVBrowse = Named<QPushButton>(QStringLiteral("cmdVBrowse"), QStringLiteral("C&hange"), picOpts[4]);
    scan->addWidget(cmdVBrowse, 0, Qt::AlignLeft);
    scan->addStretch();

    auto *stack = new QStackedLayout(pages);
    // In StackAll mode the layout does not hide the pages that are not current, so setVisible
    // alone decides which one is seen. Exactly one page is visible from the start, and TabClicked
    // keeps it so.
    stack->setStackingMode(QStackedLayout::StackAll);
    for (int i = 1; i <= 4; ++i) {
        stack->addWidget(picOpts[i]);
        picOpts[i]->setVisible(i == 1);
    }

    cmdOK = Named<QPushButton>(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    Label10 = Named<QLabel>(QStringLiteral("Label10"),
                            QStringLiteral("Kestrow Pro, the zip file manager of the Kestrow suite."), this);
    QPalette grey = Label10->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    Label10->setPalette(grey);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(OptTabs);
    layout->addWidget(pages, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label10, 1);
    bottom->addWidget(cmdOK);
    layout->addLayout(bottom);

    // The main window's scanner chooser (the list-file chooser in its scanner
    // mode), whose OK stores the scanner and its switches.
    ChooseScanner = [](QString &path, QString &switches) {
        // False means only that no chooser is installed. After the chooser has run the answer is
        // true whatever the user did there, and path and switches are what ProgramState holds by
        // then.
        if (!Hooks().ChooseVirusScanner)
            return false;
        Hooks().ChooseVirusScanner();
        path = App().VirusScanPath;
        switches = App().VirusScanSwitches;
        return true;
    };

    connect(OptTabs, &QTabBar::currentChanged, this, &frmOptions::TabClicked);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    ProgramState &state = App();
    // Ties a check box to an int setting that becomes 1 or 0 on every toggle. The member pointer
    // is captured by value, because the parameter is gone by the time the signal arrives. toggled
    // is sent only when the mark really changes.
    auto store = [this](QCheckBox *box, int ProgramState::*setting) {
        connect(box, &QCheckBox::toggled, this, [setting](bool on) { App().*setting = on ? 1 : 0; });
    };
    store(chkCount, &ProgramState::CountSelectedFiles);
    // An open File Selector counts its list again, or stops showing the sizes.
    connect(chkCount, &QCheckBox::toggled, this, [] {
        // Qt calls slots in the order they were connected, so CountSelectedFiles already has its
        // new value when the selector counts again.
        if (FileSelectorLoaded() && IsWindowOpen(FileSelectorCaption))
            FileSelector().CountingSwitched();
    });
    store(chkFoundCount, &ProgramState::CountSearchedFiles);
    store(SetCKeys, &ProgramState::UseCursorKeys);
    store(chkShowHints, &ProgramState::ShowHintWindows);
    store(TmpDriv, &ProgramState::DisableTempDrive);
    store(chkVerify, &ProgramState::VerifyUpdates);
    store(chkVerifyNew, &ProgramState::VerifyNewZips);
    store(chkPreflight, &ProgramState::CheckBeforeWriting);
    store(PwConf, &ProgramState::PasswordConfirm);
    store(PwUpp, &ProgramState::PasswordUppercase);
    store(PwForce, &ProgramState::PasswordForceNew);
    // One connection serves both radio buttons: choosing PwClassic unchecks PwAes, whose toggled
    // signal then stores 0.
    connect(PwAes, &QRadioButton::toggled, this, [](bool on) { App().PasswordAes = on ? 1 : 0; });
    store(SaveOpts, &ProgramState::SaveSettings);
    store(SaveSel, &ProgramState::SaveSelectedFiles);
    // This and the next connection must come after the store calls for the same boxes, since both
    // handlers need the setting already written.
    connect(SetCKeys, &QCheckBox::toggled, this, &frmOptions::CursorKeysChanged);
    connect(SaveOpts, &QCheckBox::toggled, this, &frmOptions::SaveOptsChanged);
    connect(vsbMax, &QScrollBar::valueChanged, this, &frmOptions::MaxChanged);
    connect(vsbMin, &QScrollBar::valueChanged, this, &frmOptions::MinChanged);
    connect(cmdAdmin, &QPushButton::clicked, this, &frmOptions::AccessControls);
    connect(cmdSetWiz, &QPushButton::clicked, this, &frmOptions::RunSetWizard);
    connect(cmdVBrowse, &QPushButton::clicked, this, &frmOptions::ChangeScanner);

    // Load.
    adjustSize();
    platform::PlaceOnScreen(this, 3, 4);
    // Disabling stops the user, not the program: LoadSettings still sets these controls, so they
    // show the stored values in grey.
    if (state.AccessFlags & NoPasswords)
        for (QWidget *control : std::initializer_list<QWidget *>{vsbMax, vsbMin, PwConf, PwUpp, PwForce, PwClassic, PwAes})
            control->setEnabled(false);
    if (state.AccessFlags & NoSavingSets)
        for (QWidget *control : std::initializer_list<QWidget *>{cmdSetWiz, SaveOpts, SaveSel})
            control->setEnabled(false);
    // Comes last, when all the controls exist and are connected.
    LoadSettings();
}

void frmOptions::LoadSettings()
{
    const ProgramState &state = App();
    // The values are read before any box is set: setting a box writes its setting.
    const int saveSettings = state.SaveSettings, saveSelected = state.SaveSelectedFiles,
              maxLength = state.PasswordMaxLength, minLength = state.PasswordMinLength,
              confirm = state.PasswordConfirm, upper = state.PasswordUppercase, force = state.PasswordForceNew,
              aes = state.PasswordAes;
    const int hints = state.ShowHintWindows, keys = state.UseCursorKeys, found = state.CountSearchedFiles,
              count = state.CountSelectedFiles, temp = state.DisableTempDrive;
    const int verify = state.VerifyUpdates, verifyNew = state.VerifyNewZips, preflight = state.CheckBeforeWriting;
    // Without the flag, filling the bars would change the settings. With a stored maximum of 10
    // and minimum of 0, setting vsbMax to 10 would make MaxChanged raise the minimum to 1 and
    // store it, although the user touched nothing.
    Loading = true;
    // Only 1 counts as on, here and for the boxes below; any other stored number shows as
    // unchecked.
    SaveOpts->setChecked(saveSettings == 1);
    SaveSel->setChecked(saveSelected == 1);
    vsbMax->setValue(maxLength);
    vsbMin->setValue(minLength);
    // Set directly, because a bar that already stands at the wanted value sends no signal: a
    // stored 0 would leave the label empty. Reading the bar also gives the clamped number.
    lblPwMax->setText(QString::number(vsbMax->value()));
    lblPwMin->setText(QString::number(vsbMin->value()));
    PwConf->setChecked(confirm == 1);
    PwUpp->setChecked(upper == 1);
    PwForce->setChecked(force == 1);
    (aes == 1 ? PwAes : PwClassic)->setChecked(true);
    Loading = false;
    // The handlers of the boxes from here on do not look at Loading. A box whose mark changes
    // writes 0 or 1 back to its setting, and SetCKeys and chkCount also run their window updates.
    chkShowHints->setChecked(hints == 1);
    SetCKeys->setChecked(keys == 1);
    chkFoundCount->setChecked(found == 1);
    chkCount->setChecked(count == 1);
    ShowScannerCommand();
    TmpDriv->setChecked(temp == 1);
    chkVerify->setChecked(verify == 1);
    chkVerifyNew->setChecked(verifyNew == 1);
    chkPreflight->setChecked(preflight == 1);
}

// Shows the command as path, place of the folder, switches, for example "clamscan {folder name} -r
// -i". The middle part is fixed text for the reader; the real folder is not known here.
void frmOptions::ShowScannerCommand()
{
    const ProgramState &state = App();
    lblVirPath->setText(state.VirusScanPath.isEmpty()
                            ? NoScanner
                            : state.VirusScanPath + QStringLiteral(" {folder name} ") + state.VirusScanSwitches);
}

// TabClicked ignores tab changes while the window is hidden, so the page is matched to the current
// tab here. Qt already counts the window as visible when this event arrives.
void frmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TabClicked(OptTabs->currentIndex());
}

// The index counts from 0 and the pages from 1, so index 2, Option Sets, shows picOpts[3] and
// hides the other three.
void frmOptions::TabClicked(int index)
{
    if (!isVisible())
        return;
    for (int i = 1; i <= 4; ++i)
        picOpts[i]->setVisible(i == index + 1);
}

// Keeps the two lengths consistent: the minimum is never above the maximum, and it is at least 1
// while the maximum is above 0. A maximum of 0 means no passwords, so the password box is then
// switched off.
void frmOptions::MaxChanged(int value)
{
    lblPwMax->setText(QString::number(value));
    if (Loading)
        return;
    // With 10 and 8 set, moving the maximum to 5 sets the minimum to 5 as well, and the nested
    // MinChanged stores it. The calls end there, because a bar sends no signal when it is set to
    // the value it already has.
    if (value < vsbMin->value())
        vsbMin->setValue(value);
    // The password box is on the Advanced window, so there is nothing to switch until that window
    // is loaded.
    if (AdvancedWindowLoaded()) {
        // Never enabled while passwords are restricted.
        EnablePasswordBox(value > 0 && !(App().AccessFlags & NoPasswords));
    }
    // Leaving 0 turns passwords on, so the minimum has to leave 0 too: from 0 and 0, a maximum of
    // 1 gives 1 and 1.
    if (value > 0 && vsbMin->value() == 0)
        vsbMin->setValue(1);
    App().PasswordMaxLength = vsbMax->value();
}

// The counterpart of MaxChanged. With a maximum of 5, raising the minimum to 7 takes the maximum
// to 7, and the nested MaxChanged stores that and updates the password box.
void frmOptions::MinChanged(int value)
{
    lblPwMin->setText(QString::number(value));
    if (Loading)
        return;
    if (vsbMax->value() < value)
        vsbMax->setValue(value);
    // A minimum of 0 is allowed only together with a maximum of 0. With a maximum of 10, moving
    // this bar to 0 puts it straight back to 1, and the nested call corrects the label as well.
    if (vsbMax->value() > 0 && vsbMin->value() == 0)
        vsbMin->setValue(1);
    // Read from the bar and not from value: after the step back from 0 to 1, value is still 0 and
    // would overwrite the 1 that the nested call stored.
    App().PasswordMinLength = vsbMin->value();
}

// Runs its question only when the user unchecks the box. From then on the settings are no longer
// saved on exit, so this is the offer to save them one last time.
void frmOptions::SaveOptsChanged(bool checked)
{
    if (Loading || checked)
        return;
    const QString name = CurrentSetTitle();
    const auto answer = platform::ShowMessage(platform::MessageIcon::Question, QStringLiteral("Kes Trow"),
                                              QStringLiteral("Save current settings for  ") + name +
                                                  QStringLiteral(" ?"),
                                              platform::MessageButtons::YesNo);
    // SaveSettings is already 0 at this point, because its store connection ran first, so the save
    // sees the box as unchecked.
    if (answer == platform::MessageAnswer::Yes)
        SaveOptionSet();
}

// The argument is not needed: the new mode is already in UseCursorKeys when this runs.
void frmOptions::CursorKeysChanged(bool)
{
    ApplyCursorKeyModesInLoadedWindows();
}

void frmOptions::AccessControls()
{
    platform::ShowMessage(platform::MessageIcon::Information, QStringLiteral("Kestrow Access Control"),
                          QStringLiteral("This will launch the Stintor application to administer the\r\n"
                                         "access controls for Kestrow. However the new settings will\r\n"
                                         "not come into effect until you exit from and restart Kestrow."));
    // A control panel that is already open is brought forward, and no second one is started.
    if (ActivateAppWindow(QStringLiteral("Kestrow Access Control Panel")))
        return;
    platform::ShowHourglass();
    const QString folder = App().ProgramFolder;
    // The name is joined directly to the folder, so ProgramFolder must end with a separator.
    const bool started = platform::Programs().startProgram(folder + QStringLiteral("stintor"), {}, folder);
    // The normal pointer comes back before a failure is reported, so the message does not appear
    // under an hourglass.
    platform::ShowNormalPointer();
    if (!started)
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Cannot Find STINTOR.EXE"));
}

// The window is hidden before the wizard opens and is not shown again: accept then ends it. The
// object lives until exec returns, so calling accept after hide is still valid.
void frmOptions::RunSetWizard()
{
    hide();
    ShowSetWizard(SetWizardShowing::Modal);
    accept();
}

// Works on copies, so a chooser that answers false leaves the stored scanner alone. The installed
// chooser has already written to ProgramState, and storing its values again changes nothing; a
// chooser that only fills in path and switches needs this step. The text is refreshed in either
// case.
void frmOptions::ChangeScanner()
{
    ProgramState &state = App();
    QString path = state.VirusScanPath, switches = state.VirusScanSwitches;
    if (ChooseScanner && ChooseScanner(path, switches)) {
        state.VirusScanPath = path;
        state.VirusScanSwitches = switches;
    }
    ShowScannerCommand();
}

// F1 is used up here. Other keys must go on to QDialog, which gives Enter to the default button OK
// and closes the window on Esc.
void frmOptions::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        platform::Help().showTopic(App().HelpFolder, 201);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns when the window has closed. The dialog is made on the heap because it deletes itself at
// the end of exec; a local object would be destroyed twice.
void ShowOptionsWindow()
{
    auto *options = new frmOptions(&MainWindowWidget());
    options->exec();
}

// Must run before anything opens the options through Hooks().ShowOptions, which this sets.
void InstallOptionsHooks() { Hooks().ShowOptions = ShowOptionsWindow; }

} // namespace kestrow
