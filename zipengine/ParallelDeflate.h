#pragma once
// Deflates the files of one zip action on several threads ahead of libzip,
// which writes entries one after the other on the caller's thread. A file of
// up to a sixteenth of the action's bytes (1 MB at least, 4 MB at most) is one
// chunk, deflated whole by libdeflate. A larger file is cut into 1 MB chunks;
// each is deflated by zlib with the 32 KB before it as dictionary and ends on
// a byte boundary (a sync flush), so the chunks joined are one valid deflate
// stream (the way pigz works). A chunk that deflate does not make smaller
// becomes stored deflate blocks (5 bytes per 64 KB), and a file whose first
// chunks all do not shrink is stored whole. libzip takes the result as
// already compressed data and only writes it. Chunks are started in the order
// libzip will ask for them, a bounded number ahead, their buffers within a
// fixed budget (MemoryBudget). Files of one chunk may be handed to the
// threads as soon as they are found (AddFile with `early`), while the walk
// goes on; their buffers are charged to the same budget, and take at most a
// part of it (EarlyBytes). A thread takes small chunks several at a time, and
// wakes the writer only when it waits for one.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zipengine {

class ParallelDeflate {
public:
    // Called on the caller's thread while it waits; false stops the wait (cancel).
    using WaitTick = std::function<bool()>;

    // `workers`: threads to use; 0 takes one for each usable core (at most 16).
    ParallelDeflate(int level, WaitTick tick, int workers = 0);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate &) = delete;
    ParallelDeflate &operator=(const ParallelDeflate &) = delete;

    // Registers a file (before Start); returns its number. `early`: a file
    // of one chunk (whatever the job's bytes) is deflated from now on, while
    // the early chunks' buffers stay within EarlyBytes.
    int AddFile(const QByteArray &path, uint64_t size, bool early = false);
    // Files in the order libzip writes them; starts the threads.
    void Start(const QVector<int> &writeOrder);

    // The next piece of a file's deflated data: false on a read error (errno
    // in *error) or when the wait was stopped; an empty piece at the end.
    bool NextPiece(int file, std::vector<unsigned char> &piece, int *error);
    // Once deflating has started and before the file's first piece: waits
    // until its first chunks (all of a file of one chunk) are done and tells
    // whether the file is better stored (none of them shrank); the pieces are
    // then the file's own bytes. False on an error and when the wait was
    // stopped.
    bool StoresBetter(int file);
    // After NextPiece failed: the file could not be opened (the user is told
    // it cannot be read), not a read that failed on the way.
    bool Unopened(int file) const { return files_[size_t(file)].unopened; }
    bool Started() const { return started_; }
    bool Finished(int file) const { return started_ && files_[file].nextChunk == Chunks(files_[file]); }
    uint32_t Crc(int file) const { return files_[file].crc; }
    uint64_t CompressedSize(int file) const { return files_[file].compressed; }
    uint64_t Size(int file) const { return files_[file].size; }
    // The file's bytes in the pieces taken so far (all its chunks are of one length but the last).
    uint64_t Delivered(int file) const
    {
        const File &f = files_[size_t(file)];
        return f.nextChunk == Chunks(f) ? f.size : uint64_t(f.nextChunk) * (Chunks(f) == 1 ? f.size : ChunkBytes);
    }
    // Chunks deflated or being deflated ahead of libzip, at most (chunks of
    // small files count as a sixteenth each).
    size_t AheadLimit() const;
    // The most chunks held at one time so far (being deflated or deflated,
    // not yet taken by libzip), early chunks left out: they have their own
    // bound.
    size_t PeakHeld() const { return peakHeld_; }
    // Bytes the chunks in flight may hold at most (inputs being deflated and
    // outputs not yet taken), early ones or not, whatever the threads and the
    // file sizes; a chunk the writer waits for is started even past it.
    static constexpr uint64_t MemoryBudget = 64 << 20;
    // The part of MemoryBudget the early chunks may take, at most: the rest
    // is left for the chunks handed out from Start on.
    static constexpr uint64_t EarlyBytes = 16 << 20;
    // The length of the chunks of a file cut into several.
    static constexpr uint64_t ChunkBytes = 1 << 20;
    // The most bytes the chunks in flight held at one time so far.
    uint64_t PeakBytes() const { return peakBytes_; }

private:
    // One for each chunk handed out and not yet taken by libzip (for many
    // small files, one for each file found early): no padding.
    struct Chunk {
        int file;
        uint32_t length;  // at most WholeMax
        uint64_t offset;
        QByteArray path;  // of its file: a thread reads it without the file list
        std::vector<unsigned char> output;
        uint64_t charged = 0;  // bytes of the budget it holds (lowered by its thread before done)
        int error = 0;
        uint32_t crc = 0;
        bool last;
        std::atomic<bool> done{false};
        bool stored = false;  // output holds the input: deflate did not make it smaller
        bool blocks = false;  // output is the input in stored deflate blocks
        bool shrank = false;  // deflate made it smaller
        bool early = false;   // handed to the threads when its file was found
        bool unopened = false;  // error: the file could not be opened
    };
    // One for each file of the action, kept to its end: small. Its path is
    // in its early chunk, or in laterPaths_ until Start cuts its chunks.
    struct File {
        uint64_t size;
        uint64_t compressed = 0;
        std::unique_ptr<Chunk> early;  // its one chunk, handed out before Start
        uint32_t firstChunk = 0, nextChunk = 0;
        uint32_t crc = 0;
        bool storedWhole = false;  // decided by StoresBetter; chunks taken after it are read raw
        bool unopened = false;
    };

    // The chunks Start cut the file into: a file up to wholeBytes_ is one.
    uint32_t Chunks(const File &file) const
    {
        return file.size == 0 ? 0 : file.size <= wholeBytes_ ? 1 : uint32_t((file.size + ChunkBytes - 1) / ChunkBytes);
    }
    void StartThreads();
    void Work();
    void Compress(Chunk &chunk, bool raw);
    void Finish(Chunk &chunk);
    void QueueEarlyBatch();
    bool RawPiece(Chunk &chunk, int *error);
    void ScheduleAhead(size_t needed);
    static size_t Units(const Chunk &chunk);
    bool WaitFor(size_t index);

    int level_;
    WaitTick tick_;
    int workers_;
    size_t held_ = 0, peakHeld_ = 0;
    // Grows in blocks, with no slack of a doubled array nor a copy; not
    // read by the threads before Start.
    std::deque<File> files_;
    std::deque<std::pair<int, QByteArray>> laterPaths_;  // of the files not handed out early, by number (no doubled array)
    std::vector<std::unique_ptr<Chunk>> chunks_;  // in write order (main thread only)
    bool started_ = false;
    uint64_t wholeBytes_ = 0;                     // the largest file deflated whole, set by Start
    size_t scheduled_ = 0;                        // chunks handed to the threads
    // Bytes held by the chunks handed out (early ones too), not yet given to
    // libzip: added to by the writer under the lock, lowered by a thread
    // when its chunk is deflated (before it is marked done, without the lock).
    std::atomic<uint64_t> pendingBytes_{0};
    uint64_t aheadBytes_ = 0;                     // at most that many
    uint64_t peakBytes_ = 0;
    size_t consumed_ = 0;                         // chunks given to libzip
    size_t aheadUnits_ = 0;                       // Units of the chunks handed out, not yet given to libzip
    std::atomic<uint64_t> earlyBytes_{0};         // the part of pendingBytes_ charged to early chunks
    std::vector<Chunk *> earlyBatch_;             // early chunks not yet queued (writer's thread only)
    std::atomic<const Chunk *> awaited_{nullptr}; // the chunk the writer waits for
    std::vector<size_t> fileOrder_;
    std::deque<Chunk *> queue_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace zipengine
