// The Advanced window's place beside the main window: its laid-out size is
// known before it is first shown, and a place over the main window or off
// every screen is corrected.
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/WindowPlacement.h"
#include "kestrow/mainwindow/frmAdvanced.h"

#include <QTest>

using namespace kestrow;

// Compares the Advanced window's size before and after showing it, then feeds
// ClearAdvancedPosition plain rectangles, so the placement results do not depend on the machine's
// screens. The rows cover the given place, the default one, the place right of the main window and
// the one left of it.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void advanced_window_has_its_laid_out_size_before_it_is_shown()
    {
        frmAdvanced &advanced = AdvancedWindow();
        const QSize before = advanced.size();
        // 640 x 480 is Qt's size for a top-level widget nobody has sized, so another value shows
        // the layout has already run.
        QVERIFY(before != QSize(640, 480));
        advanced.show();
        QVERIFY(QTest::qWaitForWindowExposed(&advanced));
        QCOMPARE(advanced.size(), before);
        UnloadKestrowWindows();
    }

    void clear_position_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("advanced");
        QTest::addColumn<QPoint>("expected");
        const QList<QRect> wide{QRect(0, 0, 1280, 1024)};
        // The main window stands at (195, 198), 499 x 429, in every row.
        QTest::newRow("clear: kept") << wide << QRect(731, 198, 467, 352) << QPoint(731, 198);
        // The main window reaches x 694, so 576 overlaps it; the default place is 813 * 9 / 10 =
        // 731 and 672 / 3 = 224.
        QTest::newRow("over the main window: the default place")
            << wide << QRect(576, 181, 467, 352) << QPoint((1280 - 467) * 9 / 10, (1024 - 352) / 3);
        QTest::newRow("off every screen: the default place")
            << wide << QRect(3000, 100, 467, 352) << QPoint((1280 - 467) * 9 / 10, (1024 - 352) / 3);
        QTest::newRow("partly off the screen: the default place")
            << wide << QRect(1000, 100, 467, 352) << QPoint((1280 - 467) * 9 / 10, (1024 - 352) / 3);
        // The default x, 740 * 9 / 10 = 666, still overlaps; 702 + 300 = 1002 fits in 1040.
        QTest::newRow("default place taken: right beside")
            << QList<QRect>{QRect(0, 0, 1040, 1024)} << QRect(300, 300, 300, 200) << QPoint(195 + 499 + 8, 198);
        // The default x is -600 + 756 = 156, which overlaps; on the right 702 + 560 passes 800,
        // while -373 on the left fits.
        QTest::newRow("no room on the right: left beside")
            << QList<QRect>{QRect(-600, 0, 1400, 1024)} << QRect(300, 300, 560, 200) << QPoint(195 - 8 - 560, 198);
        QTest::newRow("second screen: kept")
            << QList<QRect>{QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)} << QRect(900, 50, 467, 352)
            << QPoint(900, 50);
        QTest::newRow("no room beside it on a small screen: kept")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QRect(300, 100, 467, 352) << QPoint(300, 100);
        // The default place (299, 82) overlaps the main window too, but being on the screen
        // matters more here.
        QTest::newRow("small screen, off it: the default place")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QRect(700, 100, 467, 352)
            << QPoint((800 - 467) * 9 / 10, (600 - 352) / 3);
    }
    void clear_position()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, advanced);
        QFETCH(QPoint, expected);
        QCOMPARE(ClearAdvancedPosition(screens, QRect(195, 198, 499, 429), advanced), expected);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
