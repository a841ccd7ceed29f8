// The help pages shipped in the program folder: a page for every topic the
// program opens, each reachable from the contents page.
#include "kestrow/mainwindow/HelpTopics.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "platform/HelpService.h"
#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kestrow;

namespace {
// The build must define KESTROW_PROGRAM_DIR as a string literal, because it is joined to the
// literal after it at compile time.
const QString HelpFolder = QStringLiteral(KESTROW_PROGRAM_DIR "/help/kestrow");

// Every topic number the windows of the program open (main window controls,
// File Selector, Search window, option windows, contents and chooser windows).
QList<int> ProgramTopics()
{
    // Kept by hand: 11 single topics here, 14 from 131 to 144 and 31 from 154 to 184, 56 in all. A
    // topic newly opened by a window must be added, or the test of the contents page does not look
    // for it.
    QList<int> topics = {116, 123, 185, 201, 202, 203, 204, 205, 206, 207, 208};
    for (int topic = 131; topic <= 144; ++topic)
        topics << topic;
    for (int topic = 154; topic <= 184; ++topic)
        topics << topic;
    return topics;
}
} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private slots:
    void every_topic_has_a_page_linked_from_the_contents()
    {
        const QString index = testsupport::ReadTextFile(platform::HelpContentsPath(HelpFolder));
        // Without this check a wrong folder would be reported as a missing page for topic 116, the
        // first in the list.
        QVERIFY2(!index.isEmpty(), qPrintable(HelpFolder));
        for (int topic : ProgramTopics()) {
            const QString page = testsupport::ReadTextFile(platform::HelpTopicPath(HelpFolder, topic));
            QVERIFY2(!page.isEmpty(), qPrintable(QString("topic %1 has no page").arg(topic)));
            QVERIFY2(QRegularExpression("<title>Kestrow Help: [^<]+</title>").match(page).hasMatch(),
                     qPrintable(QString("topic %1 has no title").arg(topic)));
            // The paragraph needs at least 30 characters before its first line break, since "."
            // does not match a newline here.
            QVERIFY2(QRegularExpression("<h1>[^<]+</h1>\\s*<p>.{30,}").match(page).hasMatch(),
                     qPrintable(QString("topic %1 has no description").arg(topic)));
            QVERIFY(page.contains("href=\"index.html\""));
            QVERIFY2(index.contains(QString("href=\"topic-%1.html\"").arg(topic)),
                     qPrintable(QString("topic %1 is not in the contents").arg(topic)));
        }
    }

    void every_control_topic_of_the_windows_has_a_page()
    {
        // Built directly and never shown; the test only reads the topics assigned to their
        // controls.
        frmKestrow main;
        frmAdvanced advanced;
        QSet<int> seen;
        for (QWidget *window : std::initializer_list<QWidget *>{&main, &advanced})
            for (QWidget *control : window->findChildren<QWidget *>())
                if (const int topic = HelpTopicOf(control); topic > 0)
                    seen.insert(topic);
        // A lower bound on distinct topics. If no topics were found, the loop below would have
        // nothing to check and would pass.
        QVERIFY(seen.size() >= 27);
        for (int topic : seen)
            QVERIFY2(QFile::exists(platform::HelpTopicPath(HelpFolder, topic)), qPrintable(QString::number(topic)));
    }

    void contents_links_lead_to_pages()
    {
        const QString index = testsupport::ReadTextFile(platform::HelpContentsPath(HelpFolder));
        const auto links = QRegularExpression("href=\"([^\"]+)\"").globalMatch(index);
        int count = 0;
        // Iterates over a copy, because next() changes the iterator and links is const.
        for (auto it = links; it.hasNext(); ++count) {
            const QString target = it.next().captured(1);
            QVERIFY2(QFile::exists(QDir(HelpFolder).filePath(target)), qPrintable(target));
        }
        // Every href counts, repeated ones included, so a single topic page left out, linked twice
        // or joined by a link to some other file makes the numbers differ.
        QCOMPARE(count, QDir(HelpFolder).entryList({"topic-*.html"}).size());
    }
};

QTEST_MAIN(TestHelpPages)
#include "test_help_pages.moc"
