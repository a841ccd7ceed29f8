#include "kestrow/optionsets/LoadOptionSet.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "platform/Twips.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/KeyTable.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "common/CommandPath.h"
#include "platform/FileAttributes.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/Places.h"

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

using platform::MoveWindowTwips, platform::ScreenHeightTwips, platform::ScreenWidthTwips, platform::WindowHeightTwips,
    platform::WindowLeftTwips, platform::WindowTopTwips, platform::WindowWidthTwips;

namespace {

const QString SetTitle = QStringLiteral("Kes Trow");

void AutoRunCancelled(const QString &why)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, SetTitle,
                          why + QStringLiteral("\r\nAuto-Run Cancelled"));
}

void PutBuiltInDefaults(ProgramState &state)
{
    state.SetValid = false;
    state.SaveSettings = 1;
    state.SaveSelectedFiles = 0;
    state.CountSelectedFiles = state.CountSearchedFiles = 1;
    state.PasswordConfirm = 1;
    state.PasswordForceNew = state.PasswordUppercase = 0;
    state.PasswordMaxLength = 10;
    state.PasswordMinLength = 1;
    state.DisableTempDrive = state.UseCursorKeys = 0;
    state.VirusScanPath.clear();
    state.SourceHidden = false;
    state.SpanWipe = state.SpanFormat = state.SpanFormatLow = 0;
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

// Applies check keys to the boxes of a window, in the order given; each
// change runs the box's own handling, as a click would.
void ApplyCheckKeys(const OptionTable &table, QWidget *window, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const OptionKey *row = FindOptionKey(key);
        const auto value = CheckValue(table, key);
        if (!row || !value)
            continue;
        if (auto *box = window->findChild<QCheckBox *>(QString::fromLatin1(row->binds)))
            box->setChecked(*value == 1);
    }
}

void ApplyCheckVariable(const OptionTable &table, const char *key, int &variable)
{
    if (const auto value = CheckValue(table, key))
        variable = *value;
}

QString NonEmptyValue(const OptionTable &table, const char *key)
{
    return table.GetOption(QString::fromLatin1(key)).value_or(QString());
}

// Moves a window to a stored Top or Left when 0 < value < room for it.
void ApplyPosition(const OptionTable &table, QWidget *window, const char *topKey, const char *leftKey)
{
    if (const auto top = table.GetOption(QString::fromLatin1(topKey))) {
        const double value = LeadingNumber(*top);
        if (value > 0 && value < ScreenHeightTwips(window) - WindowHeightTwips(window))
            MoveWindowTwips(window, WindowLeftTwips(window), value);
    }
    if (const auto left = table.GetOption(QString::fromLatin1(leftKey))) {
        const double value = LeadingNumber(*left);
        if (value > 0 && value < ScreenWidthTwips(window) - WindowWidthTwips(window))
            MoveWindowTwips(window, value, WindowTopTwips(window));
    }
}

// The root folder of the place that holds the program.
QString ProgramRoot(const ProgramState &state) { return platform::PlaceOf(state.ProgramFolder).root; }

struct PendingSource {
    bool hasSpec = false;
    QString spec;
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
    // as the specification, as the file system spells it; nothing when missing.
    pending.folder = folder;
    pending.hasSpec = true;
    pending.spec = attributes.exists ? actual : QString();
    return pending;
}

} // namespace

bool LoadOptionSet()
{
    ProgramState &state = App();
    frmKestrow &main = MainWindow();
    frmAdvanced &advanced = AdvancedWindow();
    OptionTable &table = state.Options;
    platform::ShowHourglass();

    PutBuiltInDefaults(state);
    ReadSetFile(state, state.SetFilePath, state.SetFileName);

    if (table.GetOption(QStringLiteral("KestrowVer")).value_or(QString()) != QLatin1String("32.00")) {
        table.Clear();
        if (state.AutoRun) {
            state.AutoRun = false;
            AutoRunCancelled(QStringLiteral("Cannot Find Options Set"));
            UseDefaultSet(state);
            ReadSetFile(state, state.SetFilePath, state.SetFileName);
        }
    } else {
        state.SetValid = true;
    }
    const bool defaultSet = DefaultSetIsCurrent(state);

    if (defaultSet) {
        ApplyPosition(table, &main, "ZipTop", "ZipLeft");
        ApplyPosition(table, &advanced, "AdvancedTop", "AdvancedLeft");
    }
    ApplyCheckKeys(table, &main, {"DirPathFull", "DirPathBelow", "SubDirFiles", "SpanDiscs"});
    if (CheckValue(table, "SpanDiscs") == 1) {
        for (auto [key, variable] : {std::pair{"SpanWipe", &state.SpanWipe},
                                     std::pair{"SpanFormat", &state.SpanFormat},
                                     std::pair{"SpanFormatLow", &state.SpanFormatLow}}) {
            if (const auto value = table.GetOption(QString::fromLatin1(key)))
                *variable = int(std::lround(LeadingNumber(*value)));
        }
    }
    ApplyCheckKeys(table, &main,
                   {"UpdateZip", "SendAsMail", "RestoreDirs", "ExtractNewer", "CreateTempFolder", "StartVirusScan"});

    state.VirusScanPath = NonEmptyValue(table, "VirusScanPath");
    if (state.VirusScanPath.isEmpty())
        main.VirusScan->setChecked(false);
    state.VirusScanSwitches = NonEmptyValue(table, "VirusScanSwitches");

    ApplyCheckKeys(table, &advanced, {"MaxCompress", "MoveFiles", "IndividualZip", "MangleLongNames", "AutoOverwrite"});
    const QString listPath = NonEmptyValue(table, "ListFilePath");
    advanced.ListPath->setText(listPath.isEmpty() ? common::WithoutTrailingSeparator(state.ProgramFolder) : listPath);
    const QString listFile = NonEmptyValue(table, "ListFileName");
    if (!listFile.isEmpty())
        advanced.ListFile->setText(listFile);
    ApplyCheckKeys(table, &advanced, {"FreshenOnly", "Sys/Hidden", "AdvancedStart", "AutoRefresh", "DragDropActive"});

    ApplyCheckVariable(table, "UseCursorKeys", state.UseCursorKeys);
    ApplyCheckVariable(table, "PasswordConfirm", state.PasswordConfirm);
    ApplyCheckVariable(table, "PasswordUppercase", state.PasswordUppercase);
    for (auto [key, variable] : {std::pair{"PasswordMaxLength", &state.PasswordMaxLength},
                                 std::pair{"PasswordMinLength", &state.PasswordMinLength}}) {
        if (const auto value = table.GetOption(QString::fromLatin1(key))) {
            const double number = LeadingNumber(*value);
            if (number >= 0 && number < 51)
                *variable = int(number);
        }
    }
    if (state.PasswordMaxLength == 0 || (state.AccessFlags & 2))
        advanced.IncPassword->setEnabled(false);
    ApplyCheckVariable(table, "PasswordForceNew", state.PasswordForceNew);

    if (CheckValue(table, "DisableTempDrive") == 1)
        state.DisableTempDrive = 1;
    else
        FindTempFolder(state);

    ApplyCheckVariable(table, "CountSearchedFiles", state.CountSearchedFiles);
    ApplyCheckVariable(table, "CountSelectedFiles", state.CountSelectedFiles);
    ApplyCheckVariable(table, "SaveSelectedFiles", state.SaveSelectedFiles);
    ApplyCheckVariable(table, "SaveSettings", state.SaveSettings);
    if (state.AccessFlags & 32) {
        state.SaveSettings = 0;
        state.SaveSelectedFiles = 0;
    }
    if (state.AccessFlags & 64)
        advanced.MoveFiles->setChecked(false);

    // Source folder: the command line's single source for the default set,
    // else the set's SourcePath.
    PendingSource pending;
    bool sourceFailed = false;
    if (defaultSet && !state.CommandSource.isEmpty()) {
        pending = CommandSourceFolder(state);
        sourceFailed = !main.SetSourceFolder(pending.folder);
    } else {
        const QString sourcePath = NonEmptyValue(table, "SourcePath");
        if (!sourcePath.isEmpty())
            sourceFailed = !main.SetSourceFolder(sourcePath);
    }
    if (sourceFailed) {
        if (state.AutoRun) {
            AutoRunCancelled(QStringLiteral("Cannot Access Source Directory"));
            state.SaveSettings = 0;
        }
        state.SourceNamePattern = state.SourceExtPattern = QStringLiteral("*");
        pending = PendingSource{};
        state.AutoRun = false;
        main.SetSourceFolder(ProgramRoot(state));
    }

    const QString targetPath = NonEmptyValue(table, "TargetPath");
    if (!targetPath.isEmpty() && !main.SetTargetFolder(targetPath)) {
        if (state.AutoRun) {
            AutoRunCancelled(QStringLiteral("Cannot Access Target Directory"));
            state.SaveSettings = 0;
        }
        state.AutoRun = false;
        main.SetTargetFolder(ProgramRoot(state));
    }

    if (pending.hasSpec) {
        main.SourceSpec->setEditText(pending.spec);
    } else {
        state.SourceNamePattern = state.SourceExtPattern = QStringLiteral("*");
        if (defaultSet) {
            main.SourceSpec->setEditText(QString());
        } else {
            const QString spec = NonEmptyValue(table, "SourceSpec");
            if (!spec.isEmpty())
                main.SourceSpec->setEditText(spec);
        }
    }

    if (defaultSet) {
        state.ShowHintWindows = 1;
        if (CheckValue(table, "ShowHintWindows") == 0)
            state.ShowHintWindows = 0;
    } else {
        const QString target = NonEmptyValue(table, "TargetFile");
        if (!target.isEmpty())
            main.ZipFile->setText(target);
    }
    main.SetName->setText(SetNameOf(state.SetFileName));
    return true;
}

void LoadAndShowSet()
{
    ProgramState &state = App();
    LoadOptionSet();
    QCoreApplication::processEvents();
    state.DisplaysStale = false;

    frmKestrow &main = MainWindow();
    frmAdvanced &advanced = AdvancedWindow();
    // Cursor-key mode: the default buttons and the folder lists' opening rule.
    main.ApplyCursorKeyMode();
    advanced.cmdExitAdv->setDefault(state.UseCursorKeys != 1);

    // The File Selector, which loads the set's list, opens here once it exists.
    main.show();
    QCoreApplication::processEvents();
    main.Advanced->setChecked(advanced.StartAdvanced->isChecked());
}

} // namespace kestrow
