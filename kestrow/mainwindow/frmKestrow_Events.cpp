// frmKestrow: event wiring, check-box interlocks, tab pages, focus passing and
// guidance, keys, minimise and restore.
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/KeyFilters.h"
#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/mainwindow/OptionPages.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Twips.h"
#include "platform/StatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cmath>

namespace kestrow {

namespace {
const QString PressF1 = QStringLiteral("Press F1 for Help");
const QColor DimmedText(0xC0, 0xC0, 0xC0);

bool IsArrowKey(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

// A key that types a character (what a key-press handler sees), not an
// editing or navigation key.
bool IsCharacterKey(const QKeyEvent *key)
{
    // The empty test comes first because at(0) needs at least one character. The letter a passes;
    // Backspace gives a control character and an arrow key gives no text, so both fail, as do keys
    // held with Ctrl or Alt.
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).category() != QChar::Other_Control
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

// The lambdas ask Hooks() when the signal arrives, so a hook may be installed after the window is
// built. A button whose hook is empty does nothing.
void frmKestrow::ConnectEvents()
{
    // Source specification: every change of the text, and a choice from the list.
    connect(SourceSpec, &QComboBox::currentTextChanged, this, [this] {
        // A choice from the list that changes the text arrives here first;
        // the mark tells the choice that follows at once not to run again.
        specJustChanged_ = true;
        // The zero timer runs only when control is back in the event loop, after textActivated of
        // the same choice has been handled. Clearing the mark here directly would have the choice
        // evaluated twice.
        QTimer::singleShot(0, this, [this] { specJustChanged_ = false; });
        ApplySourceSpec();
    });
    // Choosing the entry the box already shows changes no text but is evaluated all the same.
    connect(SourceSpec, &QComboBox::textActivated, this, [this] {
        if (!specJustChanged_)
            ApplySourceSpec();
    });
    // Emptying the box goes through currentTextChanged, so the empty specification is evaluated
    // like a typed one. FocusGained then selects the text and shows the guidance as if the box had
    // just been entered.
    new SpecificationKeyFilter(SourceSpec, SourceSpec->lineEdit(), [this] {
        SourceSpec->setEditText(QString());
        FocusGained(SourceSpec);
    });
    // Typed characters are checked one at a time in eventFilter, which pasted text does not pass
    // through. Mode() is read at each call, so the rule follows a change of mode.
    new PastedTextFilter(ZipFile, [this](const QString &text) { return FilterTargetText(text, Mode() == Mode::Zip); });

    connect(SourceDrive, &platform::DriveList::driveChanged, this, &frmKestrow::SourceDrive_Change);
    connect(ZipDrive, &platform::DriveList::driveChanged, this, &frmKestrow::ZipDrive_Change);
    connect(SourceDir, &platform::FolderList::pathChanged, this, &frmKestrow::SourceDir_Change);
    connect(ZipDir, &platform::FolderList::pathChanged, this, [this] {
        // The drive list follows when the folder lies on another place, and is left alone when it
        // already agrees. It is set before TargetChange so that the target is worked out with
        // drive and folder in step.
        if (ZipDrive->drive() != platform::PlaceOf(ZipDir->path(), ZipDrive->places()).root)
            ZipDrive->setDrive(ZipDir->path());
        TargetChange();
    });
    connect(ZipFile, &QLineEdit::textChanged, this, &frmKestrow::TargetChange);

    // Source file list rules.
    connect(SourceFile, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // In cursor-key mode a click only highlights the file; Enter, Space or a double click then
        // takes it.
        if (!App().UseCursorKeys && item)
            TakeSourceFile(item);
    });
    // The double click is taken from the list's surface: the click before it
    // may have refilled the list, and the list then reports no double click.
    SourceFile->viewport()->installEventFilter(this);

    // toggled also comes when code sets a box, not only on a click, so the interlocks hold for
    // options set by the program and for the boxes that these handlers change themselves.
    connect(FullPath, &QCheckBox::toggled, this, &frmKestrow::FullPathChanged);
    connect(SubStruct, &QCheckBox::toggled, this, &frmKestrow::SubStructChanged);
    connect(SubFiles, &QCheckBox::toggled, this, &frmKestrow::SubFilesChanged);
    connect(Advanced, &QCheckBox::toggled, this, &frmKestrow::AdvancedChanged);
    connect(CreateTF, &QCheckBox::toggled, this, &frmKestrow::CreateTFChanged);
    connect(VirusScan, &QCheckBox::toggled, this, [this](bool checked) {
        // The window must be visible, so ticking the box from code before the window is shown
        // opens no chooser.
        if (checked && isVisible() && App().VirusScanPath.isEmpty() && Hooks().ChooseVirusScanner)
            Hooks().ChooseVirusScanner();
    });
    connect(OptTab, &QTabBar::currentChanged, this, &frmKestrow::ShowPage);

    connect(ZTargLab, &QPushButton::clicked, this, &frmKestrow::TargetBrowse);
    connect(cmdDoZip, &QPushButton::clicked, this, &frmKestrow::PressDoZip);
    connect(cmdExit, &QPushButton::clicked, this, [] {
        if (Hooks().ExitPressed)
            Hooks().ExitPressed();
    });
    connect(cmdList, &QPushButton::clicked, this, [] {
        if (Hooks().ShowFileSelector)
            Hooks().ShowFileSelector();
    });
    connect(ZSourceLab, &QPushButton::clicked, this, [] {
        if (Hooks().ShowSearch)
            Hooks().ShowSearch();
    });
    connect(cmdOptions, &QPushButton::clicked, this, [] {
        if (Hooks().ShowOptions)
            Hooks().ShowOptions();
    });
    connect(cmdSets, &QPushButton::clicked, this, [] {
        if (Hooks().ShowSets)
            Hooks().ShowSets();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpContents(); });
    connect(DragTimer, &QTimer::timeout, this, [] {
        if (Hooks().DragTimerFired)
            Hooks().DragTimerFired();
    });

    // Focus, keys and clicks that the controls do not handle themselves.
    for (QWidget *control : std::initializer_list<QWidget *>{
             SourceSpec, SourceDrive, SourceDir, SourceFile, cmdList, ZipFile, ZipDrive, ZipDir, ZTargLab, FullPath,
             SubStruct, SubFiles, UpdateZip, SpanDiscs, Advanced, RestoreDir, ExtractNewer, MailZip, CreateTF,
             VirusScan, CTFName})
        control->installEventFilter(this);
    // An editable combo box has its own line edit, which can receive events separately.
    // eventFilter treats it as SourceSpec itself.
    SourceSpec->lineEdit()->installEventFilter(this);
    // Frame2 and SetName are watched for mouse presses, which refresh the displays.
    Frame2->installEventFilter(this);
    SetName->installEventFilter(this);
}

// Calls the hook directly because click() does nothing on a disabled button.
void frmKestrow::PressDoZip()
{
    if (Hooks().RunOperation)
        Hooks().RunOperation();
}

// HandleResize uses the two values only when both are above zero, so until this has run the
// window's size is left alone on a state change.
void frmKestrow::RecordNormalSize()
{
    NormalWidth = std::round(platform::WindowWidthTwips(this));
    NormalHeight = std::round(platform::WindowHeightTwips(this));
}

void frmKestrow::TakeSourceFile(const QListWidgetItem *item)
{
    // The name is copied and both members are set before SourceSpec changes: the change is
    // evaluated at once and may refill the list, after which the item must not be used.
    const QString name = item->text();
    takenText_ = name;
    takenName_ = NativeNameOf(item);
    // Setting the text the box already shows emits no signal, so the evaluation has to be called
    // directly in that case.
    if (SourceSpec->currentText() == name)
        ApplySourceSpec();
    else
        SourceSpec->setEditText(name);
}

// FullPath and SubStruct exclude each other, and ticking either one brings SubFiles with it.
// Unticking changes no other box, which also ends the chain: clearing SubStruct runs its handler
// with false, and that returns at once.
void frmKestrow::FullPathChanged(bool checked)
{
    if (!checked)
        return;
    SubStruct->setChecked(false);
    SubFiles->setChecked(true);
    // SubFilesChanged clears this box too, but it runs only if SubFiles really changed. When
    // SubFiles was already ticked, this line does the clearing.
    AdvancedWindow().IndivZip->setChecked(false);
}

void frmKestrow::SubStructChanged(bool checked)
{
    if (!checked)
        return;
    FullPath->setChecked(false);
    SubFiles->setChecked(true);
}

// Unticking SubFiles clears SubStruct but leaves FullPath as it is, so full paths can be stored
// without the contents of sub-folders.
void frmKestrow::SubFilesChanged(bool checked)
{
    if (checked)
        AdvancedWindow().IndivZip->setChecked(false);
    else
        SubStruct->setChecked(false);
}

void frmKestrow::CreateTFChanged(bool checked)
{
    // Only the enabled state changes, so a tick in VirusScan stays while the box is greyed.
    // CTFName must be enabled before it is given the focus below, since a disabled widget cannot
    // take it.
    VirusScan->setEnabled(checked);
    CTFName->setEnabled(checked);
    QPalette palette = ZipDir->palette();
    // The grey only marks the folder list; it can still be used. The normal colour is taken from
    // the application's palette, because ZipDir's own palette holds the grey by then.
    palette.setColor(QPalette::Text, checked ? DimmedText : QApplication::palette(ZipDir).color(QPalette::Text));
    ZipDir->setPalette(palette);
    if (checked)
        CTFName->setFocus();
}

void frmKestrow::AdvancedChanged(bool checked)
{
    ProgramState &app = App();
    frmAdvanced &adv = AdvancedWindow();
    // Switching off resets only these three options; the other boxes of the window keep their
    // state for the next time.
    if (!checked) {
        adv.hide();
        adv.ViewZip->setChecked(false);
        adv.ListToFile->setChecked(false);
        adv.IncPassword->setChecked(false);
    } else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        // Hiding keeps a window's minimised or maximised state, so that is cleared first to have
        // it come up at normal size. If the main window is itself minimised or maximised, nothing
        // is shown here; HandleResize does it at a later change of state.
        adv.setWindowState(adv.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        adv.show();
    }
    // Hidden and system files are listed only while both boxes are ticked, so SysFiles alone has
    // no effect once Advanced is off.
    app.SourceAttributeMask = Advanced->isChecked() && adv.SysFiles->isChecked() ? HiddenSystemMask : PlainFilesMask;
    // The mask may have changed, so the list is read again. The two patterns are joined with a
    // dot: name pattern * and extension pattern doc give *.doc.
    FillFileList(SourceFile, app.SourceNamePattern + u'.' + app.SourceExtPattern, app.SourceAttributeMask);
    if (IsWindowOpen(FileSelectorCaption) && Hooks().SelectorRefreshPanes)
        Hooks().SelectorRefreshPanes();
    TargetChange();
}

void frmKestrow::ShowPage(int tab)
{
    // The Zip page has no panel of its own; it shows when both overlays are hidden.
    UZTabPic->setVisible(tab == UnZipTab);
    AbTabPic->setVisible(tab == AboutTab);
    pages_->placeOverlays();
}

void frmKestrow::ApplyCursorKeyMode()
{
    // Without the default flag keyPressEvent no longer starts the operation on Enter, which leaves
    // the key free to open folders and take files.
    cmdDoZip->setDefault(!App().UseCursorKeys);
    ApplyFolderOpeningRule();
}

void frmKestrow::ApplyFolderOpeningRule()
{
    const bool cursorKeys = App().UseCursorKeys != 0;
    for (platform::FolderList *folders : {SourceDir, ZipDir}) {
        // The two settings are opposites, so in either mode just one of click and Enter opens a
        // folder.
        folders->setClickOpens(!cursorKeys);
        folders->setEnterOpens(cursorKeys);
    }
}

void frmKestrow::showEvent(QShowEvent *event)
{
    // Start-up loads the option set, and with it the cursor-key option, just
    // before it shows the window.
    ApplyFolderOpeningRule();
    QWidget::showEvent(event);
    DrawLights();
    // The native window exists by now, which it need not in the constructor. The window can be
    // shown many times, and screenWatched_ keeps the connection to a single one.
    if (QWindow *window = windowHandle(); window && !screenWatched_) {
        screenWatched_ = true;
        connect(window, &QWindow::screenChanged, this, [this] { DrawLights(); });
    }
}

void frmKestrow::ShowGuidance(const QString &text)
{
    // Guidance that comes during an operation is dropped, not kept for later, so moving the focus
    // does not overwrite what DZStat2 shows.
    if (!App().Busy)
        DZStat2->setStatusText(text);
}

void frmKestrow::FocusGained(QWidget *control)
{
    // The Zip page's boxes lie under the panels and can still be reached by Tab. On the UnZip
    // page, Tab from ZipDir reaches FullPath and is passed to RestoreDir; going back from there,
    // MailZip, if enabled, passes to ZipDir. This works only with the order set in SetTabOrder.
    const int page = CurrentPage();
    // A control of a page that is not showing passes the focus on.
    QWidget *passTo = nullptr;
    if (control == FullPath && page == UnZipTab)
        passTo = RestoreDir;
    else if (control == FullPath && page == AboutTab)
        passTo = cmdDoZip;
    else if (control == MailZip && page != ZipTab)
        passTo = ZipDir;
    else if (control == RestoreDir && page != UnZipTab)
        passTo = cmdDoZip;
    else if ((control == CreateTF || control == VirusScan || control == CTFName) && page == ZipTab)
        passTo = MailZip;
    if (passTo) {
        // The new focus comes back through eventFilter and shows its own guidance, so this call
        // must stop here or it would write over it.
        passTo->setFocus(Qt::OtherFocusReason);
        return;
    }

    if (control == SourceSpec) {
        // Selecting at once would be undone when a mouse click gave the focus, since the press is
        // still to be handled and sets the cursor. The zero timer waits until that is over.
        QTimer::singleShot(0, SourceSpec, [this] { SourceSpec->lineEdit()->selectAll(); });
        ShowGuidance(QStringLiteral("Select a file type or enter a specification"));
    } else if (control == SourceDrive) {
        ShowGuidance(QStringLiteral("Select the drive for the source files"));
    } else if (control == SourceDir) {
        ShowGuidance(QStringLiteral("Select a folder for the source files"));
    } else if (control == SourceFile) {
        ShowGuidance(QStringLiteral("Select one source file, or click Browse"));
    } else if (control == cmdList) {
        ShowGuidance(QStringLiteral("Open the File Selector window"));
    } else if (control == ZipFile) {
        TargetChange();
        QTimer::singleShot(0, ZipFile, [this] { ZipFile->selectAll(); });
        if (App().ShowHintWindows && App().FirstRunHint && Hooks().ShowKeyHint)
            Hooks().ShowKeyHint();
        ShowGuidance(QStringLiteral("Enter a name for the target file"));
    } else if (control == ZipDrive) {
        ShowGuidance(QStringLiteral("Select the target drive for the file(s)"));
    } else if (control == ZipDir) {
        ShowGuidance(QStringLiteral("Select the target folder for the file(s)"));
    } else if (control == ZTargLab) {
        ShowGuidance(QStringLiteral("Select the target file(s)"));
    } else if (control == MailZip) {
        if (page == ZipTab)
            ShowGuidance(PressF1);
    } else if (control == CreateTF || control == VirusScan || control == CTFName) {
        if (control == CTFName)
            QTimer::singleShot(0, CTFName, [this] { CTFName->selectAll(); });
        if (page == UnZipTab)
            ShowGuidance(PressF1);
    } else {
        ShowGuidance(PressF1);
    }
}

void frmKestrow::FocusLost(QWidget *control)
{
    if (control == SourceSpec)
        UpdateDoZipButton();
    // Qt sends the focus-out event before the next control's focus-in, so clearing the line here
    // does not wipe the new control's guidance.
    ShowGuidance(QString());
}

void frmKestrow::SourceFileKey(QKeyEvent *event, bool &handled)
{
    // handled stays false for keys the list should treat itself, such as the arrows. Escape
    // empties the specification in both key modes.
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        SourceSpec->setEditText(QString());
        handled = true;
        return;
    }
    if (App().UseCursorKeys && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        if (QListWidgetItem *item = SourceFile->currentItem())
            TakeSourceFile(item);
        // The key counts as handled even when no file is current, so it does not go on to the
        // list.
        handled = true;
        return;
    }
    if (IsCharacterKey(event)) {
        // The list's own search by letter runs first; the specification is then evaluated again.
        forwardingKey_ = true;
        // sendEvent passes through this window's event filter again. forwardingKey_ makes the
        // filter let the key through to the list instead of calling this method without end.
        QCoreApplication::sendEvent(SourceFile, event);
        forwardingKey_ = false;
        ApplySourceSpec();
        handled = true;
    }
}

// Returning true keeps the event from the control; a break lets it go on as usual. So focus events
// are only noted, while keys and clicks dealt with here go no further.
bool frmKestrow::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *control = qobject_cast<QWidget *>(watched);
    if (watched == SourceSpec->lineEdit())
        control = SourceSpec;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The combo box and its line edit can both report the same focus. The line edit's report
        // counts only when the combo box does not have the focus, so one entry gives one call.
        if (watched != SourceSpec->lineEdit() || !SourceSpec->hasFocus())
            FocusGained(control);
        break;
    case QEvent::FocusOut:
        if (watched != SourceSpec->lineEdit())
            FocusLost(control);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1) {
            ShowHelpTopic(HelpTopicOf(control));
            return true;
        }
        // The arrow key is not consumed: the hint step runs and the list still moves its
        // highlight.
        if ((watched == SourceFile || watched == SourceDir || watched == ZipDir) && IsArrowKey(key->key())
            && !App().UseCursorKeys && App().KeyHintCount <= 3 && Hooks().KeyHintStep)
            Hooks().KeyHintStep();
        if (watched == SourceFile && !forwardingKey_) {
            bool handled = false;
            SourceFileKey(key, handled);
            if (handled)
                return true;
        }
        if (watched == ZipFile) {
            if (key->key() == Qt::Key_Escape) {
                // Outside Zip mode the box names the entries to take, so Escape returns it to all
                // of them. In Zip mode the text stays, and the key is consumed either way.
                if (Mode() != Mode::Zip)
                    ZipFile->setText(QStringLiteral("*.*"));
                return true;
            }
            if (IsCharacterKey(key)) {
                // A refused character comes back null and is swallowed. An accepted one, perhaps
                // changed by the filter, replaces the selection or goes in at the cursor, within
                // the box's length limit. Backspace, Delete and shortcuts are not character keys
                // and reach the box untouched.
                const QChar accepted = FilterTargetCharacter(key->text().at(0), Mode() == Mode::Zip);
                if (!accepted.isNull())
                    ZipFile->insert(QString(accepted));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == SourceFile->viewport()) {
            // With the cursor keys off, the first click of the pair has already taken the file,
            // and the double click empties the specification again.
            if (!App().UseCursorKeys)
                SourceSpec->setEditText(QString());
            else if (QListWidgetItem *item = SourceFile->currentItem())
                TakeSourceFile(item);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == Frame2) {
            // The press is consumed, so it does not also reach mousePressEvent and refresh
            // everything a second time.
            RefreshDisplays(1);
            return true;
        } else if (watched == SetName) {
            RefreshDisplays(1);
            ShowGuidance(QString());
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmKestrow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        // Keys arrive here when the focused control did not use them. With no focused control, the
        // window's own help topic is shown.
        ShowHelpTopic(HelpTopicOf(focusWidget() ? focusWidget() : this));
        return;
    }
    // Enter presses the default button (there is none in cursor-key mode).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A button with the focus is pressed itself.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        if (cmdDoZip->isDefault() && cmdDoZip->isEnabled())
            cmdDoZip->click();
        // Enter ends here even when the action button is disabled or is not the default.
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmKestrow::mousePressEvent(QMouseEvent *event)
{
    RefreshDisplays(1);
    ShowGuidance(QString());
    QWidget::mousePressEvent(event);
}

void frmKestrow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The displays went stale at the end of an operation: refresh once the paint is done.
    if (!App().Busy && App().DisplaysStale && !refreshQueued_) {
        // Refreshing inside a paint event would change widgets while they are being drawn, so it
        // waits for the event loop. The flag keeps several paints from queueing several refreshes.
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            // Tested again because an operation may have started, or another refresh been made,
            // between the paint and the timer.
            if (!App().Busy && App().DisplaysStale)
                RefreshDisplays(1);
        });
    }
}

void frmKestrow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        HandleResize();
}

void frmKestrow::HandleResize()
{
    if (!LoadComplete)
        return;
    ProgramState &app = App();
    if (windowState() & Qt::WindowMinimized) {
        if (Hooks().StopAcceptingDrops)
            Hooks().StopAcceptingDrops();
        // Marked as stopped so that the restore below finds it so and starts DragTimer again if
        // DragAccept is ticked.
        app.DropLoopRunning = false;
        if (Hooks().UnloadDragHint)
            Hooks().UnloadDragHint();
        QCoreApplication::processEvents();
        // The Advanced window is hidden without unticking the Advanced box, and that tick is what
        // brings it back on restore.
        AdvancedWindow().hide();
        CloseOtherWindows();
        QCoreApplication::processEvents();
        return;
    }
    if (NormalWidth > 0 && NormalHeight > 0) {
        // The recorded size includes the frame and is the smallest the window
        // comes back at; a window the user made larger keeps its size.
        const QSize frame = frameGeometry().size() - size();
        // setMinimumSize and resize count without the frame, so it is taken off. At 96 pixels to
        // the inch, 7035 by 6885 twips are 469 by 459 pixels; a frame of 8 by 30 leaves 461 by
        // 429.
        const QSize normal = platform::TwipsToPixels(NormalWidth, NormalHeight, this) - frame;
        setMinimumSize(normal);
        resize(size().expandedTo(normal));
    }
    if (Advanced->isChecked() && !AdvancedWindow().isVisible())
        AdvancedWindow().show();
    if (AdvancedWindow().DragAccept->isChecked() && !app.DropLoopRunning)
        DragTimer->start();
}

void frmKestrow::closeEvent(QCloseEvent *event)
{
    // The hook can refuse by returning false, and the window then stays open. With no hook
    // installed the window closes.
    if (Hooks().MainWindowClosing && !Hooks().MainWindowClosing()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kestrow
