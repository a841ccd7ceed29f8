// Tallivor's main window at a scale factor of 2 (the test runs with
// QT_SCALE_FACTOR=2), in the desktop's palette, a dark palette and a large
// font: no caption or figure cut off, every caption readable.
#include "LookScope.h"
#include "WindowFit.h"

#include "tallivor/ExtensionTable.h"
#include "tallivor/frmTallivor.h"

#include "platform/Recorders.h"

#include <QRadioButton>
#include <QTemporaryDir>

#include <limits>

using testsupport::ClippedTexts;
using testsupport::Look;
using testsupport::LookScope;
using testsupport::LowContrastTexts;

class TestTallivorFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void main_window_data() { testsupport::AddLooks(); }
    void main_window()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        QTemporaryDir programFolder;
        platform::RecordedServices services;
        tallivor::frmTallivor window(QString(), programFolder.path() + "/");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        NONE_OF(ClippedTexts(&window));
        NONE_OF(LowContrastTexts(&window));
        // The widest figures the tallies can hold, in every class.
        tallivor::ExtensionTable counted;
        counted.tallyFile("huge.img", std::numeric_limits<qint64>::max(), tallivor::ClassesOf(true, true, false, true));
        window.showCountOf(counted);
        for (QRadioButton *option : {window.optAll, window.optReadOnly, window.optSysHidden, window.optArchive}) {
            option->click();
            QCoreApplication::processEvents();
            NONE_OF(ClippedTexts(&window));
        }
        NONE_OF(LowContrastTexts(&window));
    }
};

QTEST_MAIN(TestTallivorFit)
#include "test_tallivor_fit.moc"
