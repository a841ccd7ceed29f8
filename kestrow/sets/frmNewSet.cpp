/*
 * Builds two modeless windows, the instructions shown after a set is created and a hint that
 * closes itself, and keeps at most one tracked instance of each. The Show functions create a
 * window on demand as a child of the main window and reuse it while it exists. Both windows delete
 * themselves on closing, which clears the guarded pointers here, so the next call can tell that a
 * new one is needed. The hint also depends on App().SetsHintShown, which its showEvent sets and
 * ShowSetsHint tests.
 */
#include "kestrow/sets/frmNewSet.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrow {

namespace {

// Makes a wrapping label owned by parent. The caller still has to add it to a layout; a name is
// given only where the label must be found by its object name.
QLabel *Text(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A QPointer turns null when its object is destroyed. A plain pointer would dangle after the user
// closes the window.
QPointer<frmNewSet> newSetWindow;
QPointer<frmSetsInfo> setsHint;

} // namespace

frmNewSet::frmNewSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewSet"));
    setWindowTitle(QStringLiteral("New Option Set"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text(this, QStringLiteral("A new Option Set named")));
    // Left empty here, since the constructor does not know the set's name; ShowNewSetWindow fills
    // it in before showing the window.
    lblSetName = Text(this, QString(), "lblSetName");
    QFont bold = lblSetName->font();
    bold.setBold(true);
    lblSetName->setFont(bold);
    layout->addWidget(lblSetName);
    layout->addWidget(Text(this, QStringLiteral("This contains the same paths, options and files as your default "
                                                "(start-up) set. To customise this set and save it for future use "
                                                "you should now :")));
    const QString steps[] = {
        QStringLiteral("Set the drive and folder for the source files."),
        QStringLiteral("Set the source files specification either by selecting from the file list or entering a "
                       "specification in the usual way. The File Selector window can be used instead to select "
                       "files from any directories."),
        QStringLiteral("Set the target drive and folder. The name suggested for the target file can be changed as "
                       "required. "),
        QStringLiteral("Select any other options required in the Kestrow and Advanced windows. Remember to set "
                       "Advanced Options Active on Start-up if you include any from the Advanced window."),
    };
    // The count has to match the number of entries in steps. The index starts at 0, so the first
    // row is labelled "1 -".
    for (int i = 0; i < 4; ++i) {
        auto *row = new QHBoxLayout;
        auto *number = Text(this, QString::number(i + 1) + QStringLiteral(" -"));
        number->setAlignment(Qt::AlignTop);
        // The number must stay on one line; the stretch of 1 below gives the remaining width to
        // the step's text, which wraps.
        number->setWordWrap(false);
        row->addWidget(number);
        row->addWidget(Text(this, steps[i]), 1);
        layout->addLayout(row);
    }
    layout->addWidget(Text(this, QStringLiteral(
        "The new Option Set will be saved when you exit from Kestrow or when you select a different Option Set in "
        "the Sets window. It can also be saved by opening the Sets window and turning off the Save Settings On Exit "
        "option. This causes the Option Set to be saved immediately, and any future changes made while this set is "
        "current are not saved.")));
    layout->addWidget(Text(this, QStringLiteral(
        "NOTE: If you have used the File Selector window to specify the source files for this set you must also "
        "turn ON the Save Selected Files on Exit option in the Sets window before you exit or change to another "
        "set. Otherwise the selected files list will not be saved for the next time you use this option set.")));
    layout->addWidget(Text(this, QStringLiteral("You can create Option Sets easily using Set Wizard. Available in "
                                                "the main Sets or Options windows.")));
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Return then presses OK from anywhere in the dialog that does not use the key itself.
    cmdOK->setDefault(true);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    // Closing destroys the dialog and its child widgets, so pointers such as lblSetName must not
    // be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A twip is 1/1440 inch, so 7200 by 6600 twips is 5 by about 4.6 inches.
    resize(platform::TwipsToPixels(7200, 6600, this));
    platform::MoveWindowTwips(this, 150, 150);
}

// Qt::Tool makes this a small window of its own that stays above its parent, although it is a
// plain QWidget and no dialog.
frmSetsInfo::frmSetsInfo(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmSetsInfo"));
    setWindowTitle(QStringLiteral("Kestrow Hints ..."));
    auto *layout = new QVBoxLayout(this);
    Label1 = Text(this, QStringLiteral("Kestrow accepts parameters to select an Options Set or single Source File "
                                       "automatically as it loads. You can also Auto-start a zip or unzip "
                                       "operation."), "Label1");
    Label2 = Text(this, QStringLiteral("Parameters can be placed in Kestrow's Properties dialog to create auto-run "
                                       "back-ups. The easiest way to create an option set is with Set Wizard - from "
                                       "the Sets or Options windows. To open the Options window, click the About "
                                       "tab and select Options."), "Label2");
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    DTimer = new QTimer(this);
    DTimer->setObjectName(QStringLiteral("DTimer"));
    // Only the interval is set here; the countdown starts in showEvent, so time between
    // construction and showing does not count.
    DTimer->setInterval(15000);
    DTimer->setSingleShot(true);
    // The timer takes the same path as the user's close button, so the window is deleted in both
    // cases.
    connect(DTimer, &QTimer::timeout, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(platform::TwipsToPixels(5400, 2200, this));
}

void frmSetsInfo::showEvent(QShowEvent *event)
{
    // The flag is set on actual showing, so a window that is built but never shown does not use up
    // the one hint of the run.
    App().SetsHintShown = true;
    // Starting a running timer restarts it, so another show event gives the full 15 seconds again.
    DTimer->start();
    QWidget::showEvent(event);
}

void ShowNewSetWindow(const QString &name)
{
    if (!newSetWindow)
        newSetWindow = new frmNewSet(&MainWindowWidget());
    // This runs for an existing window too: creating a second set while the first message is open
    // replaces the name in it.
    newSetWindow->lblSetName->setText(name + QStringLiteral("  has been created."));
    newSetWindow->show();
}

void ShowSetsHint()
{
    // Tested before anything is created, so later calls build no window. While the hint is open
    // the flag is already set, and the call leaves it and its countdown alone.
    if (App().SetsHintShown)
        return;
    if (!setsHint)
        setsHint = new frmSetsInfo(&MainWindowWidget());
    setsHint->show();
}

void CloseSetsHint()
{
    // Closing does not reset SetsHintShown, so the hint stays away for the rest of the run.
    if (setsHint)
        setsHint->close();
}

// Null when no hint window exists. The caller does not own the window and should not store the
// pointer, since the timer can close and delete it.
frmSetsInfo *OpenSetsHint() { return setsHint; }

} // namespace kestrow
