#pragma once
// The looks a window is checked in: the desktop's palette, a dark palette, a
// font half as large again. A LookScope sets one for the application and
// puts the old palette and font back when it goes.
#include "WindowFit.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

enum class Look { Desktop, Dark, LargeFont };

class LookScope {
public:
    explicit LookScope(Look look) : palette_(QApplication::palette()), font_(QApplication::font())
    {
        if (look == Look::Dark)
            QApplication::setPalette(DarkPalette());
        if (look == Look::LargeFont) {
            QFont large = font_;
            large.setPointSizeF(font_.pointSizeF() * 1.5);
            QApplication::setFont(large);
        }
    }
    ~LookScope()
    {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    LookScope(const LookScope &) = delete;
    LookScope &operator=(const LookScope &) = delete;

private:
    QPalette palette_;
    QFont font_;
};

inline void AddLooks()
{
    QTest::addColumn<Look>("look");
    QTest::newRow("desktop palette") << Look::Desktop;
    QTest::newRow("dark palette") << Look::Dark;
    QTest::newRow("large font") << Look::LargeFont;
}

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::Look)

// Passes when the list of faults is empty, and names them when it is not.
#define NONE_OF(faults)                                                                                         \
    do {                                                                                                        \
        const QStringList found_ = (faults);                                                                    \
        QVERIFY2(found_.isEmpty(), qPrintable(found_.join(QStringLiteral("; "))));                              \
    } while (false)
