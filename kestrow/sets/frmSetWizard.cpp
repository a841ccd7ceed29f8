/*
 * Walks the user through a dialog whose pages are the same widgets hidden and shown in turn, and
 * ends by writing a new option set. Next moves forward one page at a time; reaching the last page
 * does the work, on a copy of the current option table that gets the wizard's own values laid over
 * it. The file list, the set file and the menu item follow in that order, each optional except the
 * set file. Before a step is tried its failure text is put into the caller's reason string, so a
 * plain early return is enough to report it.
 */
#include "kestrow/sets/frmSetWizard.h"

#include "kestrow/app/KeyTable.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowCaptions.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/optionsets/KeyBinding.h"
#include "kestrow/sets/MenuShortcuts.h"
#include "kestrow/sets/SetNames.h"
#include "platform/FileLookup.h"
#include "platform/MousePointer.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrow {

using platform::MoveWindowTwips, platform::ScreenWidthTwips, platform::WindowLeftTwips, platform::WindowTopTwips;

namespace {

// Tells whether a wizard is open. The dialog deletes itself when closed and QPointer then reads as
// null, so ShowSetWizard can test it without risk of a dangling pointer.
QPointer<frmSetWizard> wizard;

using platform::Named;

QLabel *Picture(QWidget *parent, QStyle::StandardPixmap icon, const char *name)
{
    auto *label = Named<QLabel>(name, parent);
    label->setPixmap(parent->style()->standardIcon(icon).pixmap(48, 48));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setFixedWidth(64);  // the page text keeps its place whichever picture shows
    return label;
}

} // namespace

frmSetWizard::frmSetWizard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetWizard"));
    setWindowTitle(QStringLiteral("Set Wizard"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The three pictures share one column of the grid, and one is visible at a time: img1 on the
    // first page, img2 on the second, img3 from the third on.
    img1 = Picture(this, QStyle::SP_FileDialogNewFolder, "img1");
    img2 = Picture(this, QStyle::SP_FileDialogDetailedView, "img2");
    img3 = Picture(this, QStyle::SP_DesktopIcon, "img3");
    img2->hide();
    img3->hide();
    lblMain = Named<QLabel>("lblMain", QStringLiteral(
        "Set Wizard will create an Option Set for you, and install it on your Start menu if required. You can then "
        "use the option set as it stands, or change it by selecting it in the Kestrow Sets window afterwards."),
        this);
    lblExtra = Named<QLabel>("lblExtra",
                             QStringLiteral("First you must supply a name for the set (up to 8 chars), and an "
                                            "optional description for the set icon if you wish."),
                             this);
    lblMain->setWordWrap(true);
    lblExtra->setWordWrap(true);
    lblSetName = Named<QLabel>("lblSetName", QStringLiteral("&Set Name :"), this);
    txtSetName = Named<QLineEdit>("txtSetName", this);
    lblSetName->setBuddy(txtSetName);
    lblSetDesc = Named<QLabel>("lblSetDesc", QStringLiteral("&Description :"), this);
    txtSetDesc = Named<QLineEdit>("txtSetDesc", this);
    txtSetDesc->setMaxLength(40);
    lblSetDesc->setBuddy(txtSetDesc);

    fraInclude = Named<QGroupBox>("fraInclude", this);
    // Neither button starts checked. If the user touches neither, the Source text stays as it is
    // and the set is made as for optAll, because later code tests optFiles alone.
    optAll = Named<QRadioButton>(
        "optAll", QStringLiteral("Include all the files in the &Source directory in the zip file"), fraInclude);
    optFiles = Named<QRadioButton>(
        "optFiles", QStringLiteral("I want to select individual &files to include in the zip file"), fraInclude);
    auto *includeLayout = new QVBoxLayout(fraInclude);
    includeLayout->addWidget(optAll);
    includeLayout->addWidget(optFiles);
    fraInclude->hide();

    chkIcon = Named<QCheckBox>("chkIcon", QStringLiteral("&Yes, I want to create a short-cut icon for the new set."),
                               this);
    chkAuto = Named<QCheckBox>("chkAuto", QStringLiteral("Yes, I &want the new set to Auto-run when selected."), this);
    // Both boxes are checked before their handlers are connected further down, so setting these
    // starting values triggers nothing.
    chkIcon->setChecked(true);
    chkAuto->setChecked(true);
    chkIcon->hide();
    chkAuto->hide();
    lblOptSel = Named<QLabel>("lblOptSel",
                              QStringLiteral("Once you have selected all the options you require click the Next "
                                             "button ..."),
                              this);
    lblOptSel->setWordWrap(true);
    lblOptSel->hide();

    cmdNext = Named<QPushButton>("cmdNext", QStringLiteral(" &Next >"), this);
    cmdNext->setDefault(true);
    // Next stays off until a name is typed, so the first page cannot be left with an empty name
    // box.
    cmdNext->setEnabled(false);
    cmdCancel = Named<QPushButton>("cmdCancel", QStringLiteral("&Cancel"), this);

    auto *grid = new QGridLayout(this);
    auto *pictures = new QVBoxLayout;
    pictures->addWidget(img1);
    pictures->addWidget(img2);
    pictures->addWidget(img3);
    pictures->addStretch();
    grid->addLayout(pictures, 0, 0, 9, 1);
    grid->addWidget(lblMain, 0, 1, 1, 2);
    grid->addWidget(lblExtra, 1, 1, 1, 2);
    grid->addWidget(lblSetName, 2, 1);
    grid->addWidget(txtSetName, 2, 2);
    grid->addWidget(lblSetDesc, 3, 1);
    grid->addWidget(txtSetDesc, 3, 2);
    grid->addWidget(fraInclude, 4, 1, 1, 2);
    grid->addWidget(chkIcon, 5, 1, 1, 2);
    grid->addWidget(chkAuto, 6, 1, 1, 2);
    grid->addWidget(lblOptSel, 7, 1, 1, 2);
    grid->setRowStretch(8, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 9, 0, 1, 3);

    new SetNameKeyFilter(txtSetName, txtSetName);
    connect(txtSetName, &QLineEdit::textChanged, this,
            [this](const QString &text) { cmdNext->setEnabled(!text.isEmpty()); });
    // Choosing one radio button makes the other emit toggled(false) as well; the test of `on` lets
    // just the button that was chosen act.
    connect(optAll, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            SetSourceSpecText(AllFilesSpec);
    });
    // This hangs on toggled, not clicked, so clicking the button again while it is checked does
    // not open the File Selector a second time. The hook may be unset, and then the choice alone
    // is recorded.
    connect(optFiles, &QRadioButton::toggled, this, [](bool on) {
        if (on && Hooks().ShowFileSelector)
            Hooks().ShowFileSelector();
    });
    // Auto-run exists solely as a switch on the short-cut's command line, so it means nothing
    // without the icon. Turning the icon back on enables chkAuto again but leaves it unchecked.
    connect(chkIcon, &QCheckBox::toggled, this, [this](bool on) {
        chkAuto->setEnabled(on);
        if (!on)
            chkAuto->setChecked(false);
    });
    connect(cmdNext, &QPushButton::clicked, this, &frmSetWizard::NextPage);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The same MenuShortcuts object serves the whole sequence of commands. It is held by
    // shared_ptr because std::function needs a copyable callable, and copies then go on using the
    // one object. As a public member the function can be replaced before the last page is reached.
    SendMenuCommand = [menu = std::make_shared<MenuShortcuts>()](const QString &command) {
        return menu->Execute(command);
    };

    // Load: the wizard in the top left corner, the other windows out of its way.
    resize(platform::TwipsToPixels(7000, 4600, this));
    MoveWindowTwips(this, 50, 50);
    if (MainWindowLoaded()) {
        QWidget &main = MainWindowWidget();
        double left = WindowLeftTwips(&main), top = WindowTopTwips(&main);
        // A window that already stands clear of the corner keeps its place; otherwise it is pushed
        // out, each direction judged separately. On a screen 15360 twips wide, a main window at
        // 1200, 1500 goes to 5120, 1500.
        if (left < 2000)
            left = ScreenWidthTwips(&main) / 3;
        if (top < 1000)
            top = 1000;
        MoveWindowTwips(&main, left, top);
    }
    if (AdvancedWindowLoaded()) {
        QWidget &advanced = AdvancedWindowWidget();
        double left = WindowLeftTwips(&advanced), top = WindowTopTwips(&advanced);
        // As for the main window, but two thirds across, so that the two do not land on the same
        // spot: 10240 on a screen 15360 twips wide.
        if (left < 2000)
            left = ScreenWidthTwips(&advanced) * 2 / 3;
        if (top < 1000)
            top = 1000;
        MoveWindowTwips(&advanced, left, top);
    }
}

QString frmSetWizard::SetNameText() const { return txtSetName->text().trimmed(); }

// Page holds the page being left: with Page at 1 a click shows page 2 and then counts up. Once
// page 4 is showing, the next click falls to the default case, which closes the dialog and returns
// before the count. There is no step back, so each ShowPage method has to undo just the page
// directly before it.
void frmSetWizard::NextPage()
{
    switch (Page) {
    case 1: ShowPage2(); break;
    case 2: ShowPage3(); break;
    case 3: ShowPage4(); break;
    default: accept(); return;
    }
    ++Page;
}

void frmSetWizard::ShowPage2()
{
    // The description doubles as the title of the menu item, so an empty one is filled from the
    // name, with all but the first letter in lower case: BACKUP1 gives "B" + "ackup1", that is
    // Backup1.
    if (txtSetDesc->text().isEmpty()) {
        const QString name = txtSetName->text();
        txtSetDesc->setText(name.left(1) + name.mid(1).toLower());
    }
    img1->hide();
    img2->show();
    lblOptSel->show();
    lblSetName->hide();
    txtSetName->hide();
    lblSetDesc->hide();
    txtSetDesc->hide();
    lblMain->setText(QStringLiteral("The new set will use the options currently selected in Kestrow's Main, "
                                    "Advanced and Options windows. You can change these now if you wish by "
                                    "switching to that window and clicking on them."));
    lblExtra->setText(QStringLiteral("Also be sure you select the Source files you want, and set the Target path "
                                     "and name for the zip file."));
    fraInclude->show();
}

void frmSetWizard::ShowPage3()
{
    img2->hide();
    img3->show();
    lblOptSel->hide();
    fraInclude->hide();
    chkIcon->show();
    chkAuto->show();
    lblMain->setText(QStringLiteral("Set Wizard can place a short-cut in Windows 95 Start menu which will "
                                    "automatically load Kestrow with this option set selected ready for use."));
    lblExtra->setText(QStringLiteral("It can also arrange for the zip or unzip operation to start, and then close "
                                     "Kestrow when complete."));
}

// Creates the set as part of showing the page, inside the click on Next. The two outcomes leave
// different ways out: after success Next becomes Close, after a failure Next is off and Cancel
// remains.
void frmSetWizard::ShowPage4()
{
    chkIcon->hide();
    chkAuto->hide();
    lblMain->clear();
    lblExtra->setText(QStringLiteral("Set Wizard is now creating the new option set for you. Please wait .."));
    QString reason;
    if (CreateWizardSet(reason)) {
        lblMain->setText(QStringLiteral("The new option set ") + txtSetName->text() +
                         QStringLiteral(" has been created. To use it click 'Sets' in the main Kestrow window, then "
                                        "select it from the list and click 'Select Set'."));
        lblExtra->setText(QStringLiteral("NOTE: To change it in future you must turn on the 'Save Settings on Exit' "
                                         "option."));
        // The set is on disc by now, so there is nothing left that Cancel could call off.
        cmdCancel->setEnabled(false);
        cmdNext->setText(QStringLiteral("&Close"));
        lblOptSel->setText(QStringLiteral("Click the Close button to return to Kestrow"));
        lblOptSel->show();
    } else {
        lblExtra->setText(QStringLiteral("Cannot create the required option set: ") + reason);
        cmdNext->setEnabled(false);
    }
}

// Visits the key table and fills the rows marked WrittenByWizard; keys without that mark keep what
// the passed table already holds. It stops at the first value the table refuses, leaving the table
// partly filled, which is harmless to the caller because it works on a copy.
bool frmSetWizard::PutWizardOptions(OptionTable &table) const
{
    const ProgramState &state = App();
    for (const OptionKey &row : OptionKeys()) {
        if (!(row.writers & WrittenByWizard))
            continue;
        const QString key = QString::fromLatin1(row.key);
        QString value;
        // The tests run from special to general: a few keys get values of the wizard's own and the
        // rest take the present state through BoundValue. SaveSettings is stored as 0, so using
        // the new set does not rewrite it until the user turns that option on, as the last page
        // explains.
        if (row.kind == KeyKind::Version)
            value = QStringLiteral("32.00");
        else if (key == QLatin1String("AdvancedStart"))
            value = QStringLiteral("1");
        else if (key == QLatin1String("SaveSelectedFiles"))
            value = optFiles->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (key == QLatin1String("SaveSettings"))
            value = QStringLiteral("0");
        else
            value = BoundValue(row);
        // Applied after the value is chosen, so it covers the fixed values and the bound ones
        // alike.
        if (row.writers & WrittenLowerCase)
            value = value.toLower();
        if (!table.PutOption(key, value))
            return false;
    }
    Q_UNUSED(state);
    return true;
}

// Runs the steps in an order where a failure stops those after it; nothing already written is
// taken back. For the name WORK with picked files the results are WORK.LST, then WORK.SET, then
// the menu item.
bool frmSetWizard::CreateWizardSet(QString &reason)
{
    ProgramState &state = App();
    const QString name = SetNameText();
    // The new set goes where the Sets window and the command line look for sets.
    const QString folder = state.SetFolder;

    reason = QStringLiteral("Cannot write option set to disc");
    if (!IsSetName(name))
        return false;  // the name box's filters let no other name through

    reason = QStringLiteral("Cannot set option values");
    OptionTable table = state.Options;  // the current set's table stays as it is
    if (!PutWizardOptions(table))
        return false;

    // The list comes before the set file, so a set that relies on picked files is not written when
    // its list could not be.
    if (optFiles->isChecked()) {
        reason = QStringLiteral("Cannot write Selected List to disc");
        // The files the File Selector shows, also before its OK is pressed.
        const int written = Hooks().WriteSelectorList ? Hooks().WriteSelectorList(folder, name + QStringLiteral(".LST")) : -1;
        // A missing hook gives -1 and an empty selection gives 0; both count as failure, since the
        // user asked for individual files.
        if (written <= 0)
            return false;
    }

    reason = QStringLiteral("Cannot write option set to disc");
    if (!table.WriteSetFile(platform::PathIgnoringCase(folder, name + QStringLiteral(".SET"))))
        return false;

    // The set file already exists at this point and stays if the menu item fails, although the
    // page then reports an error.
    if (chkIcon->isChecked()) {
        reason = QStringLiteral("Cannot create short-cut icon");
        if (!MakeSetShortcut())
            return false;
    }
    activateWindow();
    // Until here reason still holds the text of the last step tried, so it has to be emptied on
    // success.
    reason.clear();
    return true;
}

// ProgramFolder must end with a separator, as the program name is joined straight on. The set name
// follows /S without a blank: with the folder /opt/kestrow/, the set WORK and Auto-run checked,
// the line is /opt/kestrow/kestrow /SWORK /A. A comma separates this line from the title in the
// AddItem command, which is why a path containing one needs the quotes.
QString frmSetWizard::ShortcutCommandLine() const
{
    QString line = QuoteIfNeeded(App().ProgramFolder + QStringLiteral("kestrow")) + QStringLiteral(" /S") +
                   txtSetName->text();
    if (chkAuto->isChecked())
        line += QStringLiteral(" /A");
    return line;
}

// Sends three commands in a fixed order: the group must exist before an item can go into it, and
// an item of the same title is deleted before the new one is added, so making a set again replaces
// its entry.
bool frmSetWizard::MakeSetShortcut()
{
    platform::ShowHourglass();
    const QString description = txtSetDesc->text();
    // The old item of the same title may be missing: its removal is not needed.
    const bool group = SendMenuCommand(QStringLiteral("[CreateGroup(Back-up Sets)]"));
    SendMenuCommand(QStringLiteral("[DeleteItem(") + description + QStringLiteral(")]"));
    // If the group failed, the && keeps AddItem from being sent at all.
    const bool item = group && SendMenuCommand(QStringLiteral("[AddItem(") + ShortcutCommandLine() + u',' +
                                               description + QStringLiteral(")]"));
    platform::ShowNormalPointer();
    return group && item;
}

// While a wizard is open a further request just brings it to the front, and the requested way of
// showing is then ignored.
void ShowSetWizard(SetWizardShowing showing)
{
    if (wizard) {
        wizard->raise();
        wizard->activateWindow();
        return;
    }
    wizard = new frmSetWizard(&MainWindowWidget());
    if (showing == SetWizardShowing::Modal) {
        // exec() deletes a dialog that has WA_DeleteOnClose before it returns, so the wizard must
        // not be touched after this call.
        wizard->exec();
    } else {
        wizard->show();
    }
}

} // namespace kestrow
