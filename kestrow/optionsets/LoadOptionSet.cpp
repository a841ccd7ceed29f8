#include "kestrow/optionsets/LoadOptionSet.h"

#include "common/CommandPath.h"
#include "kestrow/app/AccessControl.h"
#include "kestrow/app/KeyTable.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/app/ZipRecognition.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/KeyFilters.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/mainwindow/WindowPlacement.h"
#include "kestrow/optionsets/KeyBinding.h"
#include "platform/FileAttributes.h"
#include "kestrow/app/MainWindowHooks.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/Places.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace kestrow {

using platform::ScreenHeightTwips, platform::ScreenWidthTwips, platform::WindowHeightTwips, platform::WindowWidthTwips;

namespace {

const QString SetTitle = QStringLiteral("Kes Trow");

void AutoRunCancelled(const QString &why)
{
    App().ExitStatus = 1;
    platform::ShowMessage(platform::MessageIcon::Exclamation, SetTitle,
                          why + QStringLiteral("\r\nAuto-Run Cancelled"));
}

// The built-in defaults of the key table's variables, and the state that
// every load starts from.
void PutBuiltInDefaults(ProgramState &state)
{
    state.SetValid = false;
    state.SourceHidden = false;
    for (const OptionKey &row : OptionKeys()) {
        if (!row.builtInDefault)
            continue;
        if (row.number)
            state.*row.number = QString::fromLatin1(row.builtInDefault).toInt();
        else if (row.text)
            state.*row.text = QString::fromLatin1(row.builtInDefault);
    }
}

// The check rule: a value read as a number counts only when it is 0 or 1.
std::optional<int> CheckValue(const OptionTable &table, const char *key)
{
    const auto value = table.GetOption(QString::fromLatin1(key));
    if (!value)
        return std::nullopt;
    const double number = LeadingNumber(*value);
    if (number == 0 || number == 1)
        return int(number);
    return std::nullopt;
}

QString NonEmptyValue(const OptionTable &table, const char *key)
{
    return table.GetOption(QString::fromLatin1(key)).value_or(QString());
}

// The value a row's load rule accepts from the table; nothing when the key is
// missing or refused, or when the row is not applied here.
std::optional<QString> AcceptedValue(const OptionTable &table, const OptionKey &row, bool defaultSet)
{
    const auto value = table.GetOption(QString::fromLatin1(row.key));
    switch (row.rule) {
    case LoadRule::CheckRule:
        if (const auto check = CheckValue(table, row.key))
            return QString::number(*check);
        return std::nullopt;
    case LoadRule::OnlyOne:
        if (CheckValue(table, row.key) == 1)
            return QStringLiteral("1");
        return std::nullopt;
    case LoadRule::Length0To50:
        if (value) {
            const double number = LeadingNumber(*value);
            if (number >= 0 && number < 51)
                return QString::number(int(number));
        }
        return std::nullopt;
    case LoadRule::WhenSpanning:
        if (value && CheckValue(table, "SpanDiscs") == 1)
            return value;
        return std::nullopt;
    case LoadRule::NonEmpty:
        if (value && !value->isEmpty())
            return value;
        return std::nullopt;
    case LoadRule::Position:
        if (value && defaultSet) {
            // Accepted only when 0 < value < the room the screen leaves for the window.
            const QWidget *window = WindowOf(row.window);
            const bool top = QLatin1String(row.control) == QLatin1String("Top");
            const double number = LeadingNumber(*value);
            const double room = top ? ScreenHeightTwips(window) - WindowHeightTwips(window)
                                    : ScreenWidthTwips(window) - WindowWidthTwips(window);
            if (number > 0 && number < room)
                return value;
        }
        return std::nullopt;
    case LoadRule::Version:     // checked before any key is applied
    case LoadRule::ZeroClears:  // with the last steps
    case LoadRule::FolderStep:  // by the source and target steps
    case LoadRule::BySelector:  // by the File Selector
        break;
    }
    return std::nullopt;
}

// Steps of the load that come right after a key has been applied.
void AfterKeyApplied(const OptionKey &row, ProgramState &state, const OptionTable &table)
{
    const QLatin1String key(row.key);
    if (key == QLatin1String("AdvancedLeft")) {
        KeepAdvancedWindowClear();
    } else if (key == QLatin1String("VirusScanPath")) {
        if (state.VirusScanPath.isEmpty())
            TurnVirusScanOff();
    } else if (key == QLatin1String("ListFilePath")) {
        if (NonEmptyValue(table, row.key).isEmpty())
            ResetListPath();
    } else if (key == QLatin1String("PasswordMinLength")) {
        if (state.PasswordMaxLength == 0 || (state.AccessFlags & NoPasswords))
            EnablePasswordBox(false);
    } else if (key == QLatin1String("DisableTempDrive")) {
        if (state.DisableTempDrive != 1)
            FindTempFolder(state);
    } else if (key == QLatin1String("SaveSettings")) {
        if (state.AccessFlags & NoSavingSets) {
            state.SaveSettings = 0;
            state.SaveSelectedFiles = 0;
        }
        if (state.AccessFlags & NoMovingFiles)
            TurnMoveFilesOff();
    }
}

// Every key that is applied by its row alone, in the order of the table.
void ApplyKeys(ProgramState &state, const OptionTable &table, bool defaultSet)
{
    for (const OptionKey &row : OptionKeys()) {
        if (const auto value = AcceptedValue(table, row, defaultSet))
            ApplyBoundValue(row, *value);
        AfterKeyApplied(row, state, table);
    }
}

// The root folder of the place that holds the program.
QString ProgramRoot(const ProgramState &state) { return platform::PlaceOf(state.ProgramFolder).root; }

struct PendingSource {
    bool hasSpec = false;
    QString pattern;
    QString folder;
};

// The single source of the command line as a source folder and, for a file,
// a pending specification naming it.
PendingSource CommandSourceFolder(ProgramState &state)
{
    PendingSource pending;
    QString source = state.CommandSource;
    if (source.size() > 1)
        source = common::WithoutTrailingSeparator(source);
    const QFileInfo info(QDir::current().absoluteFilePath(source));
    QString folder = common::WithTrailingSeparator(info.path());
    const QString name = info.fileName();
    if (name.isEmpty()) {  // the root folder itself
        pending.folder = info.absoluteFilePath();
        return pending;
    }
    const QString actual = platform::FindNameIgnoringCase(folder, name);
    const QString path = QDir(folder).filePath(actual.isEmpty() ? name : actual);
    const platform::FileAttributes attributes = platform::ReadAttributes(path);
    if (attributes.exists && (attributes.hidden || attributes.system))
        state.SourceHidden = true;
    if (FolderExists(path)) {
        pending.folder = path;
        return pending;
    }
    // A file, or a folder that is not plainly one (a hidden folder), is named
    // as the specification, as the file system spells it; nothing when missing,
    // and the user learns that what was asked for is not there.
    if (!attributes.exists)
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("File not found\r\n") + path);
    pending.folder = folder;
    pending.hasSpec = true;
    pending.pattern = attributes.exists ? actual : QString();
    state.ZipSourceByContent = attributes.exists && IsZipByContent(path) ? path : QString();
    return pending;
}

// Reads the set and checks its version; an invalid set leaves the table empty
// and cancels an auto-run, which then goes on with the default set.
void ReadAndCheckSet(ProgramState &state)
{
    OptionTable &table = state.Options;
    ReadSetFile(state, state.SetFilePath, state.SetFileName);
    if (table.GetOption(QStringLiteral("KestrowVer")).value_or(QString()) == QLatin1String("32.00")) {
        state.SetValid = true;
        return;
    }
    table.Clear();
    if (state.AutoRun) {
        state.AutoRun = false;
        AutoRunCancelled(QStringLiteral("Cannot Find Options Set"));
        UseDefaultSet(state);
        ReadSetFile(state, state.SetFilePath, state.SetFileName);
    }
}

// The source folder: the command line's single source for the default set,
// else the set's SourcePath. On failure the source goes to the root of the
// program's place and nothing is pending.
PendingSource ApplySourceFolder(ProgramState &state, bool defaultSet)
{
    PendingSource pending;
    bool sourceFailed = false;
    if (defaultSet && !state.CommandSource.isEmpty()) {
        pending = CommandSourceFolder(state);
        sourceFailed = !ChangeSourceFolder(pending.folder);
    } else {
        const QString sourcePath = NonEmptyValue(state.Options, "SourcePath");
        if (!sourcePath.isEmpty())
            sourceFailed = !ChangeSourceFolder(sourcePath);
    }
    if (sourceFailed) {
        if (state.AutoRun) {
            AutoRunCancelled(QStringLiteral("Cannot Access Source Directory"));
            state.SaveSettings = 0;
        }
        state.SourceNamePattern = state.SourceExtPattern = QStringLiteral("*");
        pending = PendingSource{};
        state.AutoRun = false;
        ChangeSourceFolder(ProgramRoot(state));
    }
    return pending;
}

void ApplyTargetFolder(ProgramState &state)
{
    const QString targetPath = NonEmptyValue(state.Options, "TargetPath");
    if (!targetPath.isEmpty() && !ChangeTargetFolder(targetPath)) {
        if (state.AutoRun) {
            AutoRunCancelled(QStringLiteral("Cannot Access Target Directory"));
            state.SaveSettings = 0;
        }
        state.AutoRun = false;
        ChangeTargetFolder(ProgramRoot(state));
    }
}

void ApplySourceSpec(ProgramState &state, const PendingSource &pending, bool defaultSet)
{
    if (pending.hasSpec) {
        SetSourceSpecText(pending.pattern);
        return;
    }
    state.SourceNamePattern = state.SourceExtPattern = QStringLiteral("*");
    if (defaultSet) {
        SetSourceSpecText(QString());
    } else {
        const QString pattern = NonEmptyValue(state.Options, "SourceSpec");
        if (!pattern.isEmpty())
            SetSourceSpecText(pattern);
    }
}

// The hint setting of the default set, or the target name of a named set.
void ApplyHintsOrTargetName(ProgramState &state, bool defaultSet)
{
    if (defaultSet) {
        state.ShowHintWindows = 1;
        if (CheckValue(state.Options, "ShowHintWindows") == 0)
            state.ShowHintWindows = 0;
        return;
    }
    // The name passes the target box's own filter; one that would leave the
    // target folder, or is nothing but dots, is refused.
    const QString target = FilterTargetName(NonEmptyValue(state.Options, "TargetFile"), ZipModeShown());
    if (!target.isEmpty())
        SetTargetNameText(target);
}

} // namespace

bool LoadOptionSet()
{
    ProgramState &state = App();
    platform::ShowHourglass();
    PutBuiltInDefaults(state);
    ReadAndCheckSet(state);
    const bool defaultSet = DefaultSetIsCurrent(state);

    ApplyKeys(state, state.Options, defaultSet);
    const PendingSource pending = ApplySourceFolder(state, defaultSet);
    ApplyTargetFolder(state);
    ApplySourceSpec(state, pending, defaultSet);
    ApplyHintsOrTargetName(state, defaultSet);
    ShowSetName(SetNameOf(state.SetFileName));
    return true;
}

bool LoadStartingSet()
{
    ProgramState &state = App();
    LoadOptionSet();
    if (state.SetValid || DefaultSetIsCurrent(state))
        return true;
    // A named set that has no valid file yet: the windows show their design,
    // which is no working state. The new set takes over the default set's.
    const QString setFileName = state.SetFileName;
    const QString selListName = state.SelListName;
    UseDefaultSet(state);
    LoadOptionSet();
    state.SetFileName = setFileName;
    state.SelListName = selListName;
    state.RecomputePaths();
    // The new set's file is written from an empty table, in the order of the keys.
    state.Options.Clear();
    state.SetValid = false;
    ShowSetName(SetNameOf(state.SetFileName));
    return true;
}

void LoadAndShowSet(SetLoading loading)
{
    ProgramState &state = App();
    if (loading == SetLoading::StartUp)
        LoadStartingSet();
    else
        LoadOptionSet();
    QCoreApplication::processEvents();
    state.DisplaysStale = false;

    // Cursor-key mode: the default buttons and the folder lists' opening rule.
    ApplyCursorKeyModes();

    // The File Selector opens when the set's list exists (it loads the list).
    if (!platform::FindNameIgnoringCase(state.SetFolder, state.SelListName).isEmpty() && Hooks().ShowFileSelector)
        Hooks().ShowFileSelector();
    MainWindowWidget().show();
    QCoreApplication::processEvents();
    SetAdvancedOptionsActive(AdvancedOptionsAtStart());
}

} // namespace kestrow
