// Every window of Kestrow, Tallivor, VNStampo and stintor as a screen reader
// and the keyboard meet it: each control that takes the focus has a name (its
// label's, not its value), each control takes the focus, no caption shows a
// literal "&".
#include "AccessibleControls.h"
#include "MainWindowFixture.h"

#include "kestrow/contents/frmExpand.h"
#include "kestrow/contents/frmListFile.h"
#include "kestrow/contents/frmTechList.h"
#include "kestrow/operations/frmGetPword.h"
#include "kestrow/operations/frmHelpFix.h"
#include "kestrow/operations/frmWarning.h"
#include "kestrow/optionwindows/frmOptions.h"
#include "kestrow/selection/frmSearch.h"
#include "kestrow/selection/frmZipList.h"
#include "kestrow/sets/frmNewSet.h"
#include "kestrow/sets/frmSetWizard.h"
#include "kestrow/sets/frmSets.h"
#include "kestrow/spanning/frmSpanSelect.h"
#include "kestrow/startup/frmHelpUsing.h"
#include "platform/HelpService.h"
#include "stintor/frmStintor.h"
#include "tallivor/frmByteList.h"
#include "tallivor/frmHelp.h"
#include "tallivor/frmTallivor.h"
#include "vnstampo/frmDateTime.h"
#include "vnstampo/frmHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QTextBrowser>

#include <functional>

using namespace kestrow;

namespace {

// The faults of one window, each line led by the window's name.
QStringList FaultsOf(QWidget &window)
{
    // The window is shown and its pending events handled before the checks, so they meet the
    // controls as laid out on screen. It stays open afterwards; closing or deleting it is the
    // caller's part.
    window.show();
    QCoreApplication::processEvents();
    QStringList faults;
    // A window without an object name is reported under its class name, so a fault line can still
    // be traced to its window.
    const QString name = window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                                       : window.objectName();
    for (const QString &control : testsupport::UnnamedControls(&window))
        faults << name + ": no name: " + control;
    for (const QString &control : testsupport::UnreachableControls(&window))
        faults << name + ": takes no focus: " + control;
    for (const QString &caption : testsupport::LiteralAmpersands(&window))
        faults << name + ": literal &: " + caption;
    return faults;
}

// A macro rather than a function because QVERIFY2 returns from the function it stands in: here
// that is the test slot itself. The argument is evaluated once, each fault is logged as a warning
// of its own, and the failure message repeats the whole list.
#define NO_FAULTS(list)                                                                                               \
    do {                                                                                                              \
        const QStringList faults_ = (list);                                                                           \
        for (const QString &fault_ : faults_)                                                                         \
            qWarning("%s", qPrintable(fault_));                                                                       \
        QVERIFY2(faults_.isEmpty(), qPrintable("\n" + faults_.join('\n')));                                           \
    } while (false)

} // namespace

// One slot for each program. A slot gathers the faults of its windows in one list and judges it at
// the end, so a single run reports all of them instead of stopping at the first faulty window.
class TestAccessibleWindows : public QObject {
    Q_OBJECT
private slots:
    void kestrow_windows()
    {
        // The fixture opens the main window first, because the dialogs below are built with
        // MainWindow() as their parent.
        MainWindowFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.open();
        QStringList faults = FaultsOf(w);
        // The Zip and UnZip pages show different captions on the same controls.
        w.SourceSpec->setEditText("a.zip");
        QCoreApplication::processEvents();
        faults += FaultsOf(w);
        faults += FaultsOf(AdvancedWindow());

        // Factories instead of ready-made windows, so each dialog is built, checked and deleted
        // before the next one exists.
        std::function<QWidget *()> makers[] = {
            [] { return new frmOptions(&MainWindow()); },
            [] { return new frmSearch(&MainWindow()); },
            [] { return new frmSets(&MainWindow()); },
            [] { return new frmSetWizard(&MainWindow()); },
            [] { return new frmNewSet(&MainWindow()); },
            [] { return new frmExpand(&MainWindow()); },
            [] { return new frmTechList(&MainWindow()); },
            [] { return new frmListFile(&MainWindow()); },
            [] { return new frmGetPword(&MainWindow()); },
            [] { return new frmHelpFix(&MainWindow()); },
            [] { return new frmWarning(&MainWindow()); },
            [] { return new frmSpanSelect(&MainWindow()); },
            [] { return new frmHelpUsing(&MainWindow()); },
        };
        for (const auto &make : makers) {
            QWidget *window = make();
            // With a parent, a plain widget would be drawn inside the main window; this flag makes
            // it a window of its own. It is set before FaultsOf() shows the window, since changing
            // window flags hides a widget.
            window->setWindowFlag(Qt::Window);
            faults += FaultsOf(*window);
            delete window;
        }
        frmZipList &selector = FileSelector();
        faults += FaultsOf(selector);
        // The selector is obtained by reference but ended here, so the reference must not be used
        // after this line.
        delete &selector;

        // The help window.
        platform::WindowHelpService help;
        // The service does not return its window, so the loop below looks for it by object name
        // among the top-level widgets.
        help.showContents(KESTROW_SOURCE_DIR "/kestrow/help");
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "HelpWindow") {
                faults += FaultsOf(*top);
                top->close();
            }
        NO_FAULTS(faults);
    }

    void tallivor_windows()
    {
        // Locals are destroyed in reverse order, so the folder and the recorded services outlive
        // the windows declared after them.
        QTemporaryDir folder;
        platform::RecordedServices services;
        tallivor::frmTallivor window(QString(), folder.path() + "/");
        QStringList faults = FaultsOf(window);
        // The help window takes a pointer to a check box. Declared before the window, the box is
        // still alive when the window is destroyed.
        QCheckBox cursorKeys;
        tallivor::frmHelp help(&cursorKeys);
        faults += FaultsOf(help);
        tallivor::frmByteList bytes;
        faults += FaultsOf(bytes);
        NO_FAULTS(faults);
    }

    void vnstampo_windows()
    {
        QTemporaryDir folder;
        platform::RecordedServices services;
        // The folder goes in without a trailing separator here, unlike in the Tallivor test above.
        vnstampo::frmDateTime window(folder.path());
        QStringList faults = FaultsOf(window);
        QCheckBox cursorKeys;
        vnstampo::frmHelp help(&cursorKeys);
        faults += FaultsOf(help);
        NO_FAULTS(faults);
    }

    void stintor_window()
    {
        QTemporaryDir folder;
        platform::RecordedServices services;
        stintor::frmStintor window(folder.path());
        NO_FAULTS(FaultsOf(window));
    }
};

// QTEST_MAIN creates a full QApplication, which widgets need before they can be constructed.
QTEST_MAIN(TestAccessibleWindows)
#include "test_accessible_windows.moc"
