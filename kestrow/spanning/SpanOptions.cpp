/*
 * Turns the spanning settings in ProgramState into properties of the zip engine and handles the
 * user's side of spanning. InstallSpanningHooks ties it together: the operation driver gets
 * SetSpanOptions, the spanning box opens the selection window, and the engine's request for
 * another disk becomes a message box. The engine keeps its properties between operations, so
 * SetSpanOptions resets them before setting anything.
 */
#include "kestrow/spanning/SpanOptions.h"

#include "kestrow/app/OperationHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/SourceAndTarget.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/mainwindow/WindowSettings.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/spanning/frmSpanSelect.h"
#include "platform/MessageService.h"
#include "zipengine/ZipEngine.h"

#include <QCheckBox>

namespace kestrow {

namespace {

using zipengine::ZipEngine;

// Adds instead of or-ing, so a bit may be added just once after the value is reset. Starting from
// -32768, a bit worth 4 would give -32764.
void AddToSpanBits(int bits)
{
    SetZip(ZipEngine::Spanning, ZipControl().Property(ZipEngine::Spanning).toInt() + bits);
}

void SpanDiscsClicked(bool checked)
{
    ProgramState &app = App();
    // Used up by one change of the box in either direction; code that loads a set raises it so
    // that no window opens.
    if (app.SkipSpanClick) {
        app.SkipSpanClick = false;
        return;
    }
    if (!checked)
        return;
    TurnOffWhatSpanningExcludes();
    QWidget &w = MainWindowWidget();
    if (w.isVisible()) {
        frmSpanSelect window(&w);
        window.exec();
    }
}

void AskNextDisk(int partNumber, const QString &folder, bool &cancel)
{
    const auto answer = platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                                              NextDiskText(partNumber, folder), platform::MessageButtons::OKCancel);
    cancel = answer == platform::MessageAnswer::Cancel;
}

} // namespace

bool SetSpanOptions(const QString &targetZipPath)
{
    static_cast<void>(targetZipPath);  // the drive comes from the target drive list
    const ProgramState &app = App();
    SetZip(ZipEngine::UseTempFolder, false);
    SetZip(ZipEngine::TempFolder, QString());
    SetZip(ZipEngine::Spanning, 0);
    // The medium the engine may wipe: the removable target drive, never another place.
    const platform::Place drive = TargetDrivePlace();
    ZipEngine::SpanMedium medium = ZipControl().CurrentSpanMedium();
    // An empty root is set for a drive that is not removable, and this happens even when spanning
    // is off, so no root from an earlier run lingers.
    medium.root = drive.removable ? drive.root : QString();
    ZipControl().SetSpanMedium(medium);
    if (!SpanningChosen())
        return true;

    SetZip(ZipEngine::Spanning, -32768);  // the top bit of the 16-bit value
    if (app.SpanFormat)
        AddToSpanBits(ZipEngine::SpanFormat);
    if (app.SpanFormatLow)
        AddToSpanBits(ZipEngine::SpanFormatLow);
    if (app.SpanWipe)
        AddToSpanBits(ZipEngine::SpanWipe);
    // One question covers wiping and both kinds of formatting. Refusing returns false with the
    // bits still set; the next call resets them.
    if (app.SpanWipe || app.SpanFormat || app.SpanFormatLow) {
        const auto answer = platform::ShowMessage(
            platform::MessageIcon::Stop, QStringLiteral("Kestrow"),
            QStringLiteral("WARNING: All files on the target\r\ndrive  ") + drive.root
                + QStringLiteral("  will be deleted .."),
            platform::MessageButtons::OKCancel);
        if (answer == platform::MessageAnswer::Cancel)
            return false;
    }
    return true;
}

QString NextDiskText(int partNumber, const QString &folder)
{
    return QStringLiteral("Insert disk %1 of the spanned zip file\r\nfor  %2\r\nthen select OK - Cancel to Abort")
        .arg(partNumber)
        .arg(folder);
}

void InstallSpanningHooks()
{
    OperationHandOver().SetSpanOptions = SetSpanOptions;
    ConnectSpanningBox(&SpanDiscsClicked);
    ZipEngine &engine = ZipControl();
    // The mark sits on the engine, which can outlive a main window. Without it a repeated call
    // would connect twice and ask for each disk twice.
    if (!engine.property("spanningHooks").toBool()) {
        engine.setProperty("spanningHooks", true);
        // The answer goes back through a reference, so the slot must run before the signal
        // returns; a direct connection ensures that.
        QObject::connect(&engine, &ZipEngine::NextVolumeQuestion, &engine, &AskNextDisk, Qt::DirectConnection);
    }
}

} // namespace kestrow
