/*
 * Turns the stages of an operation into changes of the main and Advanced windows' controls. A
 * plain setter leaves painting to the status bar, the "Now" forms repaint before they return, and
 * the "WhenDue" forms leave it to the bar whether to paint, for calls that come often.
 * ShowOperationBusy and ShowOperationIdle frame a run, and ShowOperationEnded adds the clean-up
 * that follows it.
 */
#include "kestrow/mainwindow/OperationDisplay.h"

#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrow {

namespace {

const QString ExitCaption = QStringLiteral("E&xit");
const QString CancelCaption = QStringLiteral("&Cancel");
const QColor LightGrey(0xC0, 0xC0, 0xC0);

} // namespace

void ShowStatusIfLoaded(const QString &text)
{
    // MainWindow() would create the window if it did not exist yet, so the check has to come
    // first.
    if (MainWindowLoaded())
        MainWindow().DZStat2->setStatusText(text);
}

void ShowStatus(const QString &text) { MainWindow().DZStat2->setStatusText(text); }

void ShowStatusNow(const QString &text)
{
    MainWindow().DZStat2->setStatusText(text);
    MainWindow().DZStat2->repaintNow();
}

void ClearStatusNow()
{
    // Percent and text are both set before the one repaint, so no half-cleared bar is painted.
    platform::StatusBar *bar = MainWindow().DZStat2;
    bar->setPercent(0);
    bar->setStatusText(QString());
    bar->repaintNow();
}

void ShowItemStatus(const QString &text) { MainWindow().DZStat1->setStatusText(text); }

void ShowItemStatusNow(const QString &text)
{
    MainWindow().DZStat1->setStatusText(text);
    MainWindow().DZStat1->repaintNow();
}

void ShowStatusWhenDue(const QString &text)
{
    platform::StatusBar *bar = MainWindow().DZStat2;
    bar->setStatusText(text);
    bar->PaintWhenDue();
}

void ShowProgressWhenDue(const QString &text, int percent)
{
    platform::StatusBar *bar = MainWindow().DZStat2;
    bar->setPercent(percent);
    bar->setStatusText(text);
    bar->PaintWhenDue();
}

void ShowItemProgressWhenDue(const QString &text, int percent)
{
    platform::StatusBar *bar = MainWindow().DZStat1;
    bar->setPercent(percent);
    bar->setStatusText(text);
    bar->PaintWhenDue();
}

void ClearStatusBarsNow()
{
    frmKestrow &w = MainWindow();
    for (platform::StatusBar *bar : {w.DZStat1, w.DZStat2}) {
        bar->setPercent(0);
        bar->setStatusText(QString());
        bar->repaintNow();
    }
}

void ShowLights(int picture)
{
    frmKestrow &w = MainWindow();
    // `picture` indexes picHold unchecked, so it must be one of the pictures held there.
    w.picLights->setPixmap(w.picHold[picture]->pixmap());
}

void FocusSourceSpec() { MainWindow().SourceSpec->setFocus(); }

void ShowOperationBusy()
{
    frmKestrow &w = MainWindow();
    w.cmdExit->setText(CancelCaption);
    // The focus moves before the action button is disabled; Qt would otherwise pass the focus of a
    // disabled button on to some other control.
    w.SourceSpec->setFocus();
    w.cmdDoZip->setEnabled(false);
}

void ShowOperationIdle()
{
    frmKestrow &w = MainWindow();
    w.cmdDoZip->setEnabled(true);
    // ShowOperationBusy leaves this button enabled; enabling it here brings it back if it was
    // disabled during the run.
    w.cmdExit->setEnabled(true);
    w.cmdExit->setText(ExitCaption);
}

void ShowOperationEnded(bool wasDelete)
{
    frmKestrow &w = MainWindow();
    // This box feeds both `encrypt` and `decrypt` of the next request, so it must not stay checked
    // from one run to the next.
    AdvancedWindow().IncPassword->setChecked(false);
    if (wasDelete)
        w.cmdDoZip->setText(Mode::UnZip);
    // The palette is copied, changed and set again, which keeps its other colours as they were.
    QPalette palette = w.ZipFile->palette();
    palette.setColor(QPalette::Text, LightGrey);
    w.ZipFile->setPalette(palette);
    w.ZipDrive_Change();
}

void RepaintMainWindow() { MainWindow().update(); }

void CloseMainWindow() { MainWindow().close(); }

void ForgetContentsSelection() { MainWindow().ApplySourceSpec(); }

void TurnEncryptionOff() { AdvancedWindow().IncPassword->setChecked(false); }

void TurnSpanningOff() { MainWindow().SpanDiscs->setChecked(false); }

void UncheckMailBox() { MainWindow().MailZip->setChecked(false); }

void ConnectOperationInterlocks()
{
    frmKestrow &w = MainWindow();
    // The mark is a property of the window itself, so a second call connects nothing twice, while
    // a window created anew has no mark and is connected again.
    if (w.property("operationInterlocks").toBool())
        return;
    w.setProperty("operationInterlocks", true);
    // toggled also fires when code changes the box. The rule works one way: checking Update clears
    // the others, and unchecking it does not bring them back.
    QObject::connect(w.UpdateZip, &QCheckBox::toggled, &w, [&w](bool checked) {
        if (!checked)
            return;
        AdvancedWindow().Freshen->setChecked(false);
        w.SpanDiscs->setChecked(false);
    });
    QObject::connect(w.ExtractNewer, &QCheckBox::toggled, &w, [](bool checked) {
        if (checked)
            AdvancedWindow().Freshen->setChecked(false);
    });
}

} // namespace kestrow
