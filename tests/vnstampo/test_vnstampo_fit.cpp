// VNStampo's main window at a scale factor of 2 (the test runs with
// QT_SCALE_FACTOR=2), in the desktop's palette, a dark palette and a large
// font: no caption cut off, every caption readable.
#include "LookScope.h"
#include "WindowFit.h"

#include "vnstampo/frmDateTime.h"

#include "platform/Recorders.h"

#include <QFile>
#include <QTemporaryDir>

using testsupport::ClippedTexts;
using testsupport::Look;
using testsupport::LookScope;
using testsupport::LowContrastTexts;

class TestVnstampoFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void main_window_data() { testsupport::AddLooks(); }
    void main_window()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        QTemporaryDir folder;
        for (const char *name : {"a report with a long name.txt", "b.dat"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        platform::RecordedServices services;
        vnstampo::frmDateTime window(folder.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        NONE_OF(ClippedTexts(&window));
        NONE_OF(LowContrastTexts(&window));
    }
};

QTEST_MAIN(TestVnstampoFit)
#include "test_vnstampo_fit.moc"
