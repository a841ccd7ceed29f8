// frmDateTime: building the window, its lists and their state rules.
#include "vnstampo/frmDateTime.h"

#include "vnstampo/DosDateTime.h"
#include "vnstampo/Redating.h"
#include "vnstampo/frmHelp.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Twips.h"
#include "platform/WindowRaise.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vnstampo {

namespace {

// The order fixes what each index of cboDate and lblDate means. fillDateLists and RedateSelected
// rely on the same order, so a change here has to be made there too.
const char *const DateCaptions[6] = {"Year", "Month", "Day", "Hours", "Minutes", "Seconds"};

// Indexed("cboDate", 2) gives "cboDate(2)", so the members of an array keep distinct object names.
QString Indexed(const char *name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

QLabel *GreyHint(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // A hint recedes a little from the window's text, towards its
    // background, and still reads in light and dark desktop colours.
    QPalette grey = label->palette();
    const QColor ink = grey.color(QPalette::Active, QPalette::WindowText);
    const QColor back = grey.color(QPalette::Active, QPalette::Window);
    // Takes 65 parts of the text colour and 35 of the background for each channel: black on white
    // gives (0 * 65 + 255 * 35) / 100 = 89, a dark grey.
    const auto mix = [](int t, int b) { return (t * 65 + b * 35) / 100; };
    grey.setColor(QPalette::WindowText,
                  QColor(mix(ink.red(), back.red()), mix(ink.green(), back.green()), mix(ink.blue(), back.blue())));
    label->setPalette(grey);
    return label;
}

} // namespace

frmDateTime::frmDateTime(const QString &commandLine, QWidget *parent)
    : frmDateTime(commandLine, platform::ListPlaces(), parent)
{
}

// The steps depend on each other: the controls must exist before they are connected, the places
// must be in both lists before a folder is opened, and the date lists are filled before the window
// is sized and placed.
frmDateTime::frmDateTime(const QString &commandLine, const QList<platform::Place> &places, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      commandLine_(commandLine), places_(places), entryFormat_(ListEntryFormatFor(QLocale::system()))
{
    setObjectName(QStringLiteral("frmDateTime"));
    setWindowTitle(ProgramTitle);
    buildControls();
    // Needs CKeys, so it comes after buildControls. As a child of this window it is deleted with
    // it.
    helpWindow = new frmHelp(CKeys, this);
    raiseServer_ = new platform::WindowRaiseServer(this, ProgramTitle, this);

    // F1 anywhere in the window, whichever control has the focus.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &frmDateTime::showHelp);

    connect(drvStart, &platform::DriveList::driveChanged, this, &frmDateTime::driveChanged);
    connect(dirStart, &platform::FolderList::pathChanged, this, &frmDateTime::folderChanged);
    connect(dirStart, &platform::FolderList::openRefused, this, &frmDateTime::folderRefused);
    // A changed selection is one of the two things that decide whether Re-Date can be pressed; the
    // other, the date lists, is connected in fillDateLists.
    connect(filList, &QListWidget::itemSelectionChanged, this, &frmDateTime::updateRedateEnabled);
    connect(cmdAll, &QPushButton::clicked, filList, &QListWidget::selectAll);
    connect(cmdRedate, &QPushButton::clicked, this, &frmDateTime::RedateSelected);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(CKeys, &QCheckBox::toggled, this, &frmDateTime::applyCursorKeys);

    // Open the root of the drive shown in the drive list (the current
    // folder's place); the folder list's change fills the file list.
    dirStart->setPlaces(places_);
    drvStart->setPlaces(places_);
    const platform::Place current = platform::PlaceOf(QDir::currentPath(), places_);
    // Goes through showDriveOf so that driveChanged sees syncingDrive_ and does not open a folder
    // of its own.
    showDriveOf(current.root);
    // The folder's change handling runs once, also when the list shows that
    // folder already (it starts at the program's current folder).
    bool opened = false;
    {
        // Blocks all signals of the folder list, so folderChanged does not run a second time
        // beside the direct call below. A refused folder is also silent here, as folderRefused is
        // not reached.
        const QSignalBlocker quiet(dirStart);
        opened = dirStart->setPath(current.root);
    }
    if (opened)
        folderChanged(dirStart->path());

    lblVer->setText(QStringLiteral("Version ") + QStringLiteral("32.00") + QStringLiteral(" - 1996      Press F1 for Help"));
    fillDateLists();
    // The hidden option box starts unchecked and sends no toggled signal, so the matching state
    // has to be applied by hand once.
    applyCursorKeys(false);

    // At 1440 twips to the inch this is 554 x 337 pixels on a 96 dpi screen.
    platform::FixSizeInTwips(this, 8310, 5055);
    platform::PlaceOnScreen(this, 2, 3);
    QCoreApplication::processEvents();
}

frmDateTime::~frmDateTime() = default;

// Creates the child widgets and their layouts, and sets every control pointer except helpWindow.
// Qt's parent links own the widgets, so nothing is deleted by hand. Signals are connected later by
// the constructor and fillDateLists, so nothing set here reaches the handlers.
void frmDateTime::buildControls()
{
    auto *selectFrame = new QGroupBox(QStringLiteral(" Select Files: "), this);
    drvStart = new platform::DriveList(selectFrame);
    drvStart->setObjectName(QStringLiteral("drvStart"));
    drvStart->setAccessibleName(QStringLiteral("Drive"));
    // The width follows the 12 characters below plus an icon, not the longest entry, so a long
    // place name does not widen the column.
    drvStart->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drvStart->setMinimumContentsLength(12);
    dirStart = new platform::FolderList(selectFrame);
    dirStart->setObjectName(QStringLiteral("dirStart"));
    dirStart->setAccessibleName(QStringLiteral("Folders"));
    dirStart->setProperty("Tag", QStringLiteral("DIR"));
    dirStart->setSpaceOpens(true);  // in both modes; Enter only with the cursor keys
    filList = new QListWidget(selectFrame);
    filList->setObjectName(QStringLiteral("filList"));
    filList->setAccessibleName(QStringLiteral("Files"));
    filList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filList->setUniformItemSizes(true);  // one font, one line each: keeps large folders quick
    QFont listFont(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint steers Qt to another typewriter font.
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setFixedPitch(true);
    listFont.setPointSizeF(8.25);
    filList->setFont(listFont);
    cmdAll = new QPushButton(QStringLiteral("&All"), selectFrame);
    cmdAll->setObjectName(QStringLiteral("cmdAll"));
    cmdAll->setAutoDefault(true);  // a button with the focus takes Enter
    lblWait = new QLabel(QStringLiteral("Reading files, please wait.."), selectFrame);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setStyleSheet(QStringLiteral("QLabel { color: white; background: red; padding: 4px; }"));
    lblWait->hide();

    auto *folders = new QVBoxLayout;
    folders->addWidget(drvStart);
    folders->addWidget(dirStart, 1);
    auto *files = new QGridLayout;
    files->addWidget(filList, 0, 0, 1, 2);
    // Shares the grid cells of the file list, so the notice floats over the list's centre instead
    // of taking room. ListFolderFiles shows and raises it for the time of a reading.
    files->addWidget(lblWait, 0, 0, 1, 2, Qt::AlignCenter);
    files->addWidget(cmdAll, 1, 0);
    files->setColumnStretch(1, 1);
    auto *selectLayout = new QHBoxLayout(selectFrame);
    selectLayout->addLayout(folders, 2);
    selectLayout->addLayout(files, 3);

    auto *dateFrame = new QGroupBox(QStringLiteral(" New Date and Time: "), this);
    auto *dateLayout = new QGridLayout(dateFrame);
    for (int i = 0; i < 6; ++i) {
        lblDate[i] = new QLabel(QLatin1String(DateCaptions[i]), dateFrame);
        lblDate[i]->setObjectName(Indexed("lblDate", i));
        cboDate[i] = new QComboBox(dateFrame);
        cboDate[i]->setObjectName(Indexed("cboDate", i));
        cboDate[i]->setEditable(false);
        lblDate[i]->setBuddy(cboDate[i]);
        // Announced by its caption, not by the number it holds.
        cboDate[i]->setAccessibleName(QLatin1String(DateCaptions[i]));
        dateLayout->addWidget(lblDate[i], 0, i);
        dateLayout->addWidget(cboDate[i], 1, i);
    }
    lblTotBytes[1] = GreyHint(QStringLiteral("Use the cursor keys, or select from the lists, to set the new date and time"), dateFrame);
    lblTotBytes[1]->setObjectName(Indexed("lblTotBytes", 1));
    dateLayout->addWidget(lblTotBytes[1], 2, 0, 1, 6);

    // Also the place for messages: RedateSelected replaces this hint when the chosen time is one
    // the clocks skip, and puts it back on the next run with a normal time.
    lblTotBytes[0] = GreyHint(ReDateHint, this);
    lblTotBytes[0]->setObjectName(Indexed("lblTotBytes", 0));
    lblVer = new QLabel(this);
    lblVer->setObjectName(QStringLiteral("lblVer"));
    cmdRedate = new QPushButton(QStringLiteral("&Re-Date"), this);
    cmdRedate->setObjectName(QStringLiteral("cmdRedate"));
    // Stays off until updateRedateEnabled finds a selected file together with a real date.
    cmdRedate->setEnabled(false);
    cmdRedate->setAutoDefault(true);
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(true);
    // Never shown, yet it holds the cursor-key option for the whole program. The help window's box
    // and the "/KEYS" switch both set it, and its toggled signal carries the change to
    // applyCursorKeys.
    CKeys = new QCheckBox(this);
    CKeys->setObjectName(QStringLiteral("CKeys"));
    CKeys->hide();

    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRedate);
    buttons->addWidget(cmdExit);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateFrame, 1);
    dateRow->addLayout(buttons);
    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(lblTotBytes[0], 1);
    bottomRow->addWidget(lblVer);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(selectFrame, 1);
    layout->addLayout(dateRow);
    layout->addLayout(bottomRow);
}

// Fills the six lists and selects today's date at midnight. The list positions are computed from
// the values, so each list has to stay in ascending order without gaps.
void frmDateTime::fillDateLists()
{
    // The year list spans every year the DOS date format can hold.
    for (int year = DosFirstYear; year <= DosLastYear; ++year)
        cboDate[0]->addItem(QString::number(year));
    for (int month = 1; month <= 12; ++month)
        cboDate[1]->addItem(QString::number(month));
    // Always offers 31 days, whatever the month. A choice such as 31 April is therefore possible,
    // and DateIsValid keeps Re-Date disabled for it.
    for (int day = 1; day <= 31; ++day)
        cboDate[2]->addItem(QString::number(day));
    // Pads to two digits with a zero: 7 becomes "07". Reading the text back with toInt still gives
    // 7.
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    for (int hour = 0; hour <= 23; ++hour)
        cboDate[3]->addItem(twoDigits(hour));
    for (int minute = 0; minute <= 59; ++minute)
        cboDate[4]->addItem(twoDigits(minute));
    // DOS times count seconds in steps of two, so the list holds 30 even values from 00 to 58.
    for (int second = 0; second <= 58; second += 2)
        cboDate[5]->addItem(twoDigits(second));

    const QDate today = QDate::currentDate();
    // A clock set outside the DOS range would give an index outside the list; the clamp picks the
    // nearest year the list has.
    const int year = std::clamp(today.year(), DosFirstYear, DosLastYear);
    cboDate[0]->setCurrentIndex(year - DosFirstYear);
    cboDate[1]->setCurrentIndex(today.month() - 1);
    cboDate[2]->setCurrentIndex(today.day() - 1);
    for (int i = 3; i < 6; ++i)
        cboDate[i]->setCurrentIndex(0);
    // Connected after the defaults are chosen, so filling the lists does not call the handler over
    // and over.
    for (QComboBox *list : cboDate)
        connect(list, &QComboBox::currentIndexChanged, this, &frmDateTime::updateRedateEnabled);
}

bool frmDateTime::DateIsValid() const
{
    // The qualifier is needed: inside the class the plain name would find this member, not the
    // free function that checks the three texts.
    return vnstampo::DateIsValid(cboDate[0]->currentText(), cboDate[1]->currentText(), cboDate[2]->currentText());
}

void frmDateTime::updateRedateEnabled()
{
    // Clearing the list during a refill drops the selection, which would disable Re-Date and cost
    // it the focus. RedateSelected calls this again once the flag is down.
    if (refilling_)
        return;
    cmdRedate->setEnabled(!filList->selectedItems().isEmpty() && DateIsValid());
}

// Switches between two ways of working. Off: Re-Date is the default button and a click opens a
// folder. On: Enter opens a folder instead, so Re-Date gives up its default role and the two do
// not compete for the key.
void frmDateTime::applyCursorKeys(bool on)
{
    cmdRedate->setDefault(!on);
    dirStart->setClickOpens(!on);
    dirStart->setEnterOpens(on);
}

void frmDateTime::showHelp() { helpWindow->showHelp(); }

bool frmDateTime::event(QEvent *event)
{
    // The first activation; the first showing counts as one too, since
    // without a window manager a window may never be activated.
    const bool activated = event->type() == QEvent::WindowActivate || event->type() == QEvent::Show;
    // Show and WindowActivate both arrive in a normal start, and activation repeats later. The
    // flag is set before the call is queued, so the command line is handled once.
    if (activated && !commandLineHandled_) {
        commandLineHandled_ = true;
        // After the event has been delivered, so that its messages have a window to sit on.
        QMetaObject::invokeMethod(this, &frmDateTime::HandleCommandLine, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

// Gets the keys that the control with the focus has not used. A plain QWidget does not press its
// default button on Enter or close on Escape as QDialog does, so both are done here.
void frmDateTime::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the number pad carries the keypad modifier, which is masked out. With Shift,
        // Ctrl or Alt held the key goes on to the base class.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        if (cmdRedate->isDefault() && cmdRedate->isEnabled())
            cmdRedate->click();
        // Enter counts as used even when Re-Date is disabled or not the default, so it goes no
        // further.
        event->accept();
        return;
    case Qt::Key_Escape:
        if (event->modifiers() != Qt::NoModifier)
            break;
        // Takes the same path as a mouse click on Exit: the clicked signal leads to close() and so
        // to closeEvent.
        cmdExit->click();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void frmDateTime::closeEvent(QCloseEvent *event)
{
    // Help is a separate, non-modal window that may still be open, so it is closed along with this
    // one.
    helpWindow->close();
    QWidget::closeEvent(event);
}

} // namespace vnstampo
