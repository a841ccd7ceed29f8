#include "kestrow/optionsets/SaveOptionSet.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <charconv>

namespace kestrow {

using platform::WindowLeftTwips, platform::WindowTopTwips;

namespace {

// A position as the shortest text of a single-precision number ("1470").
QString TwipsText(double twips)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, float(twips));
    return QString::fromLatin1(text, result.ptr - text);
}

QString CheckText(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

bool InNormalState(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

bool SaveOptionSet()
{
    ProgramState &state = App();
    OptionTable &table = state.Options;
    frmKestrow &main = MainWindow();
    frmAdvanced &advanced = AdvancedWindow();
    auto put = [&table](const char *key, const QString &value) { table.PutOption(QString::fromLatin1(key), value); };
    auto putNumber = [&put](const char *key, int value) { put(key, QString::number(value)); };

    put("KestrowVer", QStringLiteral("32.00"));
    if (DefaultSetIsCurrent(state)) {
        putNumber("ShowHintWindows", state.ShowHintWindows);
        if (InNormalState(&main)) {
            put("ZipTop", TwipsText(WindowTopTwips(&main)));
            put("ZipLeft", TwipsText(WindowLeftTwips(&main)));
        }
        if (InNormalState(&advanced)) {
            put("AdvancedTop", TwipsText(WindowTopTwips(&advanced)));
            put("AdvancedLeft", TwipsText(WindowLeftTwips(&advanced)));
        }
    } else {
        put("SourceSpec", main.SourceSpec->currentText());
        put("TargetFile", main.ZipFile->text());
    }
    put("SourcePath", main.SourceDir->path());
    put("TargetPath", main.ZipDir->path());
    put("DirPathFull", CheckText(main.FullPath));
    put("DirPathBelow", CheckText(main.SubStruct));
    put("SubDirFiles", CheckText(main.SubFiles));
    put("UpdateZip", CheckText(main.UpdateZip));
    put("SendAsMail", CheckText(main.MailZip));
    put("SpanDiscs", CheckText(main.SpanDiscs));
    putNumber("SpanWipe", state.SpanWipe);
    putNumber("SpanFormat", state.SpanFormat);
    putNumber("SpanFormatLow", state.SpanFormatLow);
    put("RestoreDirs", CheckText(main.RestoreDir));
    put("ExtractNewer", CheckText(main.ExtractNewer));
    put("CreateTempFolder", CheckText(main.CreateTF));
    put("StartVirusScan", CheckText(main.VirusScan));
    put("VirusScanPath", state.VirusScanPath);
    put("VirusScanSwitches", state.VirusScanSwitches);
    put("MaxCompress", CheckText(advanced.MaxComp));
    put("MoveFiles", CheckText(advanced.MoveFiles));
    put("IndividualZip", CheckText(advanced.IndivZip));
    put("MangleLongNames", CheckText(advanced.Mangle));
    put("AutoOverwrite", CheckText(advanced.AutoOverwrite));
    // The list file's folder is a path that reaches a file: its case stays.
    put("ListFilePath", advanced.ListPath->text());
    put("ListFileName", advanced.ListFile->text().toLower());
    put("FreshenOnly", CheckText(advanced.Freshen));
    put("Sys/Hidden", CheckText(advanced.SysFiles));
    put("DragDropActive", CheckText(advanced.DragAccept));
    put("AutoRefresh", CheckText(advanced.AutoRefresh));
    put("AdvancedStart", CheckText(advanced.StartAdvanced));
    putNumber("UseCursorKeys", state.UseCursorKeys);
    putNumber("PasswordConfirm", state.PasswordConfirm);
    putNumber("PasswordUppercase", state.PasswordUppercase);
    putNumber("PasswordMaxLength", state.PasswordMaxLength);
    putNumber("PasswordMinLength", state.PasswordMinLength);
    putNumber("PasswordForceNew", state.PasswordForceNew);
    putNumber("DisableTempDrive", state.DisableTempDrive);
    putNumber("CountSearchedFiles", state.CountSearchedFiles);
    putNumber("CountSelectedFiles", state.CountSelectedFiles);
    putNumber("SaveSelectedFiles", state.SaveSelectedFiles);
    putNumber("SaveSettings", state.SaveSettings);

    QCoreApplication::processEvents();
    table.WriteSetFile(state.SetFilePath);
    return true;
}

} // namespace kestrow
