// frmSearch: the Search window, its search, its selection and the two
// utility buttons.
#include "kestrow/selection/frmSearch.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/KeyFilters.h"
#include "kestrow/mainwindow/Sizes.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowCaptions.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/operations/OperationHelpers.h"
#include "kestrow/selection/FolderSearch.h"
#include "kestrow/selection/SelectionList.h"
#include "kestrow/selection/frmZipList.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace kestrow {

namespace {
// In twips, 1440 to the inch: at 96 dots per inch 15 make a pixel, so the window is 613 by 323
// pixels.
constexpr double DesignWidth = 9195;
constexpr double DesignHeight = 4845;
const QString SearchTitle = QStringLiteral("Kestrow Search");
// Stands in SFile, and in the main window's source box, for a choice of several matches that no
// single path can describe.
const QString SelectedFilesSpec = QStringLiteral("{ Selected Files }");
// How often a running search lets the window's events run.
constexpr int EventInterval = 25;

// Set by the constructor. A QPointer turns null when the dialog is destroyed, so
// SearchWindowLoaded() needs no clean-up call.
QPointer<frmSearch> searchWindow;

using platform::Named;

// The picture of a utility button: the program's name on a raised or pressed face.
QIcon UtilityPicture(const QString &name)
{
    // The size BuildControls gives as the icon size, so the picture is drawn unscaled.
    QPixmap picture(96, 40);
    picture.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&picture);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(picture.rect(), Qt::AlignCenter, name);
    return QIcon(picture);
}

// The caption finds a copy that is already running, the program name starts a new one, and
// toldName appears only in the message after a failed start.
struct Utility {
    QString caption;      // its main window's title
    QString program;      // in the program folder
    QString toldName;     // the name the user is told
};

// The index is that of imgBtn: 1 has its own entry and any other value gives the second one.
Utility UtilityOf(int button)
{
    if (button == 1)
        return {QStringLiteral("Tallivor File Summarizer"), QStringLiteral("tallivor"), QStringLiteral("TALLIVOR.EXE")};
    return {QStringLiteral("File Date/Time"), QStringLiteral("vnstampo"), QStringLiteral("VNSTAMPO.EXE")};
}
} // namespace

// Outlives the window: Search() sets it and ClearSearchResults() resets it, whether or not a
// window is open.
bool &SearchResultsPresent()
{
    static bool present = false;
    return present;
}

frmSearch *SearchWindow() { return searchWindow.data(); }
bool SearchWindowLoaded() { return !searchWindow.isNull(); }

// Blocks until the window closes; a call while one exists returns at once. With WA_DeleteOnClose
// the dialog is already deleted when exec() returns, so nothing may use the pointer after that
// line.
void ShowSearch()
{
    if (searchWindow)
        return;
    auto *window = new frmSearch(&MainWindowWidget());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

void ClearSearchResults()
{
    if (frmSearch *window = SearchWindow(); window && IsWindowOpen(SearchCaption))
        window->ClearResults();
    SearchResultsPresent() = false;
}

// The order matters. The handlers are connected before Load() fills the controls, so putting a
// text into SFile there enables cmdSearch through the same handler that serves typing.
frmSearch::frmSearch(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    searchWindow = this;
    setObjectName(QStringLiteral("frmSearch"));
    setModal(true);
    BuildControls();
    ConnectEvents();
    Load();
}

// The child controls are destroyed by the base class, after this class's members are gone. Cutting
// their signals and event filters first keeps a dying control from calling back into a window that
// is half torn down. findChildren() searches all levels, so SFile's inner line edit is covered
// too.
frmSearch::~frmSearch()
{
    Searching = false;
    for (QObject *child : findChildren<QObject *>()) {
        disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

void frmSearch::BuildControls()
{
    Frame1 = Named<QGroupBox>(QStringLiteral("Frame1"), QStringLiteral(" Sear&ch For: "), this);
    SFile = Named<QComboBox>(QStringLiteral("SFile"), Frame1);
    // Free text is allowed, but what the user types is neither added to the choices nor completed
    // from them.
    SFile->setEditable(true);
    SFile->setInsertPolicy(QComboBox::NoInsert);
    SFile->setCompleter(nullptr);
    SFile->setAccessibleName(QStringLiteral("Search for"));
    lblFrom = Named<QLabel>(QStringLiteral("lblFrom"), QStringLiteral("S&tart Search From:"), Frame1);
    SDrv = Named<platform::DriveList>(QStringLiteral("SDrv"), Frame1);
    SDir = Named<platform::FolderList>(QStringLiteral("SDir"), Frame1);
    lblFrom->setBuddy(SDrv);
    SDrv->setAccessibleName(QStringLiteral("Start search from"));
    SDir->setAccessibleName(QStringLiteral("Folders to search"));
    Frame2 = Named<QGroupBox>(QStringLiteral("Frame2"), QStringLiteral(" &Matching Files "), this);
    FoundList = Named<QListWidget>(QStringLiteral("FoundList"), Frame2);
    FoundList->setSortingEnabled(true);
    FoundList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FoundList->setUniformItemSizes(true);
    FoundList->setAccessibleName(QStringLiteral("Matching files"));
    cmdSelAll = Named<QPushButton>(QStringLiteral("cmdSelAll"), QStringLiteral("&All"), Frame2);
    lblFound = Named<QLabel>(QStringLiteral("lblFound"), Frame2);
    // Its caption "&Matching Files" leads to the list; paths it shows keep their "&".
    lblFound->setBuddy(FoundList);
    lblFound->setAlignment(Qt::AlignCenter);
    cmdSearch = Named<QPushButton>(QStringLiteral("cmdSearch"), QStringLiteral("&Search"), this);
    cmdSearch->setDefault(true);
    // Both action buttons start disabled: this one waits for a text in SFile, cmdSelect for a
    // highlighted match.
    cmdSearch->setEnabled(false);
    cmdExit = Named<QPushButton>(QStringLiteral("cmdExit"), QStringLiteral("Cancel"), this);
    cmdHelp = Named<QPushButton>(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    SetHelpTopic(cmdHelp, 207);
    cmdSelect = Named<QPushButton>(QStringLiteral("cmdSelect"), QStringLiteral("S&elect"), this);
    cmdSelect->setEnabled(false);
    const QString names[2] = {QStringLiteral("VNStampo"), QStringLiteral("Tallivor")};
    for (int i = 0; i < 2; ++i) {
        imgBtn[i] = Named<QToolButton>(QStringLiteral("imgBtn(%1)").arg(i), this);
        imgBtn[i]->setIcon(UtilityPicture(names[i]));
        imgBtn[i]->setIconSize(QSize(96, 40));
        imgBtn[i]->setAutoRaise(true);
        imgBtn[i]->setToolTip(names[i]);
        imgBtn[i]->setAccessibleName(names[i]);
    }
    // F1 opens the focused control's topic, else the window's.
    SetHelpTopic(this, 207);
    const std::pair<QWidget *, int> topics[] = {
        {SFile, 160},     {SDrv, 163},      {SDir, 162},    {FoundList, 164}, {cmdSelAll, 154}, {cmdSearch, 158},
        {cmdSelect, 159}, {cmdExit, 156},   {cmdHelp, 157}, {imgBtn[1], 155}, {imgBtn[0], 161},
    };
    for (const auto &[control, topic] : topics)
        SetHelpTopic(control, topic);

    auto *left = new QVBoxLayout(Frame1);
    left->addWidget(SFile);
    left->addWidget(lblFrom);
    left->addWidget(SDrv);
    left->addWidget(SDir, 1);
    auto *right = new QGridLayout(Frame2);
    right->addWidget(FoundList, 0, 0, 1, 2);
    right->addWidget(cmdSelAll, 1, 0);
    right->addWidget(lblFound, 1, 1);
    right->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(imgBtn[1]);
    buttons->addWidget(imgBtn[0]);
    auto *window = new QHBoxLayout(this);
    window->addWidget(Frame1, 3);
    window->addWidget(Frame2, 5);
    window->addLayout(buttons);
    platform::FixSizeInTwips(this, DesignWidth, DesignHeight);
}

void frmSearch::ConnectEvents()
{
    connect(SFile, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { cmdSearch->setEnabled(!text.isEmpty()); });
    new SpecificationKeyFilter(SFile, SFile->lineEdit(), {});
    SFile->lineEdit()->installEventFilter(this);
    connect(SDrv, &platform::DriveList::driveChanged, this, &frmSearch::DriveChanged);
    connect(SDir, &platform::FolderList::pathChanged, this, &frmSearch::FolderChanged);
    connect(FoundList, &QListWidget::itemSelectionChanged, this, &frmSearch::Highlighted);
    connect(FoundList, &QListWidget::itemDoubleClicked, this, &frmSearch::Select);
    FoundList->installEventFilter(this);
    // selectAll() signals nothing when all rows are highlighted already, so Highlighted() is also
    // called directly to refresh the button and the size text.
    connect(cmdSelAll, &QPushButton::clicked, this, [this] {
        FoundList->selectAll();
        Highlighted();
    });
    connect(cmdSearch, &QPushButton::clicked, this, &frmSearch::Search);
    connect(cmdSelect, &QPushButton::clicked, this, &frmSearch::Select);
    // During a search the first click only clears the flag. The search sees it at the next folder
    // it enters, and the window stays open; a further click closes it.
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (Searching)
            Searching = false;
        else
            close();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(207); });
    // With no focused control the window itself is asked for its topic.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { ShowHelpTopic(HelpTopicOf(focusWidget() ? focusWidget() : this)); });
    for (int i = 0; i < 2; ++i)
        connect(imgBtn[i], &QToolButton::clicked, this, [this, i] { StartUtility(i); });
}

void frmSearch::Load()
{
    platform::ShowHourglass();
    platform::PlaceOnScreen(this, 2, 3);
    setWindowTitle(SearchCaption);
    // With cursor keys in use, Enter belongs to the lists: it opens a folder in SDir and chooses
    // matches in FoundList. cmdSearch therefore gives up being the default button.
    cmdSearch->setDefault(!App().UseCursorKeys);
    SDir->setClickOpens(!App().UseCursorKeys);
    SDir->setEnterOpens(App().UseCursorKeys);
    for (const QString &item : SourceSpecChoices())
        SFile->addItem(item);
    SFile->setEditText(SourceSpecText());
    SDrv->setPlaces(SourceDrivePlaces());
    SDir->setPlaces(SourceFolderPlaces());
    // Marks a drive change made by the program. DriveChanged() returns at once while it is set, so
    // neither the text in SFile nor the folder is altered by it.
    revertingDrive_ = true;
    SDrv->setDrive(SourceDriveRoot());
    revertingDrive_ = false;
    SDir->setPath(SourceFolderPath());
    FoundList->clear();
    platform::ShowNormalPointer();
}

// Keeps the first word only: " *.txt *.doc " gives "*.txt". Blank text gives an empty spec.
QString frmSearch::SearchSpecOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    return blank < 0 ? trimmed : trimmed.left(blank);
}

// Runs for a drive the user picks. It moves the folder list to that drive or, when this fails,
// tells the user and puts the drive list back.
void frmSearch::DriveChanged()
{
    if (revertingDrive_)
        return;
    // A "{" marks the selected-files text and a "/" a path; neither fits the newly chosen drive.
    if (SFile->currentText().startsWith(u'{') || SFile->currentText().contains(u'/'))
        SFile->setEditText(AllFilesSpec);
    FoundList->clear();
    const platform::Place chosen = SDrv->place();
    const platform::Place current = platform::PlaceOf(SDir->path(), SDrv->places());
    // When the folder already lies on the chosen drive the test stops before setPath(), so the
    // user keeps the present folder instead of landing at the root.
    if (platform::PlaceIsReady(chosen) && (chosen.root == current.root || SDir->setPath(chosen.root)))
        return;
    platform::ShowMessage(platform::MessageIcon::Exclamation, SearchTitle, QStringLiteral("Drive Not Ready"));
    revertingDrive_ = true;
    // Normally back to the drive of the present folder. If that very drive is the one not ready,
    // going back would be pointless, so the program folder's drive is shown instead.
    SDrv->setDrive(chosen.root != current.root ? SDir->path() : App().ProgramFolder);
    revertingDrive_ = false;
}

// Keeps the drive list in step with the folder list, then drops matches that belong to the
// previous folder. The guard keeps DriveChanged() from answering the adjustment.
void frmSearch::FolderChanged()
{
    if (SDrv->drive() != platform::PlaceOf(SDir->path(), SDrv->places()).root) {
        revertingDrive_ = true;
        SDrv->setDrive(SDir->path());
        revertingDrive_ = false;
    }
    FoundList->clear();
    // A pattern such as "*.txt" carries over to the new folder; "report.txt" or a full path is
    // replaced.
    if (!SFile->currentText().startsWith(u'*'))
        SFile->setEditText(AllFilesSpec);
}

// Runs the whole search inside this call while letting events through from the folder hook. After
// each such pass the window may have been closed, stopped or destroyed, so self and Searching are
// asked again before going on.
void frmSearch::Search()
{
    cmdSearch->setEnabled(false);
    cmdSelect->setEnabled(false);
    // A new search replaces the choice made in an open File Selector. This happens before the
    // search starts, so cancelling does not bring the old list back.
    if (IsWindowOpen(FileSelectorCaption) && FileSelectorLoaded()) {
        FileSelector().SelFiles->clear();
        FileSelector().ResetSelectedTotal();
        SetSourceSpecText(AllFilesSpec);
    }
    lblFound->clear();
    lblFound->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // From here Cancel stops instead of closing, and Highlighted() does nothing. Set before the
    // list is cleared, so a selection change caused by clearing is ignored as well.
    Searching = true;
    FoundList->clear();
    // Both are copied now, because the events run below could change the controls in the middle of
    // the search.
    const QString spec = SearchSpecOf(SFile->currentText());
    const QString folder = SDir->path();

    // The list does not redraw while the search runs; the window's events
    // run every few milliseconds, so Cancel is answered at once.
    FoundList->setUpdatesEnabled(false);
    QElapsedTimer sinceEvents;
    bool first = true;
    QPointer<frmSearch> self(this);
    FolderSearchHooks hooks;
    hooks.folderEntered = [&](const QString &path) {
        if (!self)
            return false;
        // At most one event pass per EventInterval milliseconds. After a pass, folders entered at
        // 10 and 20 ms go by unshown; one at 30 ms is shown and restarts the clock. The first
        // folder passes without asking the timer, which has no start time yet.
        if (first || sinceEvents.elapsed() >= EventInterval) {
            first = false;
            // The label has a buddy, so a single "&" would be taken as a shortcut mark: "R&D" is
            // set as "R&&D" to be shown as "R&D".
            lblFound->setText(QString(path).replace(u'&', QLatin1String("&&")));
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // Asked again because the events just run may have pressed Cancel or destroyed the window;
        // false ends the search.
        return self && Searching;
    };
    FolderSearchOutcome outcome = SearchFolderTree(folder, spec, hooks);
    // No member may be touched once the window is gone.
    if (!self)
        return;
    // Shown as text, each keeps the bytes that name its file.
    std::vector<qsizetype> order(size_t(outcome.matches.size()));
    // Positions are sorted instead of texts, because matches[i] and matchPaths[i] describe the
    // same file and must stay paired. Matches b, a, c give the order 1, 0, 2.
    for (qsizetype i = 0; i < outcome.matches.size(); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return outcome.matches[a] < outcome.matches[b]; });
    // The rows arrive in order already, so the list need not find a place for each one as it is
    // added.
    FoundList->setSortingEnabled(false);
    for (const qsizetype i : order) {
        auto *item = new QListWidgetItem(outcome.matches[i]);
        // The bytes are stored only when the shown text does not encode back to them, as with a
        // name that is not valid in the file system's encoding. HighlightedPaths() makes the
        // matching choice when it reads the row.
        if (QFile::encodeName(outcome.matches[i]) != outcome.matchPaths[i])
            item->setData(NativePathRole, outcome.matchPaths[i]);
        FoundList->addItem(item);
    }
    FoundList->setSortingEnabled(true);
    FoundList->setUpdatesEnabled(true);
    SkippedFolders = outcome.skippedFolders;

    Searching = false;
    // Allows size counting again after ShowSearchSelectionSize() turned it off for the previous
    // results.
    CountAllowed = true;
    // Set after a cancelled search and after one without matches too.
    SearchResultsPresent() = true;
    lblFound->setText(QStringLiteral("&Matching Files"));
    lblFound->setAlignment(Qt::AlignCenter);
    if (outcome.readError || outcome.skippedFolders > 0) {
        QString text = QStringLiteral("Directory Read Error");
        if (outcome.skippedFolders == 1)
            text += QStringLiteral("\r\n\r\n1 folder skipped: no permission to read it");
        else if (outcome.skippedFolders > 1)
            text += QStringLiteral("\r\n\r\n%1 folders skipped: no permission to read them").arg(outcome.skippedFolders);
        platform::ShowMessage(platform::MessageIcon::Exclamation, SearchTitle, text);
    }
    // Input that piled up is handled before the focus moves. The window may be closed by it, hence
    // the check that follows.
    QCoreApplication::processEvents();
    if (!self)
        return;
    cmdSearch->setEnabled(!SFile->currentText().isEmpty());
    if (FoundList->count() > 0)
        FoundList->setFocus();
    else
        SFile->setFocus();
}

int frmSearch::MatchCount() const { return FoundList->count(); }

// The names as the file system knows them, in list order, for BuildSelection(3) to write. A row
// without stored bytes is encoded from its text.
QList<QByteArray> frmSearch::HighlightedPaths() const
{
    QList<QByteArray> paths;
    for (int i = 0; i < FoundList->count(); ++i)
        if (const QListWidgetItem *item = FoundList->item(i); item->isSelected()) {
            const QVariant native = item->data(NativePathRole);
            paths << (native.isValid() ? native.toByteArray() : QFile::encodeName(item->text()));
        }
    return paths;
}

// The shown texts, for the size label and SFile; they may differ from the real names, so files are
// listed through HighlightedPaths() instead.
QStringList frmSearch::HighlightedMatches() const
{
    QStringList matches;
    for (int i = 0; i < FoundList->count(); ++i)
        if (FoundList->item(i)->isSelected())
            matches << FoundList->item(i)->text();
    return matches;
}

void frmSearch::Highlighted()
{
    if (Searching)
        return;
    cmdSelect->setEnabled(!FoundList->selectedItems().isEmpty());
    if (App().CountSearchedFiles && CountAllowed) {
        platform::ShowHourglass();
        ShowSearchSelectionSize();
        platform::ShowNormalPointer();
    }
}

// Leaves the label empty when the list holds fewer than two rows, whatever is highlighted.
void frmSearch::ShowSearchSelectionSize()
{
    lblFound->clear();
    if (FoundList->count() < 2)
        return;
    const QString text = SearchSelectionText(HighlightedMatches());
    lblFound->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblFound->setText(QString(text).replace(u'&', QLatin1String("&&")));
    // A "*" in the text ends the counting: Highlighted() skips this method until the next Search()
    // sets CountAllowed again.
    if (text.contains(u'*'))
        CountAllowed = false;
}

// Hands the highlighted matches to the main window and closes. Several matches become a list file
// and the selected-files text; a single one becomes a source folder and file name. With nothing
// highlighted the window stays open.
void frmSearch::Select()
{
    ProgramState &app = App();
    const QStringList highlighted = HighlightedMatches();
    // The current row may be missing or not highlighted, so it is used only when it is part of the
    // selection.
    QListWidgetItem *focused = FoundList->currentItem();
    if (highlighted.size() > 1)
        SFile->setEditText(SelectedFilesSpec);
    else if (highlighted.size() == 1)
        SFile->setEditText(focused && focused->isSelected() ? focused->text() : highlighted.front());
    else
        return;

    // Decided by the count, not by a "{" in the text: a path may hold one.
    if (highlighted.size() > 1) {
        platform::ShowHourglass();
        SetSourceSpecText(SFile->currentText());
        QCoreApplication::processEvents();
        app.SourceKind = Source::SearchResults;
        // Reads the rows back through SearchWindow(), so it has to run before close(). The result
        // is the number of rows written, or negative after a failure.
        app.SelectionCount = BuildSelection(3);
        platform::ShowNormalPointer();
        if (app.SelectionCount < 0) {
            platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                                  QStringLiteral("Cannot write selected files list"));
            SetSourceSpecText(AllFilesSpec);
        }
    } else {
        QString path = SFile->currentText();
        QString folder;
        if (SplitFileSpec(path, folder, true)) {
            // Folder and name are passed on only when not empty, so a missing part leaves the main
            // window's own setting alone.
            if (!folder.isEmpty())
                ChangeSourceFolder(folder);
            if (!path.isEmpty())
                SetSourceSpecText(path);
        }
    }
    close();
}

// Brings a running copy to the front if its caption is found, else starts the program on the
// folder shown in SDir. The window closes in both cases and stays open only when the start fails.
void frmSearch::StartUtility(int button)
{
    QCoreApplication::processEvents();
    const Utility utility = UtilityOf(button);
    if (ActivateAppWindow(utility.caption)) {
        close();
        return;
    }
    platform::ShowHourglass();
    QStringList arguments{SDir->path()};
    if (App().UseCursorKeys)
        arguments << QStringLiteral("/KEYS");
    if (!platform::Programs().startProgram(App().ProgramFolder + utility.program, arguments)) {
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Cannot Find ") + utility.toldName);
        return;
    }
    close();
    platform::ShowNormalPointer();
}

void frmSearch::ClearResults()
{
    FoundList->clear();
    lblFound->clear();
    SFile->setEditText(AllFilesSpec);
    // Done outright, because Highlighted() would leave the button as it is while a search runs.
    cmdSelect->setEnabled(false);
}

void frmSearch::reject()
{
    // Escape is Cancel: it stops a running search, else closes.
    cmdExit->click();
}

void frmSearch::closeEvent(QCloseEvent *event)
{
    // Cancel's closing: not QDialog's, which would ask reject() (Cancel) again.
    Searching = false;
    event->accept();
    // done() hides the window and lets exec() in ShowSearch() return. The result is Rejected even
    // after Select(), which does no harm as ShowSearch() ignores it.
    if (isVisible())
        QDialog::done(QDialog::Rejected);
}

// Watches SFile's inner line edit and FoundList; what is not handled here goes on to the dialog.
bool frmSearch::eventFilter(QObject *watched, QEvent *event)
{
    // SFile is the timer's context, so the pending call is dropped if the control is destroyed
    // first.
    if (event->type() == QEvent::FocusIn && watched == SFile->lineEdit())
        QTimer::singleShot(0, SFile, [this] { SFile->lineEdit()->selectAll(); });
    if (event->type() == QEvent::KeyPress && watched == FoundList && App().UseCursorKeys) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Select();
            // The key is used up, so that the list does not act on it too after Select() may have
            // closed the window.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrow
