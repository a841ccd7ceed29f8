/*
 * Runs the window in which a stored option set is loaded, a new one is made or an old one deleted.
 * The text in the combo box is the single input: a change to it leads to UpdateButtons, which
 * decides what may be done, and SelectSet and DeleteSet read the same text again when they run.
 * Both switch sets by changing the names in the shared ProgramState first and loading afterwards.
 * CurrentName is this window's copy of the loaded set's title and has to be refreshed whenever the
 * window stays open after a switch.
 */
#include "kestrow/sets/frmSets.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/optionsets/LoadOptionSet.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "kestrow/sets/SetNames.h"
#include "kestrow/sets/frmNewSet.h"
#include "kestrow/sets/frmSetWizard.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>

namespace kestrow {

namespace {

const QString SetTitle = QStringLiteral("Kes Trow");
// Becomes null when the window closes and deletes itself, so the next request builds a new window
// with a freshly read list.
QPointer<frmSets> setsWindow;

QPushButton *Button(QWidget *parent, const QString &text, const char *name)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// With this flag set, the window offers no new sets, no deleting and no wizard; loading a stored
// set remains possible.
bool SetsLocked() { return App().AccessFlags & NoSavingSets; }

// The main window's label: the set's name, empty for the default set.
void ShowNameOnMainWindow() { ShowSetName(SetNameOf(App().SetFileName)); }

} // namespace

frmSets::frmSets(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSets"));
    setWindowTitle(QStringLiteral("Option and Back-up Sets"));
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("The current Option Set is"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SetName = new QLabel(this);
    SetName->setObjectName(QStringLiteral("SetName"));
    QFont bold = SetName->font();
    bold.setBold(true);
    SetName->setFont(bold);

    SetList = new QComboBox(this);
    SetList->setObjectName(QStringLiteral("SetList"));
    SetList->setEditable(true);
    // A typed name must not enter the list by itself, because IsListEntry would then take a new
    // set for a stored one.
    SetList->setInsertPolicy(QComboBox::NoInsert);
    // The completer an editable combo box has by default would finish names while typing: with
    // WORK2 stored, a user typing WORK for a new set would get WORK2.
    SetList->setCompleter(nullptr);
    SetList->setAccessibleName(QStringLiteral("Option set name"));
    SetListItems = new QListView(this);
    SetListItems->setObjectName(QStringLiteral("SetListItems"));
    // Both widgets show one model, so filling the combo box fills the open list too, and a row
    // number means the same in each.
    SetListItems->setModel(SetList->model());
    SetListItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetListItems->setFocusPolicy(Qt::NoFocus);
    SetListItems->setFocusProxy(SetList);  // the arrow keys in the name walk the list
    SetListItems->setAccessibleName(QStringLiteral("Option sets"));

    Label2 = new QLabel(QStringLiteral("Select an option or backup set from the list or type the name for a new "
                                       "set. Press Select to load the options set, or Delete to remove the set "
                                       "from from the disc."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);

    cmdSelect = Button(this, QStringLiteral(" &Select Set"), "cmdSelect");
    cmdSelect->setDefault(true);
    cmdSelect->setAutoDefault(true);
    cmdSelect->setEnabled(false);
    cmdDelete = Button(this, QStringLiteral(" &Delete Set"), "cmdDelete");
    cmdDelete->setEnabled(false);
    cmdSetWiz = Button(this, QStringLiteral(" &Run Set Wizard"), "cmdSetWiz");
    cmdHelp = Button(this, QStringLiteral("&Help"), "cmdHelp");
    cmdCancel = Button(this, QStringLiteral("Close"), "cmdCancel");

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(SetName, 0, 1);
    grid->addWidget(SetList, 1, 0, 1, 2);
    grid->addWidget(SetListItems, 2, 0, 5, 2);
    grid->addWidget(cmdSelect, 1, 2);
    grid->addWidget(cmdDelete, 2, 2);
    grid->addWidget(cmdSetWiz, 3, 2);
    grid->addWidget(cmdHelp, 4, 2);
    grid->addWidget(cmdCancel, 5, 2);
    grid->addWidget(Label2, 7, 0, 1, 3);
    grid->setRowStretch(6, 1);

    new SetNameKeyFilter(SetList, SetList->lineEdit());
    SetList->lineEdit()->installEventFilter(this);
    connect(SetList, &QComboBox::editTextChanged, this, &frmSets::UpdateButtons);
    connect(SetList, &QComboBox::currentIndexChanged, this, &frmSets::UpdateButtons);
    connect(SetListItems, &QListView::clicked, this, [this](const QModelIndex &index) {
        SetList->setCurrentIndex(index.row());
        SetList->setEditText(index.data().toString());
    });
    // SelectSet takes the name from the box, so the row's text has to be put there first. This
    // path does not look at cmdSelect, which is why SelectSet repeats the button's checks itself.
    connect(SetListItems, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        SetList->setCurrentIndex(index.row());
        SetList->setEditText(index.data().toString());
        SelectSet();
    });
    connect(cmdSelect, &QPushButton::clicked, this, &frmSets::SelectSet);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSets::DeleteSet);
    connect(cmdSetWiz, &QPushButton::clicked, this, &frmSets::RunSetWizard);
    connect(cmdHelp, &QPushButton::clicked, this,
            [] { platform::Help().showTopic(App().HelpFolder, 204); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmSets::CloseSets);

    // Load.
    resize(platform::TwipsToPixels(5600, 4200, this));
    platform::MoveWindowTwips(this, 575, 175);
    cmdSetWiz->setEnabled(!SetsLocked());
    // CurrentName comes first, since ShowCurrentName displays it and UpdateButtons compares the
    // typed text with it.
    CurrentName = CurrentSetTitle();
    ShowNameOnMainWindow();
    FillSetList();
    ShowCurrentName();
}

void frmSets::ShowCurrentName() { SetName->setText(CurrentName); }

// Rebuilds the list from the set folder and puts the typed text back with no row current.
// UpdateButtons does not run meanwhile, as the combo box's signals are blocked; Select is switched
// off here, and a caller that needs the true button states calls UpdateButtons afterwards, as
// DeleteSet does. The open list still follows, because it listens to the model.
void frmSets::FillSetList()
{
    SetList->blockSignals(true);  // the list is rebuilt; its text is kept apart
    const QString text = SetList->currentText();
    SetList->clear();
    cmdSelect->setEnabled(false);
    SetList->addItem(DefaultSetTitle);
    QStringList names;
    const bool listed = StoredSetNames(App().SetFolder, names);
    for (const QString &name : names)
        SetList->addItem(name);
    // Sorting mixes the default set's title in with the stored names, so its row is not fixed; it
    // is recognised by its text.
    SetList->model()->sort(0);
    SetList->setCurrentIndex(-1);
    SetList->setEditText(text);
    SetList->blockSignals(false);
    // Reported after the signals are back on. The default set is in the list even when the folder
    // could not be read.
    if (!listed)
        platform::ShowMessage(platform::MessageIcon::Exclamation, SetTitle,
                              QStringLiteral("Cannot read stored option sets"));
}

// MatchFixedString alone ignores case; with the second flag, "work" does not count as the stored
// WORK.
bool frmSets::IsListEntry(const QString &text) const
{
    return SetList->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
}

// With WORK loaded and stored: "WORK" allows Delete but not Select, an unknown "NEW1" allows
// Select but not Delete, and the default title is never offered for deleting. When sets are
// locked, Select needs a listed name and Delete stays off.
void frmSets::UpdateButtons()
{
    const QString text = SetList->currentText();
    const bool entry = IsListEntry(text);
    cmdSelect->setEnabled(!text.isEmpty() && text != CurrentName && (!SetsLocked() || entry));
    cmdDelete->setEnabled(!SetsLocked() && entry && text != DefaultSetTitle);
}

// Everything that can refuse comes first, so a No to the question leaves the loaded set and its
// files untouched. After that the old set is finished off, the names are switched and the new set
// is loaded.
void frmSets::SelectSet()
{
    ProgramState &state = App();
    const QString text = SetList->currentText();
    if (text.isEmpty() || text == CurrentName)
        return;
    const bool newSet = !IsListEntry(text) && text != DefaultSetTitle;
    if (newSet && SetsLocked())
        return;  // no new sets may be made (the button is disabled; a double-click cannot reach here)
    if (newSet && !IsSetName(text))
        return;  // the box's filters let no other name through; it would name a file outside the set folder
    if (newSet) {
        const auto answer = platform::ShowMessage(platform::MessageIcon::Question, SetTitle,
                                                  QStringLiteral("Create New Options Set  ") + text +
                                                      QStringLiteral(" ?"),
                                                  platform::MessageButtons::YesNo);
        if (answer != platform::MessageAnswer::Yes) {
            SetList->setFocus();
            return;
        }
    }
    // These two steps concern the set being left, so they must run while the state still holds its
    // names; after the switch they would hit the list and the settings of the chosen set.
    if (state.SaveSelectedFiles == 0)
        DeleteIfPresent(state.SelListPath, state.SelListName);
    if (state.SaveSettings == 1)
        SaveOptionSet();
    platform::ShowHourglass();
    if (text == DefaultSetTitle) {
        UseDefaultSet(state);
    } else {
        // WORK gives WORK.SET and WORK.LST. LoadAndShowSet has no argument and works from the
        // state, so names and paths must be settled before it.
        state.SetFileName = text + QStringLiteral(".SET");
        state.SelListName = text + QStringLiteral(".LST");
        state.RecomputePaths();
    }
    // Loading may change the spanning box, whose handler in SpanOptions.cpp would open
    // frmSpanSelect. The flag makes that handler ignore one change, so it has to be set before the
    // load.
    state.SkipSpanClick = true;
    LoadAndShowSet();
    // Saving after the names were switched writes the present state under the new name.
    if (newSet) {
        SaveOptionSet();
        platform::ShowNormalPointer();
        if (state.ShowHintWindows == 1)
            ShowNewSetWindow(text);
    } else if (state.ShowHintWindows == 1 && !state.SetsHintShown) {
        ShowSetsHint();
    }
    platform::ShowNormalPointer();
    // The window deletes itself here, so CurrentName is not brought up to date on this path.
    close();
}

// Removes a set's option file and its file list together. The name is not checked against the list
// here; that rests on cmdDelete being enabled for listed names alone.
void frmSets::DeleteSet()
{
    ProgramState &state = App();
    const QString text = SetList->currentText();
    if (text == DefaultSetTitle || text.isEmpty())
        return;
    const auto answer = platform::ShowMessage(platform::MessageIcon::Question, SetTitle,
                                              QStringLiteral("Delete Options Set  ") + text + QStringLiteral(" ?"),
                                              platform::MessageButtons::YesNo);
    if (answer != platform::MessageAnswer::Yes)
        return;
    DeleteIfPresent(state.SetFolder + text + QStringLiteral(".SET"), text + QStringLiteral(".SET"));
    DeleteIfPresent(state.SetFolder + text + QStringLiteral(".LST"), text + QStringLiteral(".LST"));
    // When the loaded set is the one deleted, the default set takes over; otherwise the state
    // would go on naming files that are gone.
    if (text == CurrentName) {
        UseDefaultSet(state);
        state.SkipSpanClick = true;
        LoadAndShowSet();
        // Cleared after the load, so wiping and formatting end up off whatever the default set
        // holds.
        state.SpanWipe = state.SpanFormat = state.SpanFormatLow = 0;
    }
    // CurrentName must be renewed before UpdateButtons compares with it. The deleted name stays in
    // the box but is no longer listed, so Delete goes off and Select would now create it anew.
    CurrentName = CurrentSetTitle();
    ShowNameOnMainWindow();
    ShowCurrentName();
    FillSetList();
    UpdateButtons();
    SetList->setFocus();
    platform::ShowNormalPointer();
}

// The wizard's parent is the main window, not this one, so closing first does not take the wizard
// down as well.
void frmSets::RunSetWizard()
{
    close();
    ShowSetWizard(SetWizardShowing::Modeless);
}

void frmSets::CloseSets()
{
    FocusSourceSpec();
    CloseSetsHint();
    close();
}

// Watches the name field without consuming its events. Selecting all is queued so that it happens
// after the field has finished its own handling of the focus, which could otherwise change the
// selection again.
bool frmSets::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SetList->lineEdit()) {
        if (event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(SetList->lineEdit(), &QLineEdit::selectAll, Qt::QueuedConnection);
        else if (event->type() == QEvent::FocusOut)
            CloseSetsHint();
    }
    return QWidget::eventFilter(watched, event);
}

// This is a plain QWidget, and Qt's default button works in dialogs, so Enter is passed to Select
// by hand. Enter is swallowed even while Select is off.
void frmSets::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseSets();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (cmdSelect->isEnabled())
            SelectSet();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        cmdHelp->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShowSetsWindow()
{
    if (!setsWindow)
        setsWindow = new frmSets(&MainWindowWidget());
    setsWindow->show();
    setsWindow->raise();
    setsWindow->activateWindow();
}

frmSets *OpenSetsWindow() { return setsWindow; }

} // namespace kestrow
