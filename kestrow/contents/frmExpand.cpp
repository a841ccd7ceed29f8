/*
 * Shows the contents of a zip file in a modal window, lets the user choose entries or type a
 * specification, and hands the choice to the main window. ShowContentsWindow sets the zip name and
 * runs the one shared window; its show event queues ReadZipContents, which fills the list. List
 * selection and specification box follow each other, with selectingFromCode_ stopping the echo of
 * changes made by the code. Extract and Delete both end in HandBack, which either passes a pattern
 * and unloads the window, or reduces the list to the selected entries and only hides it. Cancel
 * and closing unload it.
 */
#include "kestrow/contents/frmExpand.h"

#include "kestrow/app/AccessControl.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/contents/EntryListModel.h"
#include "kestrow/contents/ZipDirectory.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "common/CommandPath.h"
#include "platform/FileLookup.h"
#include "platform/FolderList.h"
#include "platform/MessageService.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrow {

namespace {

constexpr int ContentsHelpTopic = 208;
constexpr double WindowWidth = 9450, WindowHeight = 6465;
constexpr double ZipNameBoxWidth = 3345;
const QString AllFiles = QStringLiteral("*.*   { All Files }");
const QString SelectedFiles = QStringLiteral("{ Selected Files }");
const QString SelectedFilesTarget = QStringLiteral("{Selected Files}");
// What may be typed into the specification box (after lower-casing).
const QString TypeableCharacters =
    QStringLiteral(".:\\?*abcdefghijklmnopqrstuvwxyz0123456789!\u00a3$%^&()_~#' ");

// The one contents window, or null. The QPointer turns null by itself when the window is
// destroyed, for instance together with its parent.
QPointer<frmExpand> &Loaded()
{
    static QPointer<frmExpand> window;
    return window;
}

using platform::Named;

QLabel *Label(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = Named<QLabel>(name, parent);
    label->setText(text);
    return label;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = Named<QPushButton>(name, parent);
    button->setText(text);
    // Dialog buttons are auto-default otherwise, and the one with the focus would take Enter from
    // the default button.
    button->setAutoDefault(false);
    return button;
}

// The entry list: the window hears its keys after the list has done its own
// work with them, and its focus changes.
class EntryListView : public QListView {
public:
    using QListView::QListView;
    std::function<void(int key)> keyPressed;
    std::function<void(bool)> focusChanged;

    // Every item begins with its depth's spaces: a blank typed (Space, which
    // selects) must not also move to the next item in a search.
    void keyboardSearch(const QString &search) override
    {
        if (!search.trimmed().isEmpty())
            QListView::keyboardSearch(search);
    }

protected:
    // Keys are reported as character codes: 27, 32 and 13. Space and Enter go to the list first,
    // so the selection is already up to date when the window reads it.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape is accepted here and does not travel on to the dialog, where it could press
        // Cancel.
        if (event->key() == Qt::Key_Escape) {
            if (keyPressed)
                keyPressed(27);
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
        if (!keyPressed)
            return;
        if (event->key() == Qt::Key_Space)
            keyPressed(32);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            keyPressed(13);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QListView::focusInEvent(event);
        if (focusChanged)
            focusChanged(true);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QListView::focusOutEvent(event);
        if (focusChanged)
            focusChanged(false);
    }
};

// With cursor keys on, moving through the list leaves the specification alone until Space or Enter
// is pressed.
bool CursorKeys() { return App().UseCursorKeys != 0; }

} // namespace

frmExpand::frmExpand(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmExpand"));
    setWindowTitle(QStringLiteral("Zip File Contents"));
    setModal(true);
    SetHelpTopic(this, ContentsHelpTopic);

    Frame1 = Named<QGroupBox>(QStringLiteral("Frame1"), this);
    Frame1->setTitle(QStringLiteral(" &File Specification to Extract or Delete: "));
    ExpandFile = Named<QComboBox>(QStringLiteral("ExpandFile"), Frame1);
    ExpandFile->setEditable(true);
    ExpandFile->setInsertPolicy(QComboBox::NoInsert);
    ExpandFile->setAccessibleName(QStringLiteral("File specification to extract or delete"));
    // The box keeps the text it was given: leaving it must not swap in a list
    // entry that differs only in case ("{ All files }" for "{ All Files }").
    if (ExpandFile->completer())
        ExpandFile->completer()->setCaseSensitivity(Qt::CaseSensitive);
    ExpandFile->installEventFilter(this);
    // The line edit inside the combo box receives the typing, so it needs the filter as well as
    // the box.
    ExpandFile->lineEdit()->installEventFilter(this);

    auto *list = new EntryListView(Frame1);
    list->setObjectName(QStringLiteral("ExpList"));
    ExpList = list;
    ExpList->setAccessibleName(QStringLiteral("Zip file contents"));
    entries_ = new EntryListModel(this);
    ExpList->setModel(entries_);
    ExpList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExpList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one item instead of all, which matters for archives with many entries.
    ExpList->setUniformItemSizes(true);
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::TypeWriter);
    ExpList->setFont(listFont);
    list->keyPressed = [this](int key) { ListKeyPressed(key); };
    // While the list has the focus, Escape belongs to it and not to the Cancel button;
    // keyPressEvent checks this flag.
    list->focusChanged = [this](bool in) { cancelIsCancelButton_ = !in; };
    // Connected after setModel, which gives the view a new selection model.
    connect(ExpList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ListSelectionChanged(); });
    // Emptying the box makes ExpandFile_Change put back the all-files text and clear the
    // selection.
    connect(ExpList, &QListView::doubleClicked, this, [this] { ExpandFile->setEditText(QString()); });

    WaitLabel = Label(QStringLiteral("WaitLabel"), QStringLiteral("Reading ZIP file contents"), Frame1);
    WaitLabel->setAlignment(Qt::AlignCenter);
    WaitLabel->setAutoFillBackground(true);
    {
        QPalette palette = WaitLabel->palette();
        palette.setColor(QPalette::Window, QColor(0xFF, 0, 0));
        palette.setColor(QPalette::WindowText, Qt::white);
        WaitLabel->setPalette(palette);
        QFont bold = WaitLabel->font();
        bold.setBold(true);
        WaitLabel->setFont(bold);
        WaitLabel->setMargin(8);
    }
    WaitLabel->hide();

    auto *frameLayout = new QGridLayout(Frame1);
    frameLayout->addWidget(ExpandFile, 0, 0);
    frameLayout->addWidget(ExpList, 1, 0);
    frameLayout->addWidget(WaitLabel, 1, 0, Qt::AlignCenter);
    frameLayout->setRowStretch(1, 1);

    cmdExpOK = Button(QStringLiteral("cmdExpOK"), QStringLiteral("&Extract"), this);
    cmdDelete = Button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    cmdExpCancel = Button(QStringLiteral("cmdExpCancel"), QStringLiteral("&Cancel"), this);
    cmdHelp = Button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    // These three stay disabled until ReadZipContents has finished a reading.
    cmdExpOK->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdExpCancel->setEnabled(false);
    connect(cmdExpOK, &QPushButton::clicked, this, &frmExpand::cmdExpOK_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmExpand::cmdDelete_Click);
    connect(cmdExpCancel, &QPushButton::clicked, this, &frmExpand::cmdExpCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(ContentsHelpTopic); });

    Label3 = Label(QStringLiteral("Label3"), QStringLiteral("Zip File Name:"), this);
    ZipName = Label(QStringLiteral("ZipName"), QString(), this);
    Label1 = Label(QStringLiteral("Label1"), QStringLiteral("Zip File Type:"), this);
    ZipType = Label(QStringLiteral("ZipType"), QString(), this);
    Label5 = Label(QStringLiteral("Label5"), QStringLiteral("Total Files :"), this);
    NumFiles = Label(QStringLiteral("NumFiles"), QString(), this);
    for (QLabel *value : {ZipName, ZipType, NumFiles})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *facts = new QGridLayout;
    facts->addWidget(Label3, 0, 0);
    facts->addWidget(ZipName, 0, 1);
    facts->addWidget(Label1, 1, 0);
    facts->addWidget(ZipType, 1, 1);
    facts->addWidget(Label5, 2, 0);
    facts->addWidget(NumFiles, 2, 1);
    facts->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {cmdExpOK, cmdDelete, cmdExpCancel, cmdHelp})
        buttons->addWidget(button);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(facts, 1);
    bottom->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1, 1);
    layout->addLayout(bottom);

    // Loading: Enter works inside the list when cursor keys are on; the
    // specification box offers the main window's file types.
    cmdExpOK->setDefault(!CursorKeys());
    if (MainWindowLoaded()) {
        for (const QString &item : SourceSpecChoices())
            ExpandFile->addItem(item);
    }
    // Adding the first item made it current and put its text in the box. This takes it out again,
    // before the change handler is connected.
    ExpandFile->setCurrentIndex(-1);
    connect(ExpandFile, &QComboBox::editTextChanged, this, &frmExpand::ExpandFile_Change);
    // The list and its columns take the room of a grown window.
    platform::GrowFromTwips(this, WindowWidth, WindowHeight);
    QCoreApplication::processEvents();
}

// After HandBack has reduced the list, this and ListedNames give just the chosen entries, in the
// same order as each other.
QStringList frmExpand::ListedItems() const { return entries_->Items(); }

QList<QByteArray> frmExpand::ListedNames() const { return entries_->Names().toList(); }

void frmExpand::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing places the window; when it is shown again after being hidden, it
    // stays where the user left it.
    if (!placed_) {
        placed_ = true;
        platform::PlaceOnScreen(this, 3, 3);
    }
    // Activate: read the zip file each time the window is shown, once it has painted.
    QMetaObject::invokeMethod(this, &frmExpand::ReadZipContents, Qt::QueuedConnection);
}

void frmExpand::ReadZipContents()
{
    // The event processing and message boxes below can deliver another queued call while a reading
    // runs, and a queued call can also arrive after the window was hidden.
    if (reading_ || !isVisible())
        return;
    reading_ = true;
    ExpandFile->setEditText(AllFiles);
    bool again = false;
    do {
        again = false;
        WaitLabel->show();
        WaitLabel->raise();
        entries_->Clear();
        read_ = EntryRows();
        cmdExpCancel->setEnabled(false);
        cmdExpOK->setEnabled(false);
        // A reading that follows another begins without the right to delete.
        cmdDelete->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Paints the wait label and the disabled buttons before the reading blocks the event loop.
        QCoreApplication::processEvents();

        const QString folder = MainWindowLoaded() ? SourceFolderPath() : QString();
        const QString path = platform::PathIgnoringCase(common::WithTrailingSeparator(folder), ZipName->text());
        // The type shown now goes in with the path: once it is Multi-Volume, a failure to find the
        // directory keeps that type and brings no error message, so the request for the last disc
        // below appears instead.
        ZipDirectoryReading reading = ReadZipDirectory(path, ZipType->text());
        ZipType->setText(reading.zipType);
        if (reading.succeeded()) {
            columns_ = reading.columns;
            // read_ must be filled before ApplyColumns, which measures its items. Items and names
            // are sorted together so that a row means the same entry in both.
            read_.items = std::move(reading.entryItems);
            read_.names = std::move(reading.entryNames);
            SortEntryRows(read_);
            ApplyColumns(columns_);
            entries_->SetRows(read_);
        }
        NumFiles->setText(QString::number(reading.entryCount));
        QCoreApplication::processEvents();
        cmdExpCancel->setEnabled(true);
        QApplication::restoreOverrideCursor();
        if (!reading.messageText.isEmpty())
            platform::ShowMessage(platform::MessageIcon::Exclamation, reading.messageTitle, reading.messageText);

        if (reading.entryCount > 0) {
            // An archive that was read but holds no entries leaves Extract and Delete disabled.
            cmdExpOK->setEnabled(true);
            // Deleting is withheld for multi-volume archives and for users whose access flags
            // forbid it.
            if (ZipType->text() != ZipTypeMultiVolume && !(App().AccessFlags & NoDeleting))
                cmdDelete->setEnabled(true);
        } else if (ZipType->text() == ZipTypeMultiVolume) {
            // OK runs the loop again for the newly inserted disc; Cancel leaves the window open
            // with an empty list.
            again = platform::ShowMessage(platform::MessageIcon::Information, QStringLiteral("Multi-Volume Zip File"),
                                          QStringLiteral("Insert last disc in the set"),
                                          platform::MessageButtons::OKCancel)
                    == platform::MessageAnswer::OK;
        }
        WaitLabel->hide();
        ExpandFile->setFocus();
    } while (again && isVisible());
    // Cleared only after the last message box has been answered, since closeEvent refuses to close
    // the window while this is set.
    reading_ = false;
}

void frmExpand::ApplyColumns(int columns)
{
    // c columns side by side, scrolling sideways; 0: one column scrolling down.
    ExpList->setFlow(QListView::TopToBottom);
    ExpList->setResizeMode(QListView::Adjust);
    if (columns <= 0) {
        ExpList->setWrapping(false);
        ExpList->setGridSize(QSize());
        ExpList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    ExpList->setWrapping(true);
    // A column is as wide as the longest item needs in this font, where the
    // share of the width the count of columns gives is too narrow for it.
    qsizetype longest = 0;
    for (const QString &item : std::as_const(read_.items))
        longest = std::max(longest, item.size());
    const int needed = ExpList->fontMetrics().horizontalAdvance(QString(longest + 2, u'w'));
    // With a viewport 602 wide and 3 columns the share is 200; if the longest item needs 240, the
    // grid is 240 wide and the list scrolls sideways. The 1 keeps the width positive in a very
    // narrow window.
    const int width = std::max({1, (ExpList->viewport()->width() - 2) / columns, needed});
    ExpList->setGridSize(QSize(width, ExpList->fontMetrics().height() + 2));
}

// Derives ExtractSpec from the box: the text before a brace, so "*.*   { All Files }" gives "*.*".
// Runs on typing as well as on text set by the code.
void frmExpand::ExpandFile_Change()
{
    ExtractSpec = ExpandFile->currentText().trimmed();
    // The selected-files text stands for the list's selection, which must therefore stay as it is.
    if (ExtractSpec == SelectedFiles)
        return;
    const qsizetype brace = ExtractSpec.indexOf(u'{');
    if (brace == 0)
        ExtractSpec.clear();
    else if (brace > 0)
        ExtractSpec = ExtractSpec.left(brace).trimmed();
    // An empty box, a lone "*" or a text starting with a brace means all files. setEditText calls
    // this method again, and that inner call leaves "*.*" in ExtractSpec; it stops there because
    // "*.*" is neither empty nor "*".
    if (ExtractSpec.isEmpty() || ExtractSpec == QLatin1String("*")) {
        ExpandFile->setEditText(AllFiles);
        DeselectAllEntries();
    }
}

// Adds up range heights instead of listing indexes, so 50,000 entries selected as one range cost a
// single addition.
int frmExpand::SelectedCount() const
{
    int count = 0;
    for (const QItemSelectionRange &range : ExpList->selectionModel()->selection())
        count += range.height();
    return count;
}

void frmExpand::ShowSelectionInSpec()
{
    // Without a current item the user has not been in the list yet, and the box keeps its text.
    if (!ExpList->currentIndex().isValid())
        return;
    const int selected = SelectedCount();
    if (selected >= 2) {
        ExpandFile->setEditText(SelectedFiles);
    } else if (selected == 1) {
        // The one selected entry, which need not be the current one (a
        // Ctrl+click that deselected an entry leaves it current).
        const QModelIndex only = ExpList->selectionModel()->selection().first().topLeft();
        // The item's leading spaces only show its depth and are not part of the name.
        ExpandFile->setEditText(only.data().toString().trimmed());
    } else {
        // Nothing selected: no entry is named; back to every file.
        ExpandFile->setEditText(QString());
    }
}

void frmExpand::DeselectAllEntries()
{
    if (entries_->rowCount() == 0)
        return;
    // Without the flag, ListSelectionChanged would rewrite the box from inside the box's own
    // change handling.
    selectingFromCode_ = true;
    ExpList->selectionModel()->clearSelection();
    selectingFromCode_ = false;
}

// Reduces the list to its selected entries, selects all that remain and returns their number. The
// other entries are gone from the list until the zip file is read again.
int frmExpand::KeepSelectedEntriesOnly()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVector<int> rows;
    for (const QItemSelectionRange &range : ExpList->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    // Ranges come in the order they were selected: row 7 and then rows 2 to 3 give 7, 2, 3, which
    // becomes 2, 3, 7, the list's own order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selectingFromCode_ = true;
    entries_->KeepRows(rows);
    // Keeps the selection in step with the reduced list; an empty list has no first or last index
    // to select between.
    if (entries_->rowCount() > 0)
        ExpList->selectionModel()->select(
            QItemSelection(entries_->index(0), entries_->index(entries_->rowCount() - 1)),
            QItemSelectionModel::Select);
    selectingFromCode_ = false;
    QApplication::restoreOverrideCursor();
    return entries_->rowCount();
}

void frmExpand::ListSelectionChanged()
{
    if (selectingFromCode_ || CursorKeys())
        return;
    ShowSelectionInSpec();
}

// Escape resets the specification to all files and moves the focus to the box. Leaving the list
// sets cancelIsCancelButton_ again, so a second Escape can press Cancel.
void frmExpand::ListKeyPressed(int key)
{
    if (key == 27) {
        ExpandFile->setEditText(QString());
        ExpandFile->setFocus();
    }
    if ((key == 32 || key == 13) && CursorKeys())
        ShowSelectionInSpec();
}

// Passes the choice to the main window in one of two ways. A pattern needs nothing more from this
// window, which is unloaded; chosen entries are read from its list, so it stays loaded and is only
// hidden.
void frmExpand::HandBack()
{
    ShowTargetNameBox(true, ZipNameBoxWidth);
    // One entry chosen in the list and shown in the box goes back as the
    // entry itself, like several: as a specification its name would also
    // take the entries whose names differ from it only in case.
    const bool oneChosen = SelectedCount() == 1
        && ExpandFile->currentText()
               == ExpList->selectionModel()->selection().first().topLeft().data().toString().trimmed();
    // If "a.txt" was chosen and the box then edited to "a.*", the text no longer matches the entry
    // and the pattern counts.
    if (ExpandFile->currentText() != SelectedFiles && !oneChosen) {
        // ExtractSpec and not the box's text, which may still carry a description in braces.
        const QString pattern = ExtractSpec.trimmed();
        SetTargetNameText(pattern);
        UnloadContentsWindow();
        return;
    }
    // Reduce first: the main window's change handling sees the final list.
    QPointer<frmExpand> self(this);
    KeepSelectedEntriesOnly();
    // The main window reacts to this text and may destroy this window while doing so; self is then
    // null and hide() is skipped.
    SetTargetNameText(SelectedFilesTarget);
    if (self)
        hide();
}

void frmExpand::cmdExpOK_Click() { HandBack(); }

void frmExpand::cmdDelete_Click()
{
    // Set first, so that the main window is already in delete mode when HandBack changes its
    // target text.
    ShowDeleteMode();
    HandBack();
}

void frmExpand::cmdExpCancel_Click()
{
    DropTargetName();
    UnloadContentsWindow();
}

void frmExpand::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(ContentsHelpTopic);
        return;
    }
    // Escape is kept from QDialog, which would reject and hide the window without unloading it.
    // During a reading Cancel is disabled and Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        if (cancelIsCancelButton_ && cmdExpCancel->isEnabled())
            cmdExpCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmExpand::closeEvent(QCloseEvent *event)
{
    // Closed by the window's frame or by the operation driver: unloaded
    // without handing anything back. Not while the zip file is being read.
    if (reading_) {
        event->ignore();
        return;
    }
    event->accept();
    // Forgotten at once, because deleteLater destroys the window only later and ContentsWindow()
    // would hand it out until then. The comparison protects a newer window that has taken its
    // place.
    if (Loaded() == this)
        Loaded().clear();
    deleteLater();
    QDialog::closeEvent(event);
}

// Limits typing in the specification box to the listed characters, in lower case. Returning true
// swallows the key, false lets the box handle it; editing keys and Ctrl combinations pass through.
bool frmExpand::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ExpandFile || watched == ExpandFile->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || key->modifiers() & Qt::ControlModifier)
            return false;
        if (text.size() != 1 || !text[0].isPrint())
            return false;
        // Tested in lower case, so "R" is accepted; it is then inserted as "r" in place of the
        // typed key.
        const QChar lower = text[0].toLower();
        if (!TypeableCharacters.contains(lower))
            return true;  // dropped
        if (lower != text[0]) {
            ExpandFile->lineEdit()->insert(QString(lower));
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

frmExpand *ContentsWindowIfLoaded() { return Loaded().data(); }

// Creates the window on first use, and again after it was unloaded. A window that was only hidden
// is reused.
frmExpand &ContentsWindow()
{
    if (!Loaded())
        Loaded() = new frmExpand(LoadedMainWindowWidget());
    return *Loaded();
}

void ShowContentsWindow(const QString &zipName)
{
    QPointer<frmExpand> window(&ContentsWindow());
    // Set before exec(), because the reading queued by the show event takes the file name from
    // this label. exec() returns once the window is hidden or closed.
    window->ZipName->setText(zipName);
    window->exec();
}

void UnloadContentsWindow()
{
    QPointer<frmExpand> window = Loaded();
    if (!window)
        return;
    // Cleared first, so that a request from now on creates a new window. Hiding ends exec(), and
    // deletion is deferred because the callers include this window's own click handlers, which are
    // still running.
    Loaded().clear();
    window->hide();
    window->deleteLater();
}

} // namespace kestrow
