/*
 * Creates, shows and removes the three hint windows, with at most one of each tracked at a time.
 * Show builds a window if none is open, and the HintWindow base lays out its icon and texts.
 * Closing a window deletes it, which empties its pointer, so the next Show builds a fresh one. The
 * two step functions keep their counts in the program state and open a hint when the count reaches
 * its mark.
 */
#include "kestrow/selection/HintWindows.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrow {

namespace {
// QPointer turns null when its window is deleted, whether by Unload, the close button or the main
// window's end.
QPointer<frmKeyHint> keyHint;
QPointer<frmDragHint> dragHint;
QPointer<frmListHint> listHint;

template <typename W>
void Unload(QPointer<W> &window)
{
    // With WA_DeleteOnClose, close() merely schedules the deletion. Deleting at once makes the
    // pointer null before this returns, so a Show straight after builds a new window.
    if (window) {
        window->close();
        delete window.data();
    }
}

template <typename W>
W *Show(QPointer<W> &window, double leftTwips, double topTwips)
{
    // Only a new window is positioned; one already open stays where the user moved it and is just
    // raised.
    const bool loaded = !window;
    if (loaded)
        window = new W;
    window->show();
    if (loaded)
        platform::MoveWindowTwips(window, leftTwips, topTwips);
    window->raise();
    return window;
}
} // namespace

// The label for each text is named by its position, Label1 for the first, and is added to Texts in
// the same order. CustomizeWindowHint drops the default title bar buttons, leaving the title and
// the close button asked for here.
HintWindow::HintWindow(const QString &name, const QStringList &texts, double widthTwips, double heightTwips)
    // Owned by the main window: they go with it.
    : QWidget(&MainWindowWidget(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kestrow Hints ..."));
    setAutoFillBackground(true);
    // The labels inherit this palette, so their text is dark grey on the white that
    // autoFillBackground paints.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32)
                        : QApplication::windowIcon().pixmap(32));
    layout->addWidget(icon, 0, Qt::AlignLeft);
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setWordWrap(true);
        layout->addWidget(label);
        Texts << label;
    }
    // A twip is 1/1440 inch, so the key hint's 4545 by 1875 is about 3.16 by 1.30 inches.
    platform::FixSizeInTwips(this, widthTwips, heightTwips);
}

frmKeyHint::frmKeyHint()
    : HintWindow(QStringLiteral("frmKeyHint"),
                 {QStringLiteral("To use the cursor keys in Kestrow folder and file list boxes, open the About tab "
                                 "and click Options. Then set the 'Use Cursor Keys in Listboxes' option."),
                  QStringLiteral("Click the Browse button in the Source Files section to select files for zipping. "
                                 "Click the Browse  button in the Target File section to select an existng zip file "
                                 "when adding files, or to Extract or Delete individual files from the selected zip "
                                 "file."),
                  QStringLiteral("Press F1 to open the context help, or click the Help button.")},
                 4545, 1875)
{
    // Loading the key hint is what marks it as seen.
    App().FirstRunHint = false;
}

frmDragHint::frmDragHint()
    : HintWindow(QStringLiteral("frmDragHint"),
                 {QStringLiteral("Drag one or more files from your file manager, or other suitable filing utility "
                                 "and drop them onto the Source files list to set the Source File Specification. "),
                  QStringLiteral("Dragging more than one file places these in the Selected Files list in the File "
                                 "Selector window and sets the Source to {Selected Files} automatically. "),
                  QStringLiteral("Drag and Drop can be disabled in Advanced Options."),
                  QStringLiteral("Kestrow also adds itself to your file manager's 'Open With' menu for zip files."),
                  QStringLiteral("Right-click on a zip file in your file manager "
                                 "and select Kestrow Pro from the 'Open With' menu that appears.")},
                 4380, 2445)
{
    // The timer is a child of the window, so closing the hint early destroys it as well. It starts
    // in the constructor, so showing a hint that is already open doesn't extend its 15 seconds.
    DTimer = new QTimer(this);
    DTimer->setObjectName(QStringLiteral("DTimer"));
    DTimer->setInterval(15000);
    DTimer->setSingleShot(true);
    connect(DTimer, &QTimer::timeout, this, [this] { close(); });
    DTimer->start();
}

frmListHint::frmListHint()
    : HintWindow(QStringLiteral("frmListHint"),
                 {QStringLiteral("Kestrow maintains a count of the total size of all selected files. This can be "
                                 "turned off in the Options window - open the About tab and click Options."),
                  QStringLiteral("Add Kestrow to the Start Up folder of your Start menu so that it is always just one "
                                 "mouse-click away, always ready for zipping and unzipping files."),
                  QStringLiteral("Use F1 to open the context help, or help menu windows.")},
                 4515, 1680)
{
}

void ShowKeyHint() { Show(keyHint, 105, 375); }
void ShowDragHint() { Show(dragHint, 75, 390); }
void ShowListHint() { Show(listHint, 135, 420); }
void UnloadKeyHint() { Unload(keyHint); }
void UnloadDragHint() { Unload(dragHint); }
void UnloadListHint() { Unload(listHint); }
// These accessors don't create a window. Don't keep the result, as closing the window deletes it.
frmKeyHint *KeyHint() { return keyHint.data(); }
frmDragHint *DragHint() { return dragHint.data(); }
frmListHint *ListHint() { return listHint.data(); }

// Tests the count from before the increment: starting at 0, three calls see 0, 1 and 2, and the
// third opens the hint. The count then runs on, so later presses don't open it again unless
// KeyHintCount is set back. ShowHintWindows is not consulted here.
void KeyHintStep()
{
    ProgramState &app = App();
    const int c = app.KeyHintCount;
    app.KeyHintCount = c + 1;
    if (c == 2)
        ShowKeyHint();
}

// From a countdown of 3 the calls see 3, 2 and 1, and the third opens the hint. The count drops
// even when hints are off, so a hint suppressed at that step is not made up for later; values of 0
// and below open nothing.
void ListHintStep()
{
    ProgramState &app = App();
    const int c = app.ListHintCountdown;
    app.ListHintCountdown = c - 1;
    if (c == 1 && app.ShowHintWindows)
        ShowListHint();
}

} // namespace kestrow
