// Kestrow's windows at a scale factor of 2 (the test runs with
// QT_SCALE_FACTOR=2), in the desktop's palette, a dark palette and a large
// font: no caption cut off, every caption readable, pictures drawn for the
// screen's pixel ratio.
#include "MainWindowFixture.h"
#include "LookScope.h"
#include "WindowFit.h"

#include "kestrow/contents/frmTechList.h"
#include "kestrow/mainwindow/Lights.h"
#include "kestrow/operations/frmHelpFix.h"
#include "kestrow/startup/frmAbout.h"
#include "kestrow/startup/frmHelpUsing.h"

#include <QApplication>
#include <QScreen>

using namespace kestrow;
using testsupport::ClippedTexts;
using testsupport::LowContrastTexts;
using testsupport::Look;
using testsupport::LookScope;

namespace {

void Shown(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// The picture is drawn in device pixels for the window's screen.
void SharpPicture(const QPixmap &picture, const QWidget &on)
{
    QCOMPARE(picture.devicePixelRatio(), on.devicePixelRatioF());
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), (picture.deviceIndependentSize() * on.devicePixelRatioF()).toSize());
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Everything below is about a screen with two device pixels to a
        // logical one.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    void main_window_data() { testsupport::AddLooks(); }
    void main_window()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        MainWindowFixture f;
        f.touch("src/backup.zip");
        frmKestrow &w = f.open();
        for (const QString &source : {QStringLiteral("*.*   (All Files)"), QStringLiteral("backup.zip")}) {
            w.SourceSpec->setEditText(source);
            QTest::qWait(0);
            for (int tab = 0; tab < w.OptTab->count(); ++tab) {
                w.OptTab->setCurrentIndex(tab);
                const QString where = source + " / " + w.OptTab->tabText(tab);
                const QStringList faults = ClippedTexts(&w) + LowContrastTexts(&w);
                QVERIFY2(faults.isEmpty(), qPrintable(where + ": " + faults.join("; ")));
            }
        }
    }

    void advanced_window_data() { testsupport::AddLooks(); }
    void advanced_window()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        MainWindowFixture f;
        f.open();
        frmAdvanced &adv = AdvancedWindow();
        Shown(adv);
        NONE_OF(ClippedTexts(&adv));
        NONE_OF(LowContrastTexts(&adv));
    }

    // The repair help shows every line of its three paragraphs; the listing's
    // column captions each have their own room over their columns.
    void repair_help_and_technical_listing_data() { testsupport::AddLooks(); }
    void repair_help_and_technical_listing()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        MainWindowFixture f;
        frmHelpFix help;
        Shown(help);
        NONE_OF(ClippedTexts(&help));
        auto *listing = new frmTechList;
        Shown(*listing);
        NONE_OF(ClippedTexts(listing));
        for (int i = 5; i < 9; ++i) {
            const QLabel *caption = listing->Label1[i];
            const QLabel *next = listing->Label1[i + 1];
            const int textEnd = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
            QVERIFY2(textEnd <= next->x(), qPrintable(caption->text() + " runs into " + next->text()));
        }
        listing->close();
    }

    void about_window_data() { testsupport::AddLooks(); }
    void about_window()
    {
        QFETCH(Look, look);
        LookScope scope(look);
        MainWindowFixture f;
        frmHelpUsing about;
        Shown(about);
        NONE_OF(ClippedTexts(&about));
        // Dark print on the white page and on the tinted panel alike.
        NONE_OF(LowContrastTexts(&about, 7.0));
        for (int i : {0, 3, 10, 12})
            QVERIFY(testsupport::ContrastRatio(about.Label1[i]->palette().color(QPalette::WindowText),
                                               about.Label1[i]->parentWidget()->palette().color(QPalette::Window))
                    >= 7.0);
    }

    void lights_follow_the_screen()
    {
        MainWindowFixture f;
        frmKestrow &w = f.open();
        for (int i = 0; i < 7; ++i)
            SharpPicture(w.picHold[i]->pixmap(), w);
        SharpPicture(w.picLights->pixmap(), w);
        bool stored = false;
        for (int i = 0; i < 7; ++i)
            stored = stored || w.picLights->pixmap().cacheKey() == w.picHold[i]->pixmap().cacheKey();
        QVERIFY(stored);
        // The same lamps at a ratio of 1 are half as many device pixels.
        const QPixmap single = LightsPicture(ReadyPicture, 15, 1.0);
        const QPixmap sharp = LightsPicture(ReadyPicture, 15, 2.0);
        QCOMPARE(single.size(), QSize(45, 15));
        QCOMPARE(sharp.size(), QSize(90, 30));
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(45, 15));
        // Drawn, not enlarged: the sharp picture has more than two colours
        // across the lamp's rim, where an enlarged one repeats each pixel.
        const QImage image = sharp.toImage();
        bool pairsDiffer = false;
        for (int x = 0; x + 1 < image.width() && !pairsDiffer; x += 2)
            pairsDiffer = image.pixel(x, 15) != image.pixel(x + 1, 15);
        QVERIFY(pairsDiffer);
    }

    void splash_follows_the_screen()
    {
        frmAbout splash;
        SharpPicture(splash.picLogo->pixmap(), splash);
        QCOMPARE(splash.picLogo->pixmap().deviceIndependentSize(), QSizeF(340, 190));
        MainWindowFixture f;
        frmHelpUsing about;
        SharpPicture(about.picAbout->pixmap(), about);
        QCOMPARE(about.picAbout->pixmap().deviceIndependentSize().width(), 220.0);
    }
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
