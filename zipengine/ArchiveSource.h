#pragma once
// The libzip source behind an archive the engines open. It reads the archive
// as it is on disk (skipping an unadjusted self-extractor stub) and writes a
// changed archive into a work file "_z..." in the work folder, flushed to disk
// when libzip commits. The old archive is never touched here: the engine
// replaces it with the work file once the whole action has succeeded.
#include <QString>

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <vector>
#include <zip.h>

namespace zipengine {

class ArchiveSource {
public:
    ArchiveSource(const QString &archivePath, uint64_t offsetShift, const QString &workFolder);
    ~ArchiveSource();
    ArchiveSource(const ArchiveSource &) = delete;
    ArchiveSource &operator=(const ArchiveSource &) = delete;

    // Called at every read of the archive while libzip writes the new one
    // (copying the entries that stay); false cancels.
    void SetReadPoll(std::function<bool()> poll) { poll_ = std::move(poll); }
    // Called before each step of a copy the kernel makes (a few MB); false cancels.
    void SetCopyPoll(std::function<bool()> poll) { copyPoll_ = std::move(poll); }

    // Reads show `directory` from logical offset `at` on, and the archive's
    // end there: a central directory and end record put in place of the
    // archive's own, for opening an archive without its damaged records.
    void SetDirectoryOverlay(uint64_t at, const QByteArray &directory);

    // A new libzip source over this object (the object stays ours).
    zip_source_t *CreateSource(zip_error_t *error);

    // After zip_close: whether libzip wrote a complete work file, or asked
    // for the archive to be removed because no entry is left.
    bool Committed() const { return committed_; }
    bool RemoveRequested() const { return removeRequested_; }
    QString WorkPath() const { return workPath_; }
    int WriteErrno() const { return writeErrno_; }
    // Bytes of the archive the kernel copied into the work file as they were.
    uint64_t KernelCopied() const { return kernelCopied_; }
    bool WorkFileCreateFailed() const { return createFailed_; }

    // Writes an empty archive (only the end record) as the work file.
    bool WriteEmptyArchive();
    // Removes the work file if one is left.
    void DiscardWorkFile();
    // Takes the work file out of our hands (kept for the user's recovery).
    void KeepWorkFile() { workPath_.clear(); }

private:
    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Fail(int zipError, int systemError);
    bool BeginWrite();
    bool BeginWriteKeeping(uint64_t keep);
    bool OpenForCopy();
    enum class Taken { No, Yes, Failed };
    Taken TakeOver(const void *data, size_t length);
    bool ArchiveHolds(uint64_t at, const void *data, size_t length) const;
    bool FlushCopy();
    bool CopyThroughBuffer();
    bool FlushBuffer();
    void StartWriteback(uint64_t at, uint64_t length);
    bool WriteAll(const void *data, size_t length);
    bool CommitWrite();

    QByteArray archivePath_;
    uint64_t shift_;
    QString workFolder_;
    QString workPath_;
    int readFd_ = -1;
    uint64_t length_ = 0;
    uint64_t readPos_ = 0;
    std::vector<unsigned char> readAhead_;  // the archive's bytes from readAheadStart_ (logical)
    uint64_t readAheadStart_ = 0;
    uint64_t lastReadAt_ = 0;      // the last read served from readAhead_
    size_t lastReadLength_ = 0;
    // Archive bytes the new archive takes as they are, not yet copied:
    // copyLength_ bytes from logical copyFrom_ to the new archive's copyTo_.
    uint64_t copyFrom_ = 0, copyTo_ = 0, copyLength_ = 0;
    uint64_t kernelCopied_ = 0;
    std::function<bool()> copyPoll_;
    bool exists_ = false;
    time_t mtime_ = 0;
    mode_t mode_ = 0;
    int writeFd_ = -1;
    int lockFd_ = -1;
    bool overlaid_ = false;
    uint64_t overlayAt_ = 0;
    QByteArray overlay_;  // holds the work file's flock up to the rename
    uint64_t writePos_ = 0;   // logical position in the new archive
    uint64_t writeEnd_ = 0;   // logical size written so far
    std::vector<unsigned char> buffer_;  // pending bytes at bufferStart_
    uint64_t bufferStart_ = 0;
    bool committed_ = false;
    bool removeRequested_ = false;
    bool createFailed_ = false;
    int writeErrno_ = 0;
    zip_error_t error_;
    std::function<bool()> poll_;
};

// Copies or renames `workPath` over `targetPath` so that the target is either
// the old file or the complete new one, flushed with its folder. Returns 0 or
// the errno of the step that failed; the work file is kept when the copy ran
// out of space, otherwise removed.
int ReplaceWithWorkFile(const QString &workPath, const QString &targetPath, bool *workFileKept);

// Flushes a folder's entry list to disk.
bool SyncFolder(const QString &folder);

} // namespace zipengine
