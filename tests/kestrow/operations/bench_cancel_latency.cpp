// Figures, not a test: how soon Cancel ends a long zip in the real main
// window, and how long the window thread went without running its events
// while the zip ran. Each round zips a few large files over an old archive
// and presses Cancel (cmdExit) at a later moment of the zip.
//   bench_cancel_latency [rounds] [megabytes per file]
#include "OperationFixture.h"

#include "zipengine/ZipEngine.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>

using namespace kestrow;

namespace {

// The moment the action's job has ended: the driver clears and paints the
// bars at once when the engine returns.
class BarsCleared : public QObject {
public:
    explicit BarsCleared(platform::StatusBar *bar) : bar_(bar) { bar->installEventFilter(this); }
    std::function<qint64()> now;
    qint64 armedAt = -1, clearedAt = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && armedAt >= 0 && clearedAt < 0 && bar_->statusText().isEmpty())
            clearedAt = now();
        return false;
    }

private:
    platform::StatusBar *bar_;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 48;

    OperationFixture f;
    // Half noise, half text: deflate works hard on both.
    QByteArray data(megabytes * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(11);
    gen.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 8);
    for (qsizetype i = data.size() / 2; i < data.size(); ++i)
        data[i] = "the quick brown fox jumps over the lazy dog "[i % 44];
    for (int i = 0; i < 6; ++i)
        f.touch(QString("src/big%1.bin").arg(i), data);
    frmKestrow &w = f.openWithDriver();
    w.SourceSpec->setEditText("*.*");
    w.ZipFile->setText("long");

    std::printf("round  press(ms)  job ended(ms)  answer(ms)  longest window-thread gap(ms)  result\n");
    QList<qint64> answers, jobEnds;
    BarsCleared cleared(w.DZStat1);
    qint64 worstGap = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!OperationFixture::pythonWrite(f.target("Long.zip"), {"before.txt=kept"}))
            return 1;
        const qint64 pressAt = 150 + 100 * round;
        QElapsedTimer clock, sinceTick;
        cleared.now = [&clock] { return clock.elapsed(); };
        cleared.armedAt = cleared.clearedAt = -1;
        qint64 pressed = -1, gap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, &w, [&] {
            if (sinceTick.isValid())
                gap = std::max(gap, sinceTick.elapsed());
            sinceTick.start();
            if (pressed < 0 && clock.elapsed() >= pressAt && App().Busy) {
                pressed = clock.elapsed();
                cleared.armedAt = pressed;
                QTest::mouseClick(w.cmdExit, Qt::LeftButton);
            }
        });
        clock.start();
        ticker.start();
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        const qint64 ended = clock.elapsed();
        ticker.stop();
        const QString result = f.status2();
        if (pressed < 0) {
            std::printf("%5d  %9s  %13s  %10s  %29lld  %s (ended at %lld ms)\n", round, "-", "-", "-", qlonglong(gap),
                        qPrintable(result), qlonglong(ended));
            continue;
        }
        answers << ended - pressed;
        jobEnds << cleared.clearedAt - pressed;
        worstGap = std::max(worstGap, gap);
        std::printf("%5d  %9lld  %13lld  %10lld  %29lld  %s\n", round, qlonglong(pressed),
                    qlonglong(cleared.clearedAt - pressed), qlonglong(ended - pressed), qlonglong(gap),
                    qPrintable(result));
        f.services.messages.asked.clear();
    }
    if (!answers.isEmpty()) {
        std::sort(answers.begin(), answers.end());
        std::sort(jobEnds.begin(), jobEnds.end());
        std::printf("job ended after Cancel: median %lld ms, worst %lld ms\n", qlonglong(jobEnds[jobEnds.size() / 2]),
                    qlonglong(jobEnds.last()));
        std::printf("operation over (result shown, window idle): median %lld ms, worst %lld ms\n",
                    qlonglong(answers[answers.size() / 2]), qlonglong(answers.last()));
        std::printf("longest gap of the window thread while the zip ran: %lld ms\n", qlonglong(worstGap));
    }
    return 0;
}
