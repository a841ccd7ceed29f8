// The window checks themselves: they find a cut caption, a caption outside
// its parent and a caption that does not stand out, and pass fitting ones.
#include "WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using testsupport::ClippedTexts;
using testsupport::LowContrastTexts;

// Builds small windows with known faults, or none, shows them and compares the lines the checks
// return. Each window is shown and exposed before it is checked, because the checks cover visible
// controls and layouts settle their sizes on showing. Faulty controls get an object name, since
// the reported line begins with it.
class TestWindowFitChecks : public QObject {
    Q_OBJECT
private slots:
    void laid_out_captions_fit()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel("Total bytes: 4,868,727,994"));
        auto *wrapped = new QLabel("A long explanation that wraps over several lines of the window without end.");
        wrapped->setWordWrap(true);
        layout->addWidget(wrapped);
        layout->addWidget(new QCheckBox("&Include hidden and system files"));
        layout->addWidget(new QPushButton("&Apply"));
        // The fixed width makes the long label wrap, so its height has to be judged over several
        // lines.
        window.setFixedWidth(300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList found = ClippedTexts(&window) + LowContrastTexts(&window);
        QVERIFY2(found.isEmpty(), qPrintable(found.join("; ")));
    }

    void cut_captions_are_named_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("label") << "label";
        QTest::newRow("check box") << "check";
        QTest::newRow("push button") << "button";
        QTest::newRow("wrapped label too low") << "wrapped";
    }
    // The last branch takes the "wrapped" row. Controls are placed by hand, without a layout that
    // would widen them to their text.
    void cut_captions_are_named()
    {
        QFETCH(QString, kind);
        QWidget window;
        window.resize(400, 300);
        QWidget *control = nullptr;
        const QString text = "4,868,727,994 bytes in 1,024 files";
        if (kind == "label") {
            control = new QLabel(text, &window);
            control->setGeometry(10, 10, 60, 30);
        } else if (kind == "check") {
            control = new QCheckBox(text, &window);
            control->setGeometry(10, 10, 80, 30);
        } else if (kind == "button") {
            control = new QPushButton(text, &window);
            control->setGeometry(10, 10, 80, 30);
        } else {
            auto *label = new QLabel(text + " " + text + " " + text, &window);
            label->setWordWrap(true);
            // Three copies of the text cannot fit on one line of 120 pixels, and the label is just
            // one line high, so it is the height that falls short.
            label->setGeometry(10, 10, 120, label->fontMetrics().height());
            control = label;
        }
        control->setObjectName("cut");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList found = ClippedTexts(&window);
        // One control gives one line, even if it is short in more than one way.
        QCOMPARE(found.size(), 1);
        QVERIFY2(found[0].startsWith("cut: needs "), qPrintable(found[0]));
    }

    void caption_outside_its_parent()
    {
        QWidget window;
        window.resize(200, 100);
        auto *label = new QLabel("OK", &window);
        label->setObjectName("beyond");
        // The label spans x 180 to 240 in a window 200 wide. It has ample room for "OK", so its
        // position is the one thing to report. The window has no object name and is reported by
        // its class.
        label->setGeometry(180, 10, 60, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ClippedTexts(&window), QStringList{"beyond: lies outside QWidget"});
    }

    void faint_caption()
    {
        QWidget window;
        QPalette white = window.palette();
        // The label takes these colours from its parent's palette. Grey 200 has a relative
        // luminance of about 0.578, so the ratio is 1.05 / 0.628, or 1.67.
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::WindowText, QColor(200, 200, 200));
        window.setPalette(white);
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel("faint");
        label->setObjectName("faint");
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(LowContrastTexts(&window), QStringList{"faint: #c8c8c8 on #ffffff, contrast 1.67"});
        // The two ends of the scale: 1.05 / 0.05 for black on white, and 1 for equal colours.
        QCOMPARE(testsupport::ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(testsupport::ContrastRatio(Qt::white, Qt::white), 1.0);
    }
};

QTEST_MAIN(TestWindowFitChecks)
#include "test_window_fit_checks.moc"
