/*
 * Decides whether a finished archive reads back whole, answering with sound, cancelled, a failed
 * entry or a failure of the archive itself. One route runs a single engine pass over the entries.
 * The other, taken when an old archive is given, splits the work: a second thread tests the new
 * entries while the calling thread compares the kept ones, and whatever the comparison leaves open
 * gets a further pass. The two threads signal each other through two atomics and a promise, and
 * each pass has its own engine.
 */
#include "zipengine/ArchiveVerify.h"

#include "zipengine/NativePaths.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace zipengine {

namespace {

// Clean pages of the file leave the cache, so the test reads what the disk
// holds. The file was fsynced, so every page is clean.
void DropCachedPages(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Length 0 means up to the end of the file. The call is only advice, so its result is not
    // looked at.
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

bool OnlyForWantOfPassword(const QStringList &failed, const ArchiveCheck &check)
{
    // With no failed entry listed there is nothing to excuse, so the bad password result stands as
    // a failure.
    if (failed.isEmpty())
        return false;
    const QString wantOfPassword = QStringLiteral(": ") + GetResultText(ResultTable::Unzip, UnzipResult::BadPassword);
    for (const QString &line : failed) {
        if (check.anyMayLackPassword && line.endsWith(wantOfPassword))
            continue;
        bool excused = false;
        // The separator is part of the match: a name "a" does not excuse a line that starts with
        // "ab: ".
        for (const QByteArray &name : check.mayLackPassword)
            if (line.startsWith(ShownName(name) + QStringLiteral(": "))) {
                excused = true;
                break;
            }
        if (!excused)
            return false;
    }
    return true;
}

// The unzip engine's count and test of the archive, of every entry or of
// `only` (when set): `poll` is given the test's percentage, false cancels.
ArchiveCheckResult TestEntries(const QString &path, const ArchiveCheck &check, const QList<QByteArray> *only,
                               const std::function<bool(int)> &poll)
{
    // Every flag starts false, so an early return with only a reason filled in counts as a
    // failure.
    ArchiveCheckResult result;
    UnzipEngine reader;
    if (check.expectedEntries >= 0) {
        reader.Reset();
        reader.SetProperty(UnzipEngine::ZipFile, path);
        reader.SetProperty(UnzipEngine::Action, UnzipEngine::Count);
        const int counted = reader.Property(UnzipEngine::Result).toInt();
        if (counted != UnzipResult::Ok) {
            result.readFailure = GetResultText(ResultTable::Unzip, counted);
            return result;
        }
        // The count property holds 16 bits: larger archives are not compared.
        if (check.expectedEntries <= 32767
            && reader.Property(UnzipEngine::EntryCount).toLongLong() != check.expectedEntries) {
            result.readFailure = QStringLiteral("entries missing");
            return result;
        }
    }
    reader.Reset();
    reader.SetProperty(UnzipEngine::ZipFile, path);
    reader.SetProperty(UnzipEngine::TestOnly, true);
    if (only)
        reader.SetChosenEntries(*only);
    if (!check.password.isEmpty()) {
        reader.SetProperty(UnzipEngine::Decrypt, true);
        reader.SetProperty(UnzipEngine::Password, QString::fromUtf8(check.password));
    }
    // Connected before the action is set, because setting it runs the whole test and the result is
    // read straight after.
    if (poll)
        QObject::connect(&reader, &EngineEvents::Progress, &reader, [&poll, &reader](const QString &, int percent) {
            if (!poll(percent))
                reader.RequestCancel();
        });
    reader.SetProperty(UnzipEngine::Action, UnzipEngine::Extract);
    const int tested = reader.Property(UnzipEngine::Result).toInt();
    if (tested == UnzipResult::Ok) {
        result.sound = true;
        return result;
    }
    if (tested == UnzipResult::Cancelled || tested == UnzipResult::Aborted) {
        result.cancelled = true;
        return result;
    }
    const QStringList failed = reader.FailedEntries();
    // One failure that is not excused makes the whole archive fail.
    if (tested == UnzipResult::BadPassword && OnlyForWantOfPassword(failed, check)) {
        result.sound = true;
        return result;
    }
    if (!failed.isEmpty())
        result.failedEntry = failed.first();
    else
        result.readFailure = GetResultText(ResultTable::Unzip, tested);
    return result;
}

// After an update: the entries written now are tested on a thread of their
// own while the kept ones are compared with the old archive; kept entries
// that do not compare equal are tested after.
ArchiveCheckResult CheckUpdatedArchive(const QString &path, const ArchiveCheck &check)
{
    const KeptSource &kept = *check.keptFrom;
    QList<QByteArray> written(kept.writtenNow.cbegin(), kept.writtenNow.cend());
    std::atomic<int> testPercent{0};
    std::atomic<bool> stop{false};
    // Both branches below fulfil the promise, so the wait further down also ends when there was
    // nothing to test.
    std::promise<ArchiveCheckResult> outcome;
    std::future<ArchiveCheckResult> tested = outcome.get_future();
    std::thread tester;
    if (!written.isEmpty())
        tester = std::thread([&] {
            outcome.set_value(TestEntries(path, check, &written, [&](int percent) {
                testPercent = percent;
                return !stop;
            }));
        });
    else
        outcome.set_value(ArchiveCheckResult{true});
    // The progress is the compared share of the data, then the test's.
    const KeptComparison compared = CompareKeptEntries(path, kept, [&](int percent) {
        // The comparison fills the first half of the progress: 80 percent compared is shown as 40.
        return !check.poll || check.poll(percent / 2);
    });
    int percent = 50;
    bool cancelled = compared.cancelled;
    // The tester learns here that the comparison was cancelled; it stops at its next progress
    // call.
    stop = cancelled;
    // Wakes every 50 ms to poll. A test at 60 percent shows as 50 + 30 = 80, and the maximum keeps
    // the figure from falling. After a cancel the loop still waits for the tester to finish.
    while (tested.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (check.poll && !check.poll(percent = std::max(percent, 50 + testPercent / 2)))
            stop = cancelled = true;
    // The tester uses this function's locals by reference, so it must end before they go.
    if (tester.joinable())
        tester.join();
    ArchiveCheckResult result = tested.get();
    // A cancel outranks any failure found meanwhile, and the fresh result carries no reason.
    if (cancelled || result.cancelled) {
        ArchiveCheckResult stopped;
        stopped.cancelled = true;
        return stopped;
    }
    if (!result.sound)
        return result;
    // Without a usable comparison every entry is tested, the new ones once more.
    if (compared.unread)
        return TestEntries(path, check, nullptr, check.poll);
    if (compared.writtenSeen < kept.writtenNow.size()) {
        result.sound = false;
        result.readFailure = QStringLiteral("entries missing");
        return result;
    }
    // New entries have already passed their test, so only kept ones are left to read.
    QList<QByteArray> rest;
    for (const QByteArray &name : compared.toTest)
        if (!kept.writtenNow.contains(name))
            rest << name;
    if (rest.isEmpty())
        return result;
    return TestEntries(path, check, &rest, check.poll);
}

} // namespace

ArchiveCheckResult CheckWrittenArchive(const QString &path, const ArchiveCheck &check)
{
    // Has to come before anything reads the archive, or the pages would be back in the cache.
    DropCachedPages(path);
    if (check.keptFrom)
        return CheckUpdatedArchive(path, check);
    return TestEntries(path, check, nullptr, check.poll);
}

} // namespace zipengine
