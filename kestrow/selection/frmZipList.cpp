// frmZipList: the File Selector's controls, its panes, its list and the
// main window's mirroring.
#include "kestrow/selection/frmZipList.h"

#include "kestrow/app/OptionTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/KeyFilters.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowCaptions.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/selection/HintWindows.h"
#include "kestrow/selection/SelectionList.h"
#include "kestrow/selection/frmSearch.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/NamedControl.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrow {

namespace {
// Both sizes are in twips, the unit GrowFromTwips takes.
constexpr double DesignWidth = 9270;
constexpr double DesignHeight = 6570;
// Compared letter for letter with the main window's specification in changeEvent, so every place
// that makes the list the source must use this constant.
const QString SelectedFilesSpec = QStringLiteral("{ Selected Files }");
const QString Title = QStringLiteral("Kestrow");

// Becomes null by itself when the window is deleted. closeEvent clears it earlier, so a closing
// window and its successor can exist side by side for a moment.
QPointer<frmZipList> selector;

using platform::Named;

void Tell(const QString &text) { platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text); }

// A name can be appended directly to the result: "/data" becomes "/data/", while the root "/"
// stays as it is instead of becoming "//".
QString WithSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The entry of `list` that is `text` exactly: two files whose names differ
// only in case are two files here.
// The row naming exactly these bytes (two names shown alike are two rows).
QListWidgetItem *FindExactly(const QListWidget *list, const QByteArray &native)
{
    // An empty name matches no row, so AddToSelection would treat it as new.
    if (native.isEmpty())
        return nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (NativeNameOf(list->item(i)) == native)
            return list->item(i);
    return nullptr;
}
} // namespace

QString LastPathPart(const QString &folder, const QList<platform::Place> &places)
{
    // Cleaning drops a trailing separator, without which the last part would be empty:
    // "/data/docs/" becomes "/data/docs" and gives "docs". A text without any separator is
    // returned whole, since lastIndexOf then yields -1.
    const QString clean = QDir::cleanPath(folder);
    const platform::Place place = platform::PlaceOf(clean, places);
    // A root such as "/" has no last part to show, so it is named by its place's short name, or by
    // the root itself when it has none.
    if (!place.root.isEmpty() && clean == QDir::cleanPath(place.root))
        return place.shortName.isEmpty() ? place.root : place.shortName;
    return clean.mid(clean.lastIndexOf(u'/') + 1);
}

frmZipList &FileSelector()
{
    if (!selector) {
        // The pointer is set before Load runs, so a call to FileSelector() from within the load
        // steps gets this window and does not create a second one.
        selector = new frmZipList;
        selector->Load();
    }
    return *selector;
}

// Already false once closeEvent has begun, although the window object still exists until Qt
// deletes it.
bool FileSelectorLoaded() { return !selector.isNull(); }

void ShowFileSelector()
{
    frmZipList &window = FileSelector();
    // Only the minimised bit is cleared; a maximised window stays maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

frmZipList::frmZipList() : QWidget(&MainWindowWidget())
{
    setObjectName(QStringLiteral("frmZipList"));
    // An accepted close event deletes the window, so no pointer to it may be kept across a close;
    // go through FileSelector() again.
    setAttribute(Qt::WA_DeleteOnClose);
    // A sizable border (it grows from its designed size), no minimise button,
    // not in the task bar. Owned by the main window, so it goes with it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(FileSelectorCaption);
    // The bold font must be set before BuildControls, which derives the regular font from it and
    // leaves only the two group boxes bold. ConnectEvents comes last because it uses the controls.
    // The lists stay empty until Load.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    BuildControls();
    ConnectEvents();
}

frmZipList::~frmZipList()
{
    // The child controls are destroyed by the QWidget base, after this class's own members are
    // gone. A signal or event from a dying list would then run handlers that read those members,
    // so connections and filters are cut first.
    for (QObject *child : findChildren<QObject *>()) {
        disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

void frmZipList::BuildControls()
{
    QFont regular = font();
    regular.setBold(false);

    Frame2 = Named<QGroupBox>(QStringLiteral("Frame2"), QStringLiteral("&Show Files:  "), this);
    FileSpec = Named<QComboBox>(QStringLiteral("FileSpec"), Frame2);
    FileSpec->setEditable(true);
    // Pressing Enter would otherwise add the typed text to the choices, and a completer could
    // replace a half-typed pattern with a longer entry.
    FileSpec->setInsertPolicy(QComboBox::NoInsert);
    FileSpec->setCompleter(nullptr);
    ListDrive = Named<platform::DriveList>(QStringLiteral("ListDrive"), Frame2);
    ListDir = Named<platform::FolderList>(QStringLiteral("ListDir"), Frame2);
    FileList[0] = Named<QListWidget>(QStringLiteral("FileList(0)"), Frame2);
    FileList[0]->setSortingEnabled(true);
    FileSpec->setAccessibleName(QStringLiteral("Show files"));
    ListDrive->setAccessibleName(QStringLiteral("Drive"));
    ListDir->setAccessibleName(QStringLiteral("Folders"));
    FileList[0]->setAccessibleName(QStringLiteral("Files"));

    Frame1 = Named<QGroupBox>(QStringLiteral("Frame1"), QStringLiteral(" &Files to Include: "), this);
    SelFiles = Named<QListWidget>(QStringLiteral("SelFiles"), Frame1);
    // Sorting decides where a new row lands, so an added entry is followed by its item pointer and
    // never by an assumed row number.
    SelFiles->setSortingEnabled(true);
    SelFiles->setAccessibleName(QStringLiteral("Files to include"));
    SelFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdSelAll = Named<QPushButton>(QStringLiteral("cmdSelAll"), QStringLiteral("&All"), Frame1);
    cmdClear = Named<QPushButton>(QStringLiteral("cmdClear"), QStringLiteral("Cl&ear"), Frame1);
    Label2[0] = Named<QLabel>(QStringLiteral("Label2(0)"), QStringLiteral("Selected:"), Frame1);
    lblSelTot = Named<QLabel>(QStringLiteral("lblSelTot"), Frame1);
    Label2[1] = Named<QLabel>(QStringLiteral("Label2(1)"), QStringLiteral("of"), Frame1);
    lblSelLength = Named<QLabel>(QStringLiteral("lblSelLength"), Frame1);

    cmdScrLeft = Named<QPushButton>(QStringLiteral("cmdScrLeft"), QStringLiteral("<<"), this);
    Label3 = Named<QLabel>(QStringLiteral("Label3(1)"), QStringLiteral("S&croll"), this);
    Label3->setAlignment(Qt::AlignCenter);
    cmdScrRight = Named<QPushButton>(QStringLiteral("cmdScrRight"), QStringLiteral(">>"), this);
    Label3->setBuddy(cmdScrRight);  // "S&croll" draws its access key only with a buddy
    // Pane 0 shows the current folder and has no label. The empty slot keeps label and pane
    // numbers equal for 1 to 3, and loops over the labels must start at 1.
    DirLabel[0] = nullptr;
    for (int i = 1; i <= 3; ++i) {
        DirLabel[i] = Named<QLabel>(QStringLiteral("DirLabel(%1)").arg(i), this);
        DirLabel[i]->setFrameShape(QFrame::Box);
        DirLabel[i]->setAlignment(Qt::AlignCenter);
        // A QLabel has no click signal; eventFilter turns a mouse press on it into opening that
        // sub-folder.
        DirLabel[i]->installEventFilter(this);
        FileList[i] = Named<QListWidget>(QStringLiteral("FileList(%1)").arg(i), this);
        FileList[i]->setAccessibleName(QStringLiteral("Sub-folder files %1").arg(i));
    }
    cmdSwitch = Named<QPushButton>(QStringLiteral("cmdSwitch"), QStringLiteral("OK"), this);
    cmdSwitch->setDefault(true);
    cmdExit = Named<QPushButton>(QStringLiteral("cmdExit"), QStringLiteral("Cancel"), this);
    cmdHelp = Named<QPushButton>(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    SetHelpTopic(cmdHelp, 206);
    cmdRefresh = Named<QPushButton>(QStringLiteral("cmdRefresh"), this);
    // Never laid out or shown by this window; its clicked signal reads the panes again at the
    // present offset.
    cmdRefresh->hide();
    SetHelpTopic(this, 206);
    const std::pair<QWidget *, int> topics[] = {
        {FileSpec, 139},    {ListDrive, 142},   {ListDir, 140},     {FileList[0], 184}, {FileList[1], 177},
        {FileList[2], 177}, {FileList[3], 177}, {SelFiles, 178},    {cmdSelAll, 172},   {cmdClear, 174},
        {cmdSwitch, 175},   {cmdScrLeft, 176},  {cmdScrRight, 176}, {cmdExit, 173},
    };
    for (const auto &[control, topic] : topics)
        SetHelpTopic(control, topic);

    // This walks all descendants, so it must come after the last control is created; one made
    // later would inherit the bold font.
    for (QWidget *control : findChildren<QWidget *>())
        if (control != Frame1 && control != Frame2)
            control->setFont(regular);

    auto *left = new QVBoxLayout(Frame2);
    left->setContentsMargins(6, 4, 6, 6);
    left->addWidget(FileSpec);
    left->addWidget(ListDrive);
    // The folder list and the file list share spare height equally, while the two boxes above keep
    // their own height.
    left->addWidget(ListDir, 1);
    left->addWidget(FileList[0], 1);

    auto *include = new QGridLayout(Frame1);
    include->setContentsMargins(6, 4, 6, 6);
    include->addWidget(SelFiles, 0, 0, 3, 1);
    include->addWidget(cmdSelAll, 0, 1);
    include->addWidget(cmdClear, 1, 1, Qt::AlignTop);
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(Label2[0]);
    sizes->addWidget(lblSelTot, 1);
    sizes->addWidget(Label2[1]);
    sizes->addWidget(lblSelLength, 1);
    include->addLayout(sizes, 3, 0, 1, 2);
    include->setColumnStretch(0, 1);

    auto *scroll = new QHBoxLayout;
    scroll->addStretch(1);
    scroll->addWidget(cmdScrLeft);
    scroll->addWidget(Label3);
    scroll->addWidget(cmdScrRight);
    scroll->addStretch(1);
    auto *panes = new QGridLayout;
    for (int i = 1; i <= 3; ++i) {
        panes->addWidget(DirLabel[i], 0, i - 1);
        panes->addWidget(FileList[i], 1, i - 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSwitch);
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdHelp);

    auto *right = new QVBoxLayout;
    right->addWidget(Frame1, 3);
    right->addLayout(scroll);
    right->addLayout(panes, 3);
    right->addLayout(buttons);

    auto *window = new QHBoxLayout(this);
    // The stretch factors divide the width about 2 to 5 between the folder side and the list side.
    window->addWidget(Frame2, 2);
    window->addLayout(right, 5);
    // The lists take the room of a grown window; it opens as large as its
    // panes prefer, as it did with a fixed size.
    platform::GrowFromTwips(this, DesignWidth, DesignHeight, platform::FirstSize::Preferred);
}

void frmZipList::ConnectEvents()
{
    // mirroring_ is set while code copies the main window's state into these controls. Without the
    // test each copied text would be written straight back to the main window.
    connect(FileSpec, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (mirroring_)
            return;
        SetSourceSpecText(text);
    });
    // Typing only copies the text across; choosing an entry or pressing Enter applies it. The
    // comparison skips applying when the main window holds another text than the one activated
    // here.
    connect(FileSpec, &QComboBox::textActivated, this, [this](const QString &text) {
        if (!mirroring_ && SourceSpecText() == text)
            ApplySourceSpecText();
    });
    new SpecificationKeyFilter(FileSpec, FileSpec->lineEdit(), {});
    FileSpec->lineEdit()->installEventFilter(this);

    connect(ListDrive, &platform::DriveList::driveChanged, this, &frmZipList::DriveChanged);
    connect(ListDir, &platform::FolderList::pathChanged, this, &frmZipList::FolderChanged);

    for (int i = 0; i < 4; ++i) {
        QListWidget *pane = FileList[i];
        // With UseCursorKeys off one click adds the file. With it on a click only highlights, and
        // a double click, Space or Enter adds. The setting is read at each event, so changing it
        // needs no new connections.
        connect(pane, &QListWidget::itemClicked, this, [this, i] {
            if (!App().UseCursorKeys)
                AddFromPane(i);
        });
        connect(pane, &QListWidget::itemDoubleClicked, this, [this, i] {
            if (App().UseCursorKeys)
                AddFromPane(i);
        });
        pane->installEventFilter(this);
    }
    // RemoveEntry adjusts only the total and the row. AfterRemoval must follow it to handle a list
    // that has become empty and to update the highlighted size.
    connect(SelFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        RemoveEntry(item);
        AfterRemoval();
    });
    connect(SelFiles, &QListWidget::itemSelectionChanged, this, [this] {
        if (App().CountSelectedFiles)
            ShowHighlightedSize();
    });
    SelFiles->installEventFilter(this);

    connect(cmdSelAll, &QPushButton::clicked, this, &frmZipList::AllFilesIn);
    connect(cmdClear, &QPushButton::clicked, this, &frmZipList::Clear);
    connect(cmdScrLeft, &QPushButton::clicked, this, [this] {
        platform::ShowHourglass();
        // A step of two with three panes keeps one sub-folder in view: offset 0 shows the first to
        // third, offset 2 the third to fifth. RefreshPanes ignores an offset below 0.
        RefreshPanes(PaneOffset - 2);
        platform::ShowNormalPointer();
    });
    connect(cmdScrRight, &QPushButton::clicked, this, [this] {
        platform::ShowHourglass();
        RefreshPanes(PaneOffset + 2);
        platform::ShowNormalPointer();
    });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { RefreshPanes(PaneOffset); });
    connect(cmdSwitch, &QPushButton::clicked, this, &frmZipList::Ok);
    // Cancel goes through closeEvent, which sets the specification back to all files and deletes
    // the list file unless SaveSelectedFiles is on.
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        FocusSourceSpec();
        close();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(206); });
    // F1 opens the focused control's topic, else the window's; Esc is Cancel.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { ShowHelpTopic(HelpTopicOf(focusWidget() ? focusWidget() : this)); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, cmdExit, &QPushButton::click);
}

// The steps depend on their order: the places are set before a drive or folder is chosen from
// them, the folder before the panes are read, and the selection list comes last because a list
// with entries switches the source to itself.
void frmZipList::Load()
{
    ProgramState &app = App();
    platform::ShowHourglass();
    setWindowTitle(FileSelectorCaption);
    // (While the source is the list the name pattern is the list's caption, no pattern.)
    if (app.SourceKind != Source::FileSelector)
        app.SourcePattern = app.SourceNamePattern + u'.' + app.SourceExtPattern;

    // The stored place, when it lies on the screen; else a fifth down and across.
    auto stored = [&](const char *key, double screen, double size) {
        bool ok = false;
        const std::optional<QString> value = app.Options.GetOption(QString::fromLatin1(key));
        const double v = value ? value->trimmed().toDouble(&ok) : 0;
        // A missing or unreadable number leaves ok false. With a screen of 15360 twips and a
        // window of 9270 the room is 6090: a stored 3000 is used, while 7000 would push the window
        // off the edge and gives 6090 / 5 = 1218.
        return ok && v > 0 && v < screen - size ? v : (screen - size) / 5;
    };
    const double top = stored("SelectorTop", platform::ScreenHeightTwips(this), platform::WindowHeightTwips(this));
    const double left = stored("SelectorLeft", platform::ScreenWidthTwips(this), platform::WindowWidthTwips(this));
    platform::MoveWindowTwips(this, left, top);

    // When the keyboard drives the lists, Enter has to open a folder or add a file, so OK must not
    // claim it as the default button.
    cmdSwitch->setDefault(!app.UseCursorKeys);
    ListDir->setClickOpens(!app.UseCursorKeys);
    ListDir->setEnterOpens(app.UseCursorKeys);

    // Adding the first item to an empty box makes it the current text, which would otherwise
    // overwrite the main window's specification.
    mirroring_ = true;
    FileSpec->clear();
    for (const QString &item : SourceSpecChoices())
        FileSpec->addItem(item);
    mirroring_ = false;

    ListDrive->setPlaces(SourceDrivePlaces());
    ListDir->setPlaces(SourceFolderPlaces());
    // The drive and folder come from the main window here, so DriveChanged and FolderChanged must
    // stay silent and not send them back.
    mirroring_ = true;
    ListDrive->setDrive(SourceDriveRoot());
    const bool opened = ListDir->setPath(SourceFolderPath());
    mirroring_ = false;
    // When the main window's folder cannot be opened, both drive and folder fall back to the
    // program's own folder.
    if (!opened) {
        mirroring_ = true;
        ListDrive->setDrive(app.ProgramFolder);
        ListDir->setPath(app.ProgramFolder);
        mirroring_ = false;
    }
    // Called directly because FolderChanged, which normally fills the panes, was held back by
    // mirroring_.
    RefreshPanes(0);
    mirroring_ = true;
    FileSpec->setEditText(SourceSpecText());
    mirroring_ = false;
    ReadSelectionList();
    platform::ShowNormalPointer();
}

void frmZipList::SetSpec(const QString &text)
{
    // A changed text already reaches the main window through currentTextChanged. That signal does
    // not come when the box shows this text already, and is ignored under mirroring_; the
    // comparison below covers both cases.
    FileSpec->setEditText(text);
    // The box may show another text than the main window (the main window's
    // own changes are mirrored only while the list is not the source).
    if (SourceSpecText() != text)
        SetSourceSpecText(text);
}

QString frmZipList::CurrentFolder() const { return WithSeparator(ListDir->path()); }

void frmZipList::RefreshPanes(int k)
{
    const int subFolders = ListDir->subFolderCount();
    // An offset outside the range leaves the panes as they are. An offset equal to the count is
    // let through, so that 0 works for a folder without sub-folders.
    if (k < 0 || k > subFolders)
        return;
    PaneOffset = k;
    cmdScrLeft->setEnabled(k != 0);
    // With five sub-folders the button works at offset 0 (3 < 5) and is off at offset 2 (5 < 5
    // fails), where the last one is already in view.
    cmdScrRight->setEnabled(k + 3 < subFolders);
    const QString pattern = App().SourcePattern;
    const int mask = App().SourceAttributeMask;
    const QString folder = ListDir->path();

    // failed gathers trouble from all the panes, so the user gets one message at the end however
    // many folders cannot be read.
    bool failed = !QDir(folder).isReadable();
    if (!failed) {
        FileList[0]->clear();
        // Names are listed and kept as bytes, so a file whose name is not valid UTF-8 can still be
        // found on disk later.
        AddNativeNames(FileList[0], ListMatchingFileBytes(QFile::encodeName(folder), pattern.toUtf8(), mask));
    }
    QString name = LastPathPart(folder, ListDir->places());
    // A name of up to ten characters stays whole; "Documentation" becomes "Documenta..". Only the
    // button's caption is cut, no path is made from it.
    if (name.size() > 10)
        name = name.left(9) + QStringLiteral("..");
    cmdSelAll->setText(QStringLiteral("&All files in ") + name);

    if (subFolders == 0) {
        for (int i = 1; i <= 3; ++i) {
            DirLabel[i]->clear();
            FileList[i]->clear();
        }
    } else {
        // With four sub-folders and offset 2 two panes are filled, with indexes 2 and 3, and the
        // third is emptied.
        const int shown = std::min(3, subFolders - k);
        for (int i = 3; i >= 1; --i) {
            if (i > shown) {
                DirLabel[i]->clear();
                FileList[i]->clear();
                continue;
            }
            const QString sub = ListDir->subFolderPath(k + i - 1);
            if (!QDir(sub).isReadable()) {
                failed = true;
                continue;
            }
            // The label is more than a caption: AddFromPane and SubFolderLabelClicked build a path
            // from its text, so shortening or decorating it would break both.
            DirLabel[i]->setText(LastPathPart(sub, ListDir->places()));
            FileList[i]->clear();
            AddNativeNames(FileList[i], ListMatchingFileBytes(QFile::encodeName(sub), pattern.toUtf8(), mask));
            DirLabel[i]->setVisible(true);
            FileList[i]->setVisible(true);
        }
    }
    if (failed)
        Tell(QStringLiteral("SLD: Error Reading Files"));
}

bool frmZipList::ListIsFull()
{
    // The user is told here, so callers simply return. AddToSelection does not test the limit
    // itself; whoever adds through it on the user's behalf must ask first.
    if (SelFiles->count() < SelectorEntryLimit)
        return false;
    Tell(QStringLiteral("List can only accept ") + QString::number(SelectorEntryLimit) + QStringLiteral(" files."));
    return true;
}

void frmZipList::AddFromPane(int pane)
{
    if (ListIsFull())
        return;
    QListWidget *list = FileList[pane];
    QListWidgetItem *item = list->currentItem();
    // The current row can be one that is not highlighted; then nothing is added.
    if (item && item->isSelected()) {
        // The path is joined from bytes at the end: "/data/" plus, for a sub-folder pane, "docs/",
        // plus the file's own name as the file system holds it.
        QString path = CurrentFolder();
        if (pane > 0)
            path += DirLabel[pane]->text() + u'/';
        AddToSelection(QFile::encodeName(path) + NativeNameOf(item), true);
    }
    // Neither highlight nor current row is left behind, so the next click or key press in this
    // pane starts from a fresh choice.
    list->clearSelection();
    list->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
    if (SearchResultsPresent())
        ClearSearchResults();
}

bool frmZipList::AddToSelection(const QString &path, bool count) { return AddToSelection(QFile::encodeName(path), count); }

bool frmZipList::AddToSelection(const QByteArray &native, bool count)
{
    ProgramState &app = App();
    // Runs before the duplicate test, so even a path that is already listed makes the list the
    // source again.
    SetSpec(SelectedFilesSpec);
    const QString path = QString::fromUtf8(native);
    QListWidgetItem *item = FindExactly(SelFiles, native);
    bool added = false;
    if (!item) {
        item = new QListWidgetItem(path);
        // The bytes are stored only when the text cannot give them back. A byte 0xFF, for example,
        // shows as a replacement character, which encodes to three other bytes and would name a
        // different file.
        if (QFile::encodeName(path) != native)
            item->setData(NativePathRole, native);
        SelFiles->addItem(item);
        added = true;
        // AllFilesIn passes count as false, because its "*.*" row is no single file and it adds
        // the sizes itself.
        if (app.CountSelectedFiles && count) {
            total_.add(path);
            ShowTotal();
        }
        if (app.ShowHintWindows && app.ListHintCountdown != 0 && platform::PlaceOf(path, ListDrive->places()).removable)
            ListHintStep();
    } else {
        // The old selection is cleared first; in this list several rows can be highlighted, and
        // the user should see just the one that was already there.
        SelFiles->clearSelection();
        item->setSelected(true);
        SelFiles->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        SelFiles->setFocus();
    }
    SelFiles->scrollToItem(item);
    return added;
}

void frmZipList::AddDropped(const QString &path) { AddDropped(QFile::encodeName(path)); }

void frmZipList::AddDropped(const QByteArray &native)
{
    const QString path = QString::fromUtf8(native);
    // The specification is not touched here. changeEvent makes the list the source when this
    // window next becomes the active one.
    auto *item = new QListWidgetItem(path);
    if (QFile::encodeName(path) != native)
        item->setData(NativePathRole, native);
    SelFiles->addItem(item);
    if (App().CountSelectedFiles) {
        total_.add(path);
        ShowTotal();
    }
}

void frmZipList::AllFilesIn()
{
    if (ListIsFull())
        return;
    // One row ending in "*.*" stands for the whole folder. When it is already listed the method
    // stops here, so its sizes are not counted twice.
    if (!AddToSelection(CurrentFolder() + QStringLiteral("*.*"), false))
        return;
    platform::ShowHourglass();
    if (App().CountSelectedFiles && total_.total() >= 0 && FileList[0]->count() >= 2) {
        for (int i = 0; i < FileList[0]->count(); ++i) {
            total_.add(CurrentFolder() + FileList[0]->item(i)->text());
            // A negative total ends the counting; no further file is added to it.
            if (total_.total() < 0)
                break;
        }
    }
    ShowTotal();
    platform::ShowNormalPointer();
}

void frmZipList::ShowTotal() { lblSelLength->setText(total_.text()); }

void frmZipList::ResetSelectedTotal()
{
    total_.reset();
    ShowTotal();
}

void frmZipList::CountingSwitched()
{
    // Counted afresh from the rows and not adjusted, because entries added while counting was off
    // never entered the total. With counting switched off both labels stay blank.
    total_.reset();
    lblSelTot->clear();
    lblSelLength->clear();
    if (App().CountSelectedFiles && SelFiles->count() > 0) {
        for (const QString &entry : Entries())
            total_.add(entry);
        ShowTotal();
    }
}

void frmZipList::ShowHighlightedSize()
{
    QStringList highlighted;
    for (int i = 0; i < SelFiles->count(); ++i)
        if (SelFiles->item(i)->isSelected())
            highlighted << SelFiles->item(i)->text();
    // Without a highlighted row the label is blank and shows no zero size.
    lblSelTot->setText(highlighted.isEmpty() ? QString() : FormatSize(HighlightedSize(highlighted)));
}

void frmZipList::RemoveEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    // The size is subtracted first because it needs the item's text. Deleting the item also takes
    // it out of the list, so the pointer is dead afterwards.
    if (App().CountSelectedFiles) {
        total_.subtract(item->text());
        ShowTotal();
    }
    delete item;
}

void frmZipList::RemoveHighlighted()
{
    // Runs from the end because each removal moves the later rows up. With rows 1 and 2
    // highlighted, a forward loop would remove row 1, find the old row 2 in its place and step
    // past it.
    for (int i = SelFiles->count() - 1; i >= 0; --i)
        if (SelFiles->item(i)->isSelected())
            RemoveEntry(SelFiles->item(i));
    AfterRemoval();
}

void frmZipList::AfterRemoval()
{
    // An empty list cannot serve as the source, so the specification returns to all files.
    // Resetting the total also drops whatever the single subtractions left in it.
    if (SelFiles->count() == 0) {
        SetSpec(AllFilesSpec);
        ResetSelectedTotal();
    }
    if (App().CountSelectedFiles)
        ShowHighlightedSize();
}

void frmZipList::Clear()
{
    // The specification is left blank here, whereas removing the last entry by hand sets it to all
    // files.
    SetSpec(QString());
    SelFiles->clear();
    ResetSelectedTotal();
    if (App().CountSelectedFiles)
        ShowHighlightedSize();
}

void frmZipList::Ok()
{
    ProgramState &app = App();
    QWidget &main = MainWindowWidget();
    main.setWindowState(main.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (SelFiles->count() == 0) {
        FocusSourceSpec();
    } else {
        RevealTargetName();
        // Going through the empty text makes the next line a real change even when the main window
        // already shows the list as its source.
        SetSourceSpecText(QString());
        SetSourceSpecText(SelectedFilesSpec);
        FocusTargetName();
    }
    // This also runs for an empty list. A negative result means the list file could not be
    // written; the source then returns to all files so that it does not refer to a list that is
    // not there.
    app.SelectionCount = BuildSelection(1);
    if (app.SelectionCount < 0) {
        Tell(QStringLiteral("Cannot write selected files list"));
        SetSourceSpecText(AllFilesSpec);
    }
    UnloadListHint();
    main.raise();
    main.activateWindow();
}

bool frmZipList::ReadSelectionList()
{
    ProgramState &app = App();
    platform::ShowHourglass();
    QList<QByteArray> fields;
    const ListRead read = ReadSelectionFile(app.SetFolder, app.SelListName, ListFileFieldLimit, fields);
    // No list file is an ordinary case: no message appears and the rows stay as they are. A file
    // that cannot be read empties the list, reports the error and turns AutoRun off. Both return
    // false, whereas a readable but empty list returns true.
    if (read == ListRead::Missing) {
        platform::ShowNormalPointer();
        return false;
    }
    SelFiles->clear();
    if (read == ListRead::Failed) {
        platform::ShowNormalPointer();
        Tell(QStringLiteral("Error reading Selected Files list"));
        app.AutoRun = false;
        return false;
    }
    // The paths are kept as written: on this system their case names another file.
    for (const QByteArray &native : std::as_const(fields)) {
        // Shown as text, kept as the bytes that name the file.
        const QString field = QString::fromUtf8(native);
        // Rows are added directly and not through AddToSelection, so duplicates in the file are
        // kept, no entry limit is tested here and the specification is set just once, after the
        // loop.
        auto *item = new QListWidgetItem(field);
        if (QFile::encodeName(field) != native)
            item->setData(NativePathRole, native);
        SelFiles->addItem(item);
        if (app.CountSelectedFiles)
            total_.add(field);
    }
    if (app.CountSelectedFiles)
        ShowTotal();
    if (SelFiles->count() > 0) {
        SetSpec(SelectedFilesSpec);
        PressListButton();
    }
    platform::ShowNormalPointer();
    return true;
}

QList<QByteArray> frmZipList::EntryPaths() const
{
    QList<QByteArray> paths;
    for (int i = 0; i < SelFiles->count(); ++i) {
        const QVariant native = SelFiles->item(i)->data(NativePathRole);
        // Stored bytes win over the text. A row without them is one whose text encodes back to
        // exactly its bytes, so both branches name the right file.
        paths << (native.isValid() ? native.toByteArray() : QFile::encodeName(SelFiles->item(i)->text()));
    }
    return paths;
}

// These are the texts as shown; for names that are not valid UTF-8 only EntryPaths gives a path
// that reaches the file.
QStringList frmZipList::Entries() const
{
    QStringList entries;
    for (int i = 0; i < SelFiles->count(); ++i)
        entries << SelFiles->item(i)->text();
    return entries;
}

void frmZipList::DriveChanged()
{
    if (mirroring_ || revertingDrive_)
        return;
    const platform::Place chosen = ListDrive->place();
    if (!platform::PlaceIsReady(chosen)) {
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title, QStringLiteral("Drive Not Ready"));
        // Setting the box back would call this method again, so the flag makes that inner call
        // return at once.
        revertingDrive_ = true;
        const platform::Place current = platform::PlaceOf(ListDir->path(), ListDrive->places());
        // The box normally goes back to the drive of the open folder. If that is the very drive
        // that is not ready, it goes to the program folder's drive.
        ListDrive->setDrive(chosen.root != current.root ? ListDir->path() : App().ProgramFolder);
        revertingDrive_ = false;
        return;
    }
    SetSourceDrive(chosen.root);
}

void frmZipList::FolderChanged()
{
    if (mirroring_)
        return;
    platform::ShowHourglass();
    // Opening a folder can lead to another drive; the drive box follows under mirroring_, so
    // DriveChanged does not take this for a choice by the user.
    if (ListDrive->drive() != platform::PlaceOf(ListDir->path(), ListDrive->places()).root) {
        mirroring_ = true;
        ListDrive->setDrive(ListDir->path());
        mirroring_ = false;
    }
    // The main window is told only of a real difference. If the change comes back through
    // MirrorFolder, the paths are equal there and it returns, which ends the exchange.
    if (SourceFolderPath() != ListDir->path())
        ChangeSourceFolder(ListDir->path());
    RefreshPanes(0);
    platform::ShowNormalPointer();
}

void frmZipList::MirrorDrive(const QString &path)
{
    mirroring_ = true;
    ListDrive->setDrive(path);
    mirroring_ = false;
}

void frmZipList::MirrorFolder(const QString &path)
{
    if (ListDir->path() == path)
        return;
    mirroring_ = true;
    ListDrive->setDrive(path);
    ListDir->setPath(path);
    mirroring_ = false;
    // FolderChanged was held back by mirroring_, so the panes are filled here.
    RefreshPanes(0);
}

void frmZipList::MirrorSpec(const QString &spec)
{
    // The box is set directly and not through SetSpec, which would write the text back to the main
    // window it came from.
    mirroring_ = true;
    FileSpec->setEditText(spec);
    mirroring_ = false;
}

void frmZipList::RereadFolders() { ListDir->refresh(); }

void frmZipList::SubFolderLabelClicked(int pane)
{
    // An empty label belongs to a pane without a sub-folder. Otherwise the path is set without
    // mirroring_, so FolderChanged runs and takes the main window along.
    if (DirLabel[pane]->text().isEmpty())
        return;
    ListDir->setPath(CurrentFolder() + DirLabel[pane]->text());
}

void frmZipList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Coming back to this window with entries in the list makes the list the source again,
    // whatever specification was set in the main window meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && SelFiles->count() > 0
        && SourceSpecText() != SelectedFilesSpec)
        SetSpec(SelectedFilesSpec);
}

void frmZipList::closeEvent(QCloseEvent *event)
{
    // A second close event can arrive before Qt has deleted the window; the settings and the list
    // file are then not handled again.
    if (closed_) {
        event->accept();
        return;
    }
    closed_ = true;
    // From here on the program sees no File Selector; the next touch loads a new one.
    if (selector == this)
        selector.clear();
    ProgramState &app = App();
    SetSpec(AllFilesSpec);
    ResetSelectedTotal();
    // The position is stored only for a window in its normal state, because a minimised or
    // maximised one does not tell where it belongs.
    if (app.SetFileName.contains(QLatin1String(".INI"), Qt::CaseInsensitive) && app.SaveSettings == 1
        && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        app.Options.PutOption(QStringLiteral("SelectorTop"),
                              QString::number(qRound(platform::WindowTopTwips(this))));
        app.Options.PutOption(QStringLiteral("SelectorLeft"),
                              QString::number(qRound(platform::WindowLeftTwips(this))));
    }
    // With the list file gone, the next File Selector finds none in ReadSelectionList and starts
    // empty.
    if (!app.SaveSelectedFiles)
        DeleteIfPresent(app.SelListPath, app.SelListName);
    UnloadListHint();
    event->accept();
}

void frmZipList::mousePressEvent(QMouseEvent *event)
{
    RefreshMainDisplays(ListDir->subFolderCount());
    QWidget::mousePressEvent(event);
}

void frmZipList::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The refresh waits for the event loop, because changing widgets from inside a paint event can
    // cause further painting. The state is tested again when the timer fires, since several paints
    // may have queued timers or an operation may have begun.
    if (App().DisplaysStale && !App().Busy)
        QTimer::singleShot(0, this, [this] {
            if (App().DisplaysStale && !App().Busy)
                RefreshMainDisplays(ListDir->subFolderCount());
        });
}

bool frmZipList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 1; i <= 3; ++i)
            if (watched == DirLabel[i]) {
                SubFolderLabelClicked(i);
                return true;
            }
    }
    // A mouse press that brings the focus places the text cursor right afterwards and would undo
    // the selection, so selecting waits until that press is handled. The event itself is passed
    // on.
    if (event->type() == QEvent::FocusIn && watched == FileSpec->lineEdit())
        QTimer::singleShot(0, FileSpec, [this] { FileSpec->lineEdit()->selectAll(); });
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < 4; ++i) {
            if (watched != FileList[i])
                continue;
            const int k = key->key();
            // The arrow keys only advance the hint here; they are not consumed, so the list still
            // moves its current row.
            if ((k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down)
                && App().ListHintCountdown != 0)
                ListHintStep();
            // Returning true keeps Enter and Space from the list and from the window's default
            // button.
            if (App().UseCursorKeys && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter)) {
                AddFromPane(i);
                return true;
            }
        }
        // The period on the number pad is its Delete key. Shift, Ctrl and Alt combinations are
        // left alone, and with no row highlighted the key goes on to the list.
        if (watched == SelFiles
            && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                || (key->key() == Qt::Key_Period && (key->modifiers() & Qt::KeypadModifier)))
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            && !SelFiles->selectedItems().isEmpty()) {
            RemoveHighlighted();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrow
