// frmKestrow: the source specification, the operation mode, the file, drive
// and folder lists, the target and the free space.
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/Sizes.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/SessionStart.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/app/ZipRecognition.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabBar>

#include <sys/stat.h>

namespace kestrow {

namespace {
// Passed to ShowZipName when ApplySourceSpec switches to a zip source; ZipNameWidth is its
// counterpart when the mode goes back to zipping.
constexpr double UnzipNameWidth = 3345;
constexpr double ZipNameWidth = 2715;
// Bit in ProgramState::AccessFlags. While it is set, ApplySourceSpec passes false to SetZipMode.
constexpr uint16_t MoveRestriction = 64;
const QColor DimmedText(0xC0, 0xC0, 0xC0);

bool HasWildcard(const QString &text) { return text.contains(u'*') || text.contains(u'?'); }

// The name the folder gives a target: "Root_of_" and the place's short name
// for a place's root, else the folder's last component without ":" and ".".
QString TargetNameOfFolder(const QString &folder, const QList<platform::Place> &places)
{
    const platform::Place place = platform::PlaceOf(folder, places);
    // Both sides are cleaned first, so "/media/disk/" and "/media/disk" count as the same root.
    if (QDir::cleanPath(folder) == QDir::cleanPath(place.root))
        return QStringLiteral("Root_of_") + place.shortName;
    // Cleaning drops a trailing slash, which would otherwise make fileName() empty. Dots go
    // throughout the name, not just at its end: "/data/my.notes.v2/" gives "mynotesv2".
    QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    name.remove(u':');
    name.remove(u'.');
    return name;
}

// The existing folder whose path equals `path` ignoring letter case; empty when none.
QString ExistingFolderIgnoringCase(const QString &path)
{
    // A relative path is resolved against the current folder here, so the walk below can start at
    // "/". A path that exists as written is returned at once, without any case matching.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return clean;
    QString folder = QStringLiteral("/");
    // Each component is tried as spelled before letter case is ignored, so where "Docs" and "docs"
    // both exist the exact one wins. The walk stops with an empty result at the first component
    // that is missing or is not a folder.
    for (const QString &part : clean.split(u'/', Qt::SkipEmptyParts)) {
        QString name = QFileInfo(QDir(folder).filePath(part)).isDir() ? part : platform::FindNameIgnoringCase(folder, part);
        if (name.isEmpty() || !QFileInfo(QDir(folder).filePath(name)).isDir())
            return QString();
        // The name found on disk is appended, so the result carries the real spelling:
        // "/DATA/docs" can come back as "/data/Docs".
        folder = QDir(folder).filePath(name);
    }
    return folder;
}

// A null colour restores the text colour the application palette gives this kind of widget. Other
// palette roles keep the widget's own values.
void SetTextColour(QWidget *widget, const QColor *colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour ? *colour : QApplication::palette(widget).color(QPalette::Text));
    widget->setPalette(palette);
}
} // namespace

// Splits the text of SourceSpec into name and extension patterns, derives a target name, and picks
// the zip or unzip side from the result. Changing the text with setEditText runs this method again
// inside the current call, so code after such a change works with the patterns the inner run
// stored in ProgramState.
void frmKestrow::ApplySourceSpec()
{
    if (fillingSpecList_)
        return;
    ProgramState &app = App();
    frmAdvanced &adv = AdvancedWindow();
    QString targetName;

    // Applying a spec drops an earlier choice of contents entries or File Selector files; the
    // branch below sets the File Selector again when the text asks for it.
    app.SourceKind = Source::Folder;
    app.SourceNamePattern = SourceSpec->currentText().trimmed();
    // An invalid date means no date filter. The same value decides below whether a "(" note has to
    // be cut from the pattern, and FillFileList reads it later.
    app.ChangedSince = IsChangedFilesSpec(app.SourceNamePattern) ? CurrentSessionStart() : QDateTime();

    // A leading dot is dropped; the inner run leaves the patterns for this one.
    if (app.SourceNamePattern.size() > 1 && app.SourceNamePattern.startsWith(u'.'))
        SourceSpec->setEditText(app.SourceNamePattern.mid(1));
    if (app.SourceNamePattern.isEmpty())
        SourceSpec->setEditText(AllFilesSpec);

    if (app.SourceNamePattern.compare(QLatin1String("{ selected files }"), Qt::CaseInsensitive) == 0) {
        // The File Selector's list is the source.
        SetTextColour(SourceFile, &DimmedText);
        app.SourceKind = Source::FileSelector;
        // With a set other than the default one the target name already entered is kept; the
        // default set gets "Selected".
        if (!DefaultSetIsCurrent(app)) {
            targetName = ZipFile->text();
        } else {
            targetName = QStringLiteral("Selected");
            ZipFile->setText(targetName);
        }
    } else {
        app.SourceExtPattern = QStringLiteral("*");
        SetTextColour(SourceFile, nullptr);
        // A reference, so each cut below changes ProgramState directly.
        QString &name = app.SourceNamePattern;
        const qsizetype brace = name.indexOf(u'{');
        if (brace == 0)
            name.clear();
        else if (brace > 0)
            name = name.left(brace).trimmed();
        // "*.*   (Changed files)": the pattern is what stands before the note.
        if (app.ChangedSince.isValid())
            name = name.left(name.lastIndexOf(u'(')).trimmed();
        // The last dot splits the name: "archive.tar.gz" gives "archive.tar" and "gz". In
        // "index.html" the extension has four letters, so the name stays "index.html", the
        // extension becomes "*" and the pattern reads "index.html.*".
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0) {
            app.SourceExtPattern = name.mid(dot + 1);
            if (app.SourceExtPattern.size() >= 4)
                app.SourceExtPattern = QStringLiteral("*");  // "index.html" stays whole
            else if (dot == 0)
                name.clear();
            else
                name = name.left(dot);
        }
        if (!name.isEmpty() && name != QLatin1String("*")) {
            targetName = name;
            targetName.remove(u'*');
            targetName.remove(u'?');
            if (targetName.trimmed().isEmpty())
                targetName = QStringLiteral("_");
        } else {
            targetName = TargetNameOfFolder(SourceDir->path(), SourceDir->places());
        }
        // The name is empty here when the text began with "{" or had nothing before its dot. A
        // lone "." has no extension either and becomes AllFilesSpec. "{x}" still has the extension
        // "*", so its text turns into "*{x}", which the inner run cuts to "*".
        if (app.SourceNamePattern.isEmpty()) {
            app.SourceNamePattern = QStringLiteral("*");
            if (!app.SourceExtPattern.isEmpty()) {
                SourceSpec->setEditText(u'*' + SourceSpec->currentText());
            } else {
                app.SourceExtPattern = QStringLiteral("*");
                SourceSpec->setEditText(AllFilesSpec);
            }
        }
        app.SourcePattern = app.SourceNamePattern + u'.' + app.SourceExtPattern;
    }

    // The file opened as a zip by its content (a .jar, .docx, ...) is one
    // whatever its extension says; its name is cut at its last dot.
    const QString named = SourceSpec->currentText().trimmed();
    // The text is read again because the steps above may have changed it. It must name, without
    // wildcards, the very file in ZipSourceByContent, and have at least one character before its
    // last dot so that the name pattern cannot end up empty.
    const bool zipByContent = app.SourceKind == Source::Folder && !app.ZipSourceByContent.isEmpty() && !HasWildcard(named)
        && QDir::cleanPath(QDir(SourceDir->path()).filePath(named)) == QDir::cleanPath(app.ZipSourceByContent)
        && named.lastIndexOf(u'.') > 0;
    if (zipByContent) {
        // Replaces the split made above. "report.docx" was stored as "report.docx" and "*", and
        // now becomes "report" and "docx".
        app.SourceNamePattern = named.left(named.lastIndexOf(u'.'));
        app.SourceExtPattern = named.mid(named.lastIndexOf(u'.') + 1);
        app.SourcePattern = named;
    }
    // Three ways lead to unzipping: the extension "zip" in either letter case, a zip known by its
    // content, or the name of the first volume of a set.
    const bool zipSource = app.SourceExtPattern.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0
        || zipByContent || IsFirstZipVolumeName(app.SourceNamePattern + u'.' + app.SourceExtPattern);
    if (zipSource) {
        ShowZipName(false, UnzipNameWidth);
        SetTempFolderName(targetName);
        ZipFile->setText(QStringLiteral("*.*"));
        OptTab->setCurrentIndex(UnZipTab);
        if (Mode() != Mode::UnZip) {
            // Later assignments win: ViewZip turns UnZip into View or Test, depending on whether
            // its caption starts with "V", and ListToFile overrides both.
            cmdDoZip->setText(Mode::UnZip);
            if (adv.ViewZip->isChecked())
                cmdDoZip->setText(adv.ViewZip->text().startsWith(u'V') ? Mode::View : Mode::Test);
            if (adv.ListToFile->isChecked())
                cmdDoZip->setText(Mode::List);
            adv.SetUnzipMode();
        }
    } else {
        ZTargLab->setEnabled(true);
        // QLineEdit emits no textChanged when the text stays the same, so TargetChange is called
        // directly in that case.
        if (targetName != ZipFile->text())
            ZipFile->setText(targetName);
        else
            TargetChange();
        OptTab->setCurrentIndex(ZipTab);
        if (Mode() != Mode::Zip) {
            cmdDoZip->setText(Mode::Zip);
            ShowZipName(true, ZipNameWidth);
            adv.SetZipMode(!(app.AccessFlags & MoveRestriction));
            SpanDiscs->setEnabled(ZipDrive->place().removable);
        }
    }

    SubFilesChanged(SubFiles->isChecked());

    // The File Selector's files do not come from this folder pattern, so SourceFile is left as it
    // is, dimmed. Otherwise the list is filled now that the patterns are final.
    if (app.SourceKind != Source::FileSelector) {
        FillFileList(SourceFile, app.SourceNamePattern + u'.' + app.SourceExtPattern, app.SourceAttributeMask);
        if (IsWindowOpen(FileSelectorCaption)) {
            if (Hooks().SelectorSetSpec)
                Hooks().SelectorSetSpec(SourceSpec->currentText());
            if (Hooks().SelectorRefreshPanes)
                Hooks().SelectorRefreshPanes();
        }
    }

    if (zipSource) {
        // Relies on the list filled just above. A wildcard that happens to match one file does not
        // count, since the list file takes its name from the pattern: "report.zip" proposes
        // "report.lst".
        const bool oneZip = SourceFile->count() == 1 && !HasWildcard(app.SourceNamePattern);
        ZTargLab->setEnabled(oneZip);
        if (oneZip)
            adv.ListFile->setText(app.SourceNamePattern + QStringLiteral(".lst"));
    }
    UpdateDoZipButton();
}

// Zip and Delete need a target name; the other modes need a source name without wildcards. Busy
// overrides both. The busy picture also stands for "not ready", so the light alone does not tell
// the two apart.
void frmKestrow::UpdateDoZipButton()
{
    const QString mode = Mode();
    const bool ready = (mode == Mode::Zip || mode == Mode::Delete) ? !ZipFile->text().isEmpty()
                                                                   : !HasWildcard(App().SourceNamePattern);
    if (App().Busy) {
        cmdDoZip->setEnabled(false);
        picLights->setPixmap(picHold[BusyPicture]->pixmap());
        return;
    }
    cmdDoZip->setEnabled(ready);
    picLights->setPixmap(picHold[ready ? ReadyPicture : BusyPicture]->pixmap());
}

// An empty place or name leaves the current proposal alone. "photos" proposes "~Photos", and a
// name containing "*" proposes "~Temporary".
void frmKestrow::SetTempFolderName(const QString &name)
{
    // The proposed folder lies at the root of the target place, where the
    // user may write there.
    const QString place = ZipDrive->drive();
    if (place.isEmpty() || name.isEmpty())
        return;
    const QString root = TemporaryFolderRoot(place);
    QString folder;
    if (name.contains(u'*'))
        folder = QStringLiteral("~Temporary");
    else
        folder = QStringLiteral("~") + name.left(1).toUpper() + name.mid(1);
    CTFName->setText(QDir::toNativeSeparators(QDir(root).filePath(folder)));
}

// Clears the list even when no source folder is set. The date filter and the taken name apply to
// SourceFile alone; another list gets the plain pattern.
void frmKestrow::FillFileList(QListWidget *list, const QString &pattern, int mask)
{
    list->clear();
    if (SourceDir->path().isEmpty())
        return;
    // Listed by bytes: a name that is not UTF-8 is shown with U+FFFD and
    // still names its file when taken.
    const QByteArray taken = list == SourceFile ? TakenSourceName() : QByteArray();
    const QByteArray folder = QFile::encodeName(SourceDir->path()) + '/';
    QList<QByteArray> names = ListMatchingFileBytes(folder, taken.isEmpty() ? pattern.toUtf8() : taken, mask);
    if (const QDateTime since = App().ChangedSince; since.isValid() && list == SourceFile) {
        // Times are compared in milliseconds. A file stamped exactly at the start of the session
        // stays, an earlier one goes, and so does one that stat cannot read.
        names.removeIf([&](const QByteArray &name) {
            struct stat st {};
            return stat((folder + name).constData(), &st) != 0
                || QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000) < since;
        });
    }
    AddNativeNames(list, names);
}

// The stored bytes count only while the trimmed spec still equals the text they were taken with.
// Editing the spec is enough to make them lapse; nothing has to be cleared.
QByteArray frmKestrow::TakenSourceName() const
{
    if (takenName_.isEmpty() || SourceSpec->currentText().trimmed() != takenText_)
        return QByteArray();
    return takenName_;
}

// Returns true when the chosen place is ready and the folder list is on it. Otherwise it shows a
// message, moves the drive list back and returns false, so callers skip their follow-up work.
bool frmKestrow::DriveChange(platform::DriveList *drives, platform::FolderList *folders)
{
    const platform::Place chosen = drives->place();
    const platform::Place current = platform::PlaceOf(folders->path(), drives->places());
    bool ready = platform::PlaceIsReady(chosen);
    // A different place opens at its root; the same place keeps its folder.
    if (ready && (folders->path().isEmpty() || chosen.root != current.root))
        ready = folders->setPath(chosen.root);
    if (ready)
        return true;
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                          QStringLiteral("Drive Not Ready"));
    // setDrive can lead back into the Change handlers, which return at once while this flag is
    // set. Without it a failed change could start another one.
    revertingDrive_ = true;
    // The folder list still tells where to go back to. If the failing place is the one it is
    // already on, or there is no folder, the program folder is used, or "/" when that is empty.
    if (chosen.root != current.root && !folders->path().isEmpty())
        drives->setDrive(folders->path());
    else
        drives->setDrive(App().ProgramFolder.isEmpty() ? QStringLiteral("/") : App().ProgramFolder);
    revertingDrive_ = false;
    return false;
}

namespace {
// The folder is checked before either list is touched, so a false result from the check leaves
// both as they were. The drive goes first because a change of place opens its root, and the folder
// set afterwards then has the last word.
bool SetFolder(platform::DriveList *drives, platform::FolderList *folders, const QString &path)
{
    const QString folder = ExistingFolderIgnoringCase(ExpandHomeFolder(path));
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isReadable() || !QDir(folder).isReadable())
        return false;
    drives->setDrive(folder);
    return folders->setPath(folder);
}
} // namespace

bool frmKestrow::SetSourceFolder(const QString &path) { return SetFolder(SourceDrive, SourceDir, path); }

bool frmKestrow::SetTargetFolder(const QString &path) { return SetFolder(ZipDrive, ZipDir, path); }

// The File Selector follows only a change that succeeded, and only while its window is open. Hooks
// may be unset, so each is tested before it is called.
void frmKestrow::SourceDrive_Change()
{
    if (revertingDrive_)
        return;
    if (DriveChange(SourceDrive, SourceDir) && IsWindowOpen(FileSelectorCaption) && Hooks().SelectorSetDrive)
        Hooks().SelectorSetDrive(SourceDrive->drive());
}

void frmKestrow::ZipDrive_Change()
{
    if (revertingDrive_)
        return;
    if (!DriveChange(ZipDrive, ZipDir))
        return;
    SpanDiscs->setEnabled(Mode() == Mode::Zip && ZipDrive->place().removable);
    // The proposed folder depends on the target place, so it is rebuilt here from the source name
    // pattern.
    SetTempFolderName(App().SourceNamePattern);
    ShowFreeSpace();
}

void frmKestrow::SourceDir_Change()
{
    // A folder below another place moves the drive list with it.
    if (SourceDrive->drive() != platform::PlaceOf(SourceDir->path(), SourceDrive->places()).root)
        SourceDrive->setDrive(SourceDir->path());
    FillFileList(SourceFile, App().SourceNamePattern + u'.' + App().SourceExtPattern, App().SourceAttributeMask);
    if (IsWindowOpen(FileSelectorCaption) && Hooks().SelectorSetFolder)
        Hooks().SelectorSetFolder(SourceDir->path());
    // Needed because the folder can supply the target name: with "*.*" and the folder
    // "/data/Letters" the target becomes "Letters".
    ApplySourceSpec();
}

// Keeps SourceKind in step with the target text. ContentsEntries lasts only while the text is
// exactly "{Selected Files}"; with other text it falls back to Folder and the contents are
// unloaded. A File Selector source is not reset here.
void frmKestrow::TargetChange()
{
    ProgramState &app = App();
    SetTextColour(ZipFile, nullptr);
    if (app.SourceKind == Source::ContentsEntries)
        app.SourceKind = Source::Folder;
    if (ZipFile->text() == QLatin1String("{Selected Files}"))
        app.SourceKind = Source::ContentsEntries;
    else if (Hooks().UnloadContents)
        Hooks().UnloadContents();
    UpdateDoZipButton();
}

// Zip mode offers a choice of target file, UnZip mode shows the contents of the source archive,
// and other modes go straight to the shared ending.
void frmKestrow::TargetBrowse()
{
    ProgramState &app = App();
    if (Mode() == Mode::Zip) {
        if (Hooks().ChooseTargetZip)
            Hooks().ChooseTargetZip(ZipDir->path(), ZipFile->text());
    } else if (Mode() == Mode::UnZip) {
        app.SourceKind = Source::Folder;
        if (Hooks().ShowContents)
            Hooks().ShowContents(app.SourceNamePattern + u'.' + app.SourceExtPattern);
    }
    // Run after the hooks so that SourceKind and the button match whatever target text they left.
    TargetChange();
    if (ZipFile->isVisible())
        ZipFile->setFocus();
}

// The override cursor is a stack in Qt, so a return added before the end must also restore it. A
// positive n additionally refreshes the File Selector's panes.
void frmKestrow::RefreshDisplays(int n)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before the work starts, so a request raised during the refresh is not lost.
    App().DisplaysStale = false;
    ZipDir->refresh();
    SourceDir->refresh();
    FillFileList(SourceFile, App().SourceNamePattern + u'.' + App().SourceExtPattern, App().SourceAttributeMask);
    if (IsWindowOpen(FileSelectorCaption)) {
        if (Hooks().SelectorRereadFolders)
            Hooks().SelectorRereadFolders();
        if (n > 0 && Hooks().SelectorRefreshPanes)
            Hooks().SelectorRefreshPanes();
    }
    ShowFreeSpace();
    QApplication::restoreOverrideCursor();
}

// Reports on the volume that holds the target place. Both labels are blanked when no place is
// chosen or the volume is not ready.
void frmKestrow::ShowFreeSpace()
{
    const QStorageInfo volume(ZipDrive->drive());
    if (ZipDrive->drive().isEmpty() || !volume.isValid() || !volume.isReady()) {
        lblFree[0]->clear();
        lblFree[1]->clear();
        return;
    }
    // bytesAvailable is the space the current user can use, which may be less than all free bytes
    // on the volume.
    const FreeSpaceText text = FormatFreeSpace(volume.bytesAvailable(), volume.bytesTotal());
    lblFree[0]->setText(text.free);
    if (!text.percent.isEmpty())
        lblFree[1]->setText(text.percent);
}

} // namespace kestrow
