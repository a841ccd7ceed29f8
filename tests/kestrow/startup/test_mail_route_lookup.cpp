// The mail route is looked up off the window's thread, once: the box waits
// for the answer without holding up the caller, later boxes take the answer
// as it stands, and no helper means no look-up at all.
#include "kestrow/startup/MailRouteLookup.h"

#include "FixtureFiles.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>

using namespace kestrow;

namespace {
// A route answer that waits until the test lets it go, counting its calls.
struct GatedRoute {
    std::promise<bool> answer;
    std::shared_future<bool> gate = answer.get_future().share();
    std::atomic<int> calls{0};
    std::function<bool()> Route()
    {
        return [this] {
            ++calls;
            return gate.get();
        };
    }
};
} // namespace

class TestMailRouteLookup : public QObject {
    Q_OBJECT
private slots:
    void box_is_enabled_once_the_route_answers_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("route") << true;
        QTest::newRow("no route") << false;
    }
    void box_is_enabled_once_the_route_answers()
    {
        QFETCH(bool, available);
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("sendarc"), "#!/bin/sh\n"));
        GatedRoute gated;
        MailRouteLookup lookup(gated.Route());
        QCheckBox first, second;
        first.setEnabled(false);
        second.setEnabled(false);
        auto *dropped = new QCheckBox;
        dropped->setEnabled(false);
        // The caller goes on while the route is still unanswered.
        lookup.EnableWhenFound(&first, dir.path());
        lookup.EnableWhenFound(dropped, dir.path());
        QVERIFY(!lookup.Known());
        QVERIFY(!first.isEnabled());
        delete dropped;
        gated.answer.set_value(available);
        QTRY_VERIFY(lookup.Known().has_value());
        QCOMPARE(*lookup.Known(), available);
        QCOMPARE(first.isEnabled(), available);
        // Known now: a later box takes the answer at once, unasked.
        lookup.EnableWhenFound(&second, dir.path());
        QCOMPARE(second.isEnabled(), available);
        QCOMPARE(gated.calls.load(), 1);
    }

    void no_helper_means_no_look_up()
    {
        QTemporaryDir dir;
        GatedRoute gated;
        gated.answer.set_value(true);
        MailRouteLookup lookup(gated.Route());
        QCheckBox box;
        box.setEnabled(false);
        lookup.EnableWhenFound(&box, dir.path());
        QTest::qWait(50);
        QVERIFY(!box.isEnabled());
        QVERIFY(!lookup.Known());
        QCOMPARE(gated.calls.load(), 0);
    }
};

QTEST_MAIN(TestMailRouteLookup)
#include "test_mail_route_lookup.moc"
