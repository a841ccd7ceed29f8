/*
 * Lets the user pick a folder and a file name in one modal window, for three uses: the target zip,
 * the .lst file for a zip listing, or a virus scanner program with its switches. The hooks at the
 * end each build the window, call SetUp to fix the mode and starting folder, then exec. Drive box,
 * folder list and file list keep in step by signals, and revertingDrive_ stops a drive change made
 * from code from being taken as the user's. Accept hands the result to the main window or the
 * program state according to kind_.
 */
#include "kestrow/contents/frmListFile.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KeyFilters.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/MessageService.h"
#include "platform/NamedControl.h"
#include "platform/Places.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrow {

namespace {

using platform::Named;

// Tests for the native separator only, so the path has to be in native spelling first, as
// OpenFolder makes it.
QString WithSeparator(const QString &folder)
{
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// The length test keeps a bare "/" whole; "/data/zips/" becomes "/data/zips".
QString WithoutSeparator(const QString &folder)
{
    return folder.size() > 1 && folder.endsWith(QDir::separator()) ? folder.chopped(1) : folder;
}

// The names the file list shows in each mode, sorted.
QStringList FilesFor(frmListFile::Kind kind, const QString &folder)
{
    QStringList names;
    if (kind == frmListFile::Kind::VirusScanner) {
#ifdef Q_OS_WIN
        names = ListMatchingFiles(folder, QStringLiteral("*.exe"), PlainFilesMask);
#else
        // Programs here carry no extension: the files the user may run.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
        for (const QFileInfo &entry : entries)
            names << entry.fileName();
#endif
    } else if (kind == frmListFile::Kind::TargetZip) {
        names = ListMatchingFiles(folder, QStringLiteral("*.zip"), PlainFilesMask);
    } else {
        names = ListMatchingFiles(folder, QStringLiteral("*.lst"), PlainFilesMask) +
                ListMatchingFiles(folder, QStringLiteral("*.zip"), PlainFilesMask);
    }
    // Sorting after joining mixes the two kinds: "b.lst" and "A.zip" come out as "A.zip", "b.lst".
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// Cuts at the last dot, whatever follows it: "a.b.zip" gives "a.b". A name without a dot, or with
// its only dot in front as in ".profile", comes back whole.
QString StripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name;
    return name.left(dot);
}

// Builds the controls shared by the three modes. Titles, extension and visible controls depend on
// the mode, so SetUp has to run before exec.
frmListFile::frmListFile(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmListFile"));
    setModal(true);

    ListPath = Named<QLabel>(QStringLiteral("ListPath"), this);
    ListPath->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ListName = Named<QLineEdit>(QStringLiteral("ListName"), this);
    ListName->setMaxLength(255);
    ListName->setAccessibleName(QStringLiteral("List file name"));
    NameExt = Named<QLabel>(QStringLiteral("NameExt"), this);
    LDrv = Named<platform::DriveList>(QStringLiteral("LDrv"), this);
    LDir = Named<platform::FolderList>(QStringLiteral("LDir"), this);
    LFile = Named<QListWidget>(QStringLiteral("LFile"), this);
    LDrv->setAccessibleName(QStringLiteral("Drive"));
    LDir->setAccessibleName(QStringLiteral("Folders"));
    LFile->setAccessibleName(QStringLiteral("Files"));
    Image1 = Named<QLabel>(QStringLiteral("Image1"), this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    SWLabel = Named<QLabel>(QStringLiteral("SWLabel"), QStringLiteral("Command Line &Switches"), this);
    CLSText = Named<QLineEdit>(QStringLiteral("CLSText"), this);
    SWLabel->setBuddy(CLSText);
    SWLabel->hide();
    CLSText->hide();
    cmdToday = Named<QPushButton>(QStringLiteral("cmdToday"), QStringLiteral(" &Today"), this);
    cmdListOK = Named<QPushButton>(QStringLiteral("cmdListOK"), QStringLiteral("OK"), this);
    cmdListCancel = Named<QPushButton>(QStringLiteral("cmdListCancel"), QStringLiteral("Cancel"), this);
    // The name box starts empty, and NameChanged enables OK once it holds text. An empty name
    // passed to SetUp changes nothing in the box, so OK then stays off.
    cmdListOK->setEnabled(false);
    // An auto-default button becomes the default one while it has the focus; without this, Enter
    // on Today or Cancel would press it instead of OK.
    cmdToday->setAutoDefault(false);
    cmdListCancel->setAutoDefault(false);

    // The places and folders as the main window shows them.
    LDrv->setPlaces(TargetDrivePlaces());
    LDir->setPlaces(TargetFolderPlaces());
    // With cursor keys in use, Enter works the lists, so OK must not be the default button as
    // well, or the same key could close the window.
    const bool cursorKeys = App().UseCursorKeys != 0;
    LDir->setClickOpens(!cursorKeys);
    LDir->setEnterOpens(cursorKeys);
    cmdListOK->setDefault(!cursorKeys);
    cmdListOK->setAutoDefault(!cursorKeys);

    ListName->installEventFilter(this);
    // Typed characters are checked in eventFilter, which lets Ctrl combinations such as paste
    // through; pasted text is filtered here instead.
    new PastedTextFilter(ListName, [](const QString &text) { return FilterTargetText(text, true); });
    LFile->installEventFilter(this);
    connect(LDir, &platform::FolderList::pathChanged, this, &frmListFile::ShowFolder);
    connect(LDrv, &platform::DriveList::driveChanged, this, &frmListFile::DriveChanged);
    connect(LFile, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!App().UseCursorKeys)
            TakeFile(item->text());
    });
    // A double click takes the file in either key mode. TakeFile fills the name first, which
    // enables OK through NameChanged; click() on a disabled button would do nothing.
    connect(LFile, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        TakeFile(item->text());
        cmdListOK->click();
    });
    connect(ListName, &QLineEdit::textChanged, this, &frmListFile::NameChanged);
    connect(cmdToday, &QPushButton::clicked, this, &frmListFile::Today);
    connect(cmdListOK, &QPushButton::clicked, this, &frmListFile::Accept);
    connect(cmdListCancel, &QPushButton::clicked, this, &frmListFile::Cancel);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(ListName, 1);
    nameRow->addWidget(NameExt);
    auto *left = new QVBoxLayout;
    left->addWidget(ListPath);
    left->addLayout(nameRow);
    left->addWidget(LFile, 1);
    left->addWidget(SWLabel);
    left->addWidget(CLSText);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Image1, 0, Qt::AlignHCenter);
    buttons->addStretch();
    buttons->addWidget(cmdToday);
    buttons->addWidget(cmdListOK);
    buttons->addWidget(cmdListCancel);
    auto *middle = new QVBoxLayout;
    middle->addWidget(LDrv);
    middle->addWidget(LDir, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(middle, 3);
    layout->addLayout(buttons, 1);

    // A twip is 1/1440 inch, so this is about 4.7 by 2.5 inches, or 453 by 236 pixels at 96 pixels
    // per inch.
    platform::FixSizeInTwips(this, 6795, 3540);
    platform::PlaceOnScreen(this, 2, 3);
}

// The child widgets are deleted by the base class, when the frmListFile part of the object is
// already gone. A signal or filtered event arriving then would run code on a half-destroyed
// window, so the ties are cut here.
frmListFile::~frmListFile()
{
    // Controls that go down with the window must not reach its handlers.
    for (QObject *child : findChildren<QObject *>()) {
        disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

void frmListFile::SetUp(Kind kind, const QString &folder, const QString &name, const QString &switches)
{
    // Set before anything else, because ShowFolder below picks the files by kind_.
    kind_ = kind;
    const bool scanner = kind == Kind::VirusScanner;
    switch (kind) {
    case Kind::ListFile:
        setWindowTitle(QStringLiteral("List Zip Contents to File"));
        NameExt->setText(QStringLiteral(".lst"));
        break;
    case Kind::TargetZip:
        setWindowTitle(QStringLiteral("Select Target Zip File"));
        NameExt->setText(QStringLiteral(".zip"));
        break;
    case Kind::VirusScanner:
        setWindowTitle(QStringLiteral("Select Virus Scanner Application"));
#ifdef Q_OS_WIN
        NameExt->setText(QStringLiteral(".exe"));
#else
        NameExt->clear();  // a program's name is taken whole
#endif
        break;
    }
    Image1->setVisible(!scanner);
    cmdToday->setVisible(!scanner);
    SWLabel->setVisible(scanner);
    CLSText->setVisible(scanner);
    if (scanner)
        CLSText->setText(switches);
    QString start = folder;
    // A folder that no longer exists, or a path that names a file, also falls back to the home
    // folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    // Setting the drive can run DriveChanged, which opens the root of that drive; setPath then
    // moves on to the folder itself.
    LDrv->setDrive(start);
    LDir->setPath(start);
    ShowFolder();
    // The name may carry its extension: "zip_file.lst" is cut to "zip_file" when the box gets the
    // focus, since NameExt shows the ".lst" and Accept adds it again.
    ListName->setText(name);
}

// The result ends in a separator, so Accept can append a file name directly.
QString frmListFile::OpenFolder() const { return WithSeparator(QDir::toNativeSeparators(LDir->path())); }

void frmListFile::showEvent(QShowEvent *event)
{
    // Activation shows the folder as it is now.
    LDir->refresh();
    // The file list is filled by ShowFolder and not by LDir, so it needs its own refill after the
    // refresh.
    ShowFolder();
    QDialog::showEvent(event);
}

void frmListFile::ShowFolder()
{
    const QString folder = LDir->path();
    // Without a folder the method leaves before clearing, so the rows already shown stay.
    if (folder.isEmpty())
        return;
    LFile->clear();
    const QStringList names = FilesFor(kind_, folder);
    LFile->addItems(names);
    // Grey is only the text colour here: the items stay enabled, and clicking one still takes its
    // name.
    if (kind_ == Kind::ListFile) {
        for (int i = 0; i < LFile->count(); ++i)
            LFile->item(i)->setForeground(Qt::gray);
    }
    // The folder may now lie on another drive than the box shows, so the box follows. Without the
    // flag, DriveChanged would handle this as a choice by the user and test the drive again.
    if (LDrv->drive() != platform::PlaceOf(folder, LDrv->places()).root) {
        revertingDrive_ = true;
        LDrv->setDrive(folder);
        revertingDrive_ = false;
    }
    // The folder is shown as it is spelt: its case reaches the file.
    ListPath->setText(OpenFolder());
}

// Opens the root of the newly chosen drive, or leaves the folder alone when it already lies on
// that drive. On failure the user gets a message and the box is set back.
void frmListFile::DriveChanged()
{
    if (revertingDrive_)
        return;
    const platform::Place chosen = LDrv->place();
    const platform::Place current = platform::PlaceOf(LDir->path(), LDrv->places());
    bool ready = platform::PlaceIsReady(chosen);
    // The result of setPath goes into the same flag, so a root that cannot be opened is reported
    // like a drive that is not ready.
    if (ready && (LDir->path().isEmpty() || chosen.root != current.root))
        ready = LDir->setPath(chosen.root);
    if (ready)
        return;
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"), QStringLiteral("Drive Not Ready"));
    revertingDrive_ = true;
    // The box returns to the drive of the open folder. If that is the very drive that failed, or
    // no folder is open, it goes to the program's folder, or to "/" when that is unknown. The flag
    // keeps this from counting as a new choice, which could bring the message up again.
    if (chosen.root != current.root && !LDir->path().isEmpty())
        LDrv->setDrive(LDir->path());
    else
        LDrv->setDrive(App().ProgramFolder.isEmpty() ? QStringLiteral("/") : App().ProgramFolder);
    revertingDrive_ = false;
}

// The extension is dropped because Accept adds the one that fits the mode: in list file mode,
// clicking "photos.zip" gives "photos" and finally "photos.lst". Outside Windows a scanner such as
// "scan.sh" keeps its full name, as nothing is added there.
void frmListFile::TakeFile(const QString &fileName)
{
#ifndef Q_OS_WIN
    if (kind_ == Kind::VirusScanner) {
        ListName->setText(fileName);
        return;
    }
#endif
    ListName->setText(StripExtension(fileName));
}

void frmListFile::NameChanged(const QString &text)
{
    cmdListOK->setEnabled(!text.isEmpty());
    // Only the exact name counts, in upper or lower case. The other modes hide the switches and
    // Accept does not read them there, so no test of kind_ is needed.
    if (text.toLower() == QLatin1String("scan95"))
        CLSText->setText(QStringLiteral("/AUTOSCAN"));
}

void frmListFile::Today()
{
    const QString date = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    // The mode is read from the window title: only the target zip title set in SetUp contains
    // "Target". Rewording or translating that title changes the prefix chosen here. The extension
    // is left out, as Accept supplies it.
    ListName->setText((windowTitle().contains(QLatin1String("Target")) ? QStringLiteral("ZipFile ")
                                                                       : QStringLiteral("Zip Listing ")) +
                      date);
}

void frmListFile::Accept()
{
    if (ListName->text().isEmpty())
        return;
    const QString folder = OpenFolder();
    const QString name = ListName->text();
    switch (kind_) {
    case Kind::TargetZip: {
        // The folder goes over in both forms, for example "/data/zips/" and "/data/zips". The name
        // is passed without ".zip", unlike the list file below, which gets its ".lst" here.
        PointTargetListsAt(folder, WithoutSeparator(folder));
        SetTargetNameText(name);
        break;
    }
    case Kind::VirusScanner:
#ifdef Q_OS_WIN
        App().VirusScanPath = folder + name + QStringLiteral(".exe");
#else
        App().VirusScanPath = folder + name;
#endif
        // The switches are stored apart from the path, so the path stays a plain file name that
        // the scanner hook can split again.
        App().VirusScanSwitches = CLSText->text();
        break;
    case Kind::ListFile: {
        SetListFile(name + QStringLiteral(".lst"), WithoutSeparator(folder));
        break;
    }
    }
    accept();
}

void frmListFile::Cancel()
{
    // These calls run in whatever mode the window is, and before reject, so the main window is up
    // to date when exec returns.
    TurnListToFileOff();
    ShowUnzipUnlessZipMode();
    ReapplyTargetName();
    reject();
}

void frmListFile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        const int topic = kind_ == Kind::TargetZip ? 185 : kind_ == Kind::VirusScanner ? 202 : 123;
        ShowHelpTopic(topic);
        return;
    }
    // QDialog would answer Esc with reject() alone; going through the button makes sure that
    // Cancel and its calls to the main window run.
    if (event->key() == Qt::Key_Escape) {
        cmdListCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true swallows the event, and returning false lets the watched control handle it as
// usual.
bool frmListFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListName && event->type() == QEvent::FocusIn) {
#ifndef Q_OS_WIN
        if (kind_ != Kind::VirusScanner)
#endif
            ListName->setText(StripExtension(ListName->text()));
        ListName->selectAll();
        // The mouse press that brought the focus would put the cursor in
        // place of the selection.
        QMetaObject::invokeMethod(ListName, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (watched == ListName && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Enter is OK and Esc is Cancel in the name box too (their texts are no name characters).
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is swallowed even while OK is off, so it does not travel on to the dialog. It
            // presses OK here also when cursor keys are in use and OK is not the default button.
            if (cmdListOK->isEnabled())
                cmdListOK->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cmdListCancel->click();
            return true;
        }
        // Backspace carries a control character as its text, which the printable test below would
        // drop; keys without text, such as the arrows, have nothing to check.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || key->matches(QKeySequence::Undo))
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // The characters of a zip name typed in the main window (no folders, no wildcards).
        for (const QChar c : text) {
            if (!c.isPrint() || FilterTargetCharacter(c, true).isNull())
                return true;  // dropped
        }
        return false;
    } else if (watched == LFile && event->type() == QEvent::KeyPress && App().UseCursorKeys) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Takes the current file without closing the window. The key is consumed even when no row
        // is current, so Enter cannot reach the dialog.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (QListWidgetItem *item = LFile->currentItem())
                TakeFile(item->text());
            return true;
        }
        // In the file list Esc empties the name, which also disables OK, and does not cancel the
        // window.
        if (key->key() == Qt::Key_Escape) {
            ListName->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Must run before the main window calls these hooks. Each chooser lives on the stack for one call
// and exec blocks until it closes; its result is ignored, because Accept and Cancel have already
// done their work.
void InstallListFileHooks()
{
    MainWindowHooks &hooks = Hooks();
    hooks.ChooseTargetZip = [](const QString &folder, const QString &name) {
        frmListFile chooser(&MainWindowWidget());
        chooser.SetUp(frmListFile::Kind::TargetZip, folder, name);
        chooser.exec();
    };
    hooks.ChooseListFile = [] {
        frmListFile chooser(&MainWindowWidget());
        const QString listFile = ListFileText();
        chooser.SetUp(frmListFile::Kind::ListFile, ListPathText(),
                      listFile.isEmpty() ? QStringLiteral("zip_file.lst") : listFile);
        chooser.exec();
    };
    hooks.ChooseVirusScanner = [] {
        const ProgramState &app = App();
        QString folder, name;
        // A stored path is split for the two boxes: "/usr/bin/scan" opens "/usr/bin" with the name
        // "scan". On Windows the extension comes off, since Accept adds ".exe" again. If the
        // stored folder is gone, SetUp opens the home folder but keeps the name.
        if (!app.VirusScanPath.isEmpty()) {
            const QFileInfo stored(app.VirusScanPath);
            folder = stored.absolutePath();
            name = stored.fileName();
#ifdef Q_OS_WIN
            name = StripExtension(name);
#endif
        } else {
            folder = QFileInfo(QStringLiteral("/usr/bin")).isDir() ? QStringLiteral("/usr/bin") : QDir::homePath();
        }
        frmListFile chooser(&MainWindowWidget());
        chooser.SetUp(frmListFile::Kind::VirusScanner, folder, name, app.VirusScanSwitches);
        chooser.exec();
    };
}

} // namespace kestrow
