// Tallivor's main window on a 1366 x 768 screen at a scale factor of 1.5 (the
// test runs with QT_SCALE_FACTOR=1.5): its smallest size leaves room for a
// panel and the title bar, and a grown window gives the room to its lists.
#include "tallivor/frmTallivor.h"

#include "platform/Recorders.h"
#include "platform/Twips.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

class TestTallivorScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 1.5); }

    void fits_a_small_screen_and_grows()
    {
        QTemporaryDir programFolder;
        platform::RecordedServices services;
        tallivor::frmTallivor window(QString(), programFolder.path() + "/");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize base = window.size();
        QCOMPARE(window.minimumSize(), base);
        QVERIFY(base.width() >= platform::TwipsToPixelsX(6585, &window));
        QVERIFY(base.height() >= platform::TwipsToPixelsY(5580, &window));
        // In device pixels, beside a 48-pixel panel and a 40-pixel title bar.
        QVERIFY2(base.width() * 1.5 <= 1366 && base.height() * 1.5 <= 768 - 48 - 40,
                 qPrintable(QStringLiteral("%1 x %2").arg(base.width() * 1.5).arg(base.height() * 1.5)));

        const QSize list = window.lstFiles->size();
        const int column = window.lstFiles->gridSize().width();
        window.resize(base + QSize(300, 200));
        QCoreApplication::processEvents();
        QVERIFY(window.lstFiles->width() >= list.width() + 250);
        QVERIFY(window.lstFiles->height() >= list.height() + 150);
        QVERIFY(window.lstFiles->gridSize().width() > column);  // the columns grow too
    }
};

QTEST_MAIN(TestTallivorScreen)
#include "test_tallivor_screen.moc"
