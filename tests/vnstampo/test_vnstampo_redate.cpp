// Re-dating single files: the times set, the read-only question, the failure
// reasons and the question whether to go on. No windows.
#include "FixtureFiles.h"
#include "TestFiles.h"

#include "vnstampo/FileTimes.h"
#include "vnstampo/Redating.h"

#include "platform/Recorders.h"
#include "Unprivileged.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vnstampo;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// 5 December 1996 14:30:44 as chosen in the lists.
const DosDateTime Chosen = ComposeDosDateTime(1996, 12, 5, 14, 30, 44);
// The times the fixtures start with: 1 January 2001 00:00:00 UTC.
constexpr std::time_t Before = 978307200;

// A function and not a constant, because the conversion follows the local time zone, and
// initTestCase sets that zone only after the constants of this file have been made. Under the zone
// rule used here the result is 13:30:44 UTC on 5 December 1996.
std::time_t ChosenSeconds()
{
    std::time_t seconds = 0;
    DosDateTimeToEpoch(Chosen, &seconds);
    return seconds;
}

// Builds the complete message, so that comparing with it checks the path, the reason, the line
// breaks and the closing question in one go.
QString FailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot re-date file ") + path + "\r\n" + reason + QStringLiteral("\r\n\r\nContinue with the next file?");
}

QString ReadOnlyQuestion(const QString &path)
{
    return QStringLiteral("The file %1 is read-only.\r\n\r\nRe-date this read-only file?").arg(path);
}

// Owner and group given to the fixture in without_write_right when the tests run as root.
constexpr uid_t Nobody = testsupport::NobodyId;
using testsupport::RunUnprivileged;

} // namespace

// Drives RedateFile and SetAllFileTimes on real files in a temporary folder and reads the
// resulting times back from disk. The zone rule lasts for the whole run, while the recorder of
// messages is made anew for each test; a test queues its answers there first and afterwards
// compares the questions asked. Fixtures start at Before, so an unchanged time proves that a file
// was left alone. Cleanup empties the shared folder between tests.
class TestRedate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A zone with a daylight rule, so that the local moment really is converted.
        zone_ = std::make_unique<testfiles::ZoneRule>(testfiles::CentralEurope);
    }
    void cleanupTestCase() { zone_.reset(); }

    // A new recorder for each test keeps queued answers and recorded messages from reaching the
    // next one.
    void init()
    {
        QVERIFY(dir_.isValid());
        services_ = std::make_unique<platform::RecordedServices>();
    }
    void cleanup()
    {
        services_.reset();
        // Leave the folder writable and empty for the next test.
        for (const QString &name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile::setPermissions(dir_.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(dir_.filePath(name));
        }
    }

    void set_all_file_times_sets_access_and_modification()
    {
        const QString path = fixture("plain.txt");
        QVERIFY(SetAllFileTimes(path, Chosen));
        const testfiles::Times times = testfiles::TimesOf(path);
        // 14:30:44 CET is 13:30:44 UTC.
        QCOMPARE(qint64(times.modification), QDateTime(QDate(1996, 12, 5), QTime(13, 30, 44), Qt::UTC).toSecsSinceEpoch());
        // One chosen moment goes into both times; a change that set just the modification time
        // would fail here.
        QCOMPARE(times.access, times.modification);
    }

    // In July the zone is two hours ahead of UTC, so 12:00 becomes 10:00 UTC. A fixed winter
    // offset of one hour would give 11:00 and fail, which the December case cannot show.
    void summer_moment_uses_daylight_time()
    {
        const QString path = fixture("summer.txt");
        QVERIFY(SetAllFileTimes(path, ComposeDosDateTime(1996, 7, 1, 12, 0, 0)));
        QCOMPARE(qint64(testfiles::TimesOf(path).modification),
                 QDateTime(QDate(1996, 7, 1), QTime(10, 0, 0), Qt::UTC).toSecsSinceEpoch());
    }

    // April has 30 days, so the 31st cannot be converted. The user gets the same reason text as
    // for a file that may not be opened, and the file keeps its times.
    void invalid_moment_is_refused()
    {
        const QString path = fixture("plain.txt");
        bool stop = false;
        QCOMPARE(RedateFile(path, ComposeDosDateTime(1996, 4, 31, 0, 0, 0), stop), RedateOutcome::Failed);
        QCOMPARE(services_->messages.texts(), QStringList{FailureText(path, OpenForRedateDenied)});
        QCOMPARE(testfiles::TimesOf(path).modification, Before);
    }

    void writable_file_is_redated_without_a_question()
    {
        const QString path = fixture("plain.txt");
        bool stop = false;
        QCOMPARE(RedateFile(path, Chosen, stop), RedateOutcome::Redated);
        QVERIFY(!stop);
        QVERIFY(services_->messages.asked.isEmpty());
        QCOMPARE(testfiles::TimesOf(path).modification, ChosenSeconds());
    }

    // No and Cancel share the outcome Declined; what tells them apart is the stop flag, which a
    // caller working through several files needs to end its run.
    void read_only_file_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<RedateOutcome>("outcome");
        QTest::addColumn<bool>("stops");
        QTest::newRow("Yes re-dates it") << MessageAnswer::Yes << RedateOutcome::Redated << false;
        QTest::newRow("No leaves it and goes on") << MessageAnswer::No << RedateOutcome::Declined << false;
        QTest::newRow("Cancel leaves it and stops") << MessageAnswer::Cancel << RedateOutcome::Declined << true;
    }
    void read_only_file()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(RedateOutcome, outcome);
        QFETCH(bool, stops);
        const QString path = fixture("locked in.txt", /*readOnly=*/true);
        // One answer for the one question expected; the count of questions is checked below.
        services_->messages.answers = {answer};
        bool stop = false;
        QCOMPARE(RedateFile(path, Chosen, stop), outcome);
        QCOMPARE(stop, stops);

        QCOMPARE(services_->messages.asked.size(), 1);
        const platform::MessageRequest &question = services_->messages.asked.front();
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(question.buttons, MessageButtons::YesNoCancel);
        QCOMPARE(question.title, QStringLiteral("File Date/Time"));
        QCOMPARE(question.text, ReadOnlyQuestion(path));

        const testfiles::Times times = testfiles::TimesOf(path);
        // Holds for the Yes row too: the file has to be read-only again after its times were
        // changed.
        QVERIFY2(times.readOnly, "the file must end read-only");
        QCOMPARE(times.modification, outcome == RedateOutcome::Redated ? ChosenSeconds() : Before);
        QCOMPARE(times.access, outcome == RedateOutcome::Redated ? ChosenSeconds() : Before);
    }

    // A lock held by another open file is the mark of a file in use by a program.
    void file_in_use_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("stops");
        QTest::newRow("flock, Yes goes on") << "flock" << MessageAnswer::Yes << false;
        QTest::newRow("flock, No stops") << "flock" << MessageAnswer::No << true;
        QTest::newRow("fcntl lock, Yes goes on") << "fcntl" << MessageAnswer::Yes << false;
    }
    void file_in_use()
    {
        QFETCH(QString, lock);
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, stops);
        const QString path = fixture("in use.txt");
        // Opened for writing as well, since a write lock through fcntl needs a descriptor with
        // write access.
        const int holder = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(holder >= 0);
        if (lock == "flock") {
            QCOMPARE(flock(holder, LOCK_EX | LOCK_NB), 0);
        } else {
            // The zeroed fields matter: start 0 with length 0 covers the whole file to its end,
            // and an open-file-description lock requires l_pid to be 0.
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            // A lock of the open file description conflicts with other openings even inside this
            // process. An ordinary F_SETLK lock belongs to the process, so the code under test,
            // running in the same process, would not be hindered by it.
            QCOMPARE(fcntl(holder, F_OFD_SETLK, &range), 0);
        }
        services_->messages.answers = {answer};
        bool stop = false;
        const RedateOutcome outcome = RedateFile(path, Chosen, stop);
        // Closed before the checks, because a failing QCOMPARE leaves the function at once and
        // would keep the file open and locked.
        close(holder);
        QCOMPARE(outcome, RedateOutcome::Failed);
        QCOMPARE(stop, stops);
        QCOMPARE(services_->messages.asked.size(), 1);
        QCOMPARE(services_->messages.asked.front().icon, MessageIcon::Question);
        QCOMPARE(services_->messages.asked.front().buttons, MessageButtons::YesNo);
        QCOMPARE(services_->messages.asked.front().title, QStringLiteral("File Date/Time"));
        QCOMPARE(services_->messages.asked.front().text, FailureText(path, OpenForRedateDenied));
        QCOMPARE(testfiles::TimesOf(path).modification, Before);
    }

    // The read-only state comes back also when the change itself fails.
    void read_only_comes_back_after_a_failed_change()
    {
        const QString path = fixture("read only in use.txt", /*readOnly=*/true);
        // Read access is enough for flock, and an ordinary user could not open this read-only file
        // for writing.
        const int holder = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(flock(holder, LOCK_EX | LOCK_NB), 0);
        // The first Yes agrees to re-date the read-only file, the second to go on after the
        // failure. The order matches the two texts compared below.
        services_->messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
        bool stop = false;
        const RedateOutcome outcome = RedateFile(path, Chosen, stop);
        close(holder);
        QCOMPARE(outcome, RedateOutcome::Failed);
        QCOMPARE(services_->messages.texts(),
                 (QStringList{ReadOnlyQuestion(path), FailureText(path, OpenForRedateDenied)}));
        const testfiles::Times times = testfiles::TimesOf(path);
        QVERIFY(times.readOnly);
        QCOMPARE(times.modification, Before);
    }

    // The path is never created. The reason shown is then the system's own text and not the denied
    // text, and No to the closing question sets stop.
    void vanished_file_gives_the_systems_text()
    {
        const QString path = dir_.filePath("gone.txt");
        services_->messages.answers = {MessageAnswer::No};
        bool stop = false;
        QCOMPARE(RedateFile(path, Chosen, stop), RedateOutcome::Failed);
        QVERIFY(stop);
        QCOMPARE(services_->messages.texts(), QStringList{FailureText(path, QStringLiteral("No such file or directory"))});
    }

    // A file the user has no right to write: really so, also when the tests run as root.
    void without_write_right_data()
    {
        QTest::addColumn<bool>("othersFile");
        QTest::newRow("another user's file") << true;
        QTest::newRow("own file without write right") << false;
    }
    // Two refusals are covered. For another user's file RedateFile is called and its message
    // compared; for the user's own file without write right SetAllFileTimes is called directly,
    // since RedateFile would ask the read-only question first, and a Yes there leads to a re-dated
    // file, as read_only_file shows.
    void without_write_right()
    {
        QFETCH(bool, othersFile);
        // Fixtures belong to whoever runs the tests, so the file is another user's only if that is
        // root.
        if (othersFile && geteuid() != 0)
            QSKIP("making a file of another user needs root");
        const QString path = fixture(othersFile ? "root's.txt" : "mine.txt");
        // The unprivileged user must reach the file.
        QVERIFY(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                       | QFile::ExeGroup));
        if (othersFile) {
            // root's, mode 0644: its owner may write, the unprivileged user may not.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            // As root the file must be handed over, or it would not be the unprivileged user's
            // own. Without root it already belongs to the user running the test.
            if (geteuid() == 0)
                QCOMPARE(chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
        }

        // What happens inside the function comes back as bytes. With root rights it may run in
        // another process, whose recorder and variables this one cannot see.
        QByteArray result;
        QString why;
        const bool ran = RunUnprivileged(
            [&]() -> QByteArray {
                // Linux lets an owner set explicit times even without write right, so this refusal
                // has to come from SetAllFileTimes itself.
                if (!othersFile)
                    return SetAllFileTimes(path, Chosen) ? "set" : "refused";
                services_->messages.answers = {MessageAnswer::Yes};
                bool stop = false;
                const RedateOutcome outcome = RedateFile(path, Chosen, stop);
                return (outcome == RedateOutcome::Failed ? "failed\n" : "other\n")
                     + services_->messages.texts().join(u'|').toUtf8();
            },
            &result, &why);
        if (!ran)
            QSKIP(qPrintable(why));
        if (othersFile)
            QCOMPARE(QString::fromUtf8(result), "failed\n" + FailureText(path, OpenForRedateDenied));
        else
            QCOMPARE(result, QByteArray("refused"));
        // Read back outside the unprivileged run, directly from the file, so the check does not
        // depend on what that run reported.
        QCOMPARE(testfiles::TimesOf(path).modification, Before);
        QCOMPARE(testfiles::TimesOf(path).access, Before);
    }

private:
    // Writes the file, then sets both times to Before, and takes the write right away last, since
    // writing needs it. Returns the full path. A fixture that cannot be made ends the program
    // through qFatal, as QVERIFY cannot be used in a function that returns a value.
    QString fixture(const QString &name, bool readOnly = false)
    {
        const QString path = dir_.filePath(name);
        if (!testsupport::WriteFile(path, "data\n") || !testfiles::SetTimes(path, Before))
            qFatal("cannot make the fixture %s", qPrintable(path));
        if (readOnly)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        return path;
    }

    // One folder for the whole class; cleanup removes the files, so names such as plain.txt can be
    // used again.
    QTemporaryDir dir_;
    std::unique_ptr<platform::RecordedServices> services_;
    std::unique_ptr<testfiles::ZoneRule> zone_;
};

QTEST_GUILESS_MAIN(TestRedate)
#include "test_vnstampo_redate.moc"
