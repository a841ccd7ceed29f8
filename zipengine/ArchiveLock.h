#pragma once
// The lock that one change of an archive holds from reading the archive to
// renaming the new one into place, so that two changes of one archive at the
// same time (in this program or another one using the engine) run one after
// the other instead of one silently losing the other's entries.
//
// It is an flock on the folder that holds the archive: the archive itself is
// replaced by a new file on every change, so a lock on its file would be left
// behind on the old one, and an archive not yet made has no file to lock.
#include <QString>

#include <functional>

namespace zipengine {

class ArchiveLock {
public:
    // Waits for the lock of `archivePath`, calling `stillWanted` about every
    // 50 ms while another holds it; gives up when it returns false.
    ArchiveLock(const QString &archivePath, const std::function<bool()> &stillWanted);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    bool Held() const { return held_; }
    // Whether another held the lock at first (this one waited for it).
    bool Waited() const { return waited_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool waited_ = false;
};

} // namespace zipengine
