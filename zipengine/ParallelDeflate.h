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
// fixed budget (MemoryBudget).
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

    // Registers a file (before Start); returns its number.
    int AddFile(const QByteArray &path, uint64_t size);
    // Room for that many files, made at once.
    void Reserve(qsizetype files) { files_.reserve(size_t(files)); }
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
    bool Started() const { return started_; }
    bool Finished(int file) const { return started_ && files_[file].nextChunk == files_[file].chunkCount; }
    uint32_t Crc(int file) const { return files_[file].crc; }
    uint64_t CompressedSize(int file) const { return files_[file].compressed; }
    uint64_t Size(int file) const { return files_[file].size; }
    uint64_t Delivered(int file) const { return files_[file].delivered; }
    // Chunks deflated or being deflated ahead of libzip, at most (chunks of
    // small files count as a sixteenth each).
    size_t AheadLimit() const;
    // The most chunk outputs held at one time so far (deflated, not yet
    // taken by libzip).
    size_t PeakHeld() const { return peakHeld_; }
    // Bytes the chunks in flight may hold at most (inputs being deflated and
    // outputs not yet taken), whatever the threads and the file sizes; a
    // chunk the writer waits for is started even past it.
    static constexpr uint64_t MemoryBudget = 64 << 20;
    // The most bytes the chunks in flight held at one time so far.
    uint64_t PeakBytes() const { return peakBytes_; }

private:
    struct Chunk {
        int file;
        uint64_t offset, length;
        bool last;
        bool done = false;
        bool stored = false;  // output holds the input: deflate did not make it smaller
        bool blocks = false;  // output is the input in stored deflate blocks
        bool shrank = false;  // deflate made it smaller
        int error = 0;
        uint32_t crc = 0;
        uint64_t charged = 0;  // bytes of the budget it holds
        std::vector<unsigned char> output;
    };
    struct File {
        QByteArray path;
        uint64_t size;
        size_t firstChunk = 0, chunkCount = 0, nextChunk = 0;
        uint32_t crc = 0;
        uint64_t compressed = 0, delivered = 0;
        bool storedWhole = false;  // decided by StoresBetter; chunks taken after it are read raw
    };

    void Work();
    void Compress(Chunk &chunk, bool raw);
    bool RawPiece(const File &file, Chunk &chunk, int *error);
    void ScheduleAhead(size_t needed);
    static size_t Units(const Chunk &chunk);
    bool WaitFor(const Chunk &chunk);

    int level_;
    WaitTick tick_;
    int workers_;
    size_t held_ = 0, peakHeld_ = 0;
    std::vector<File> files_;
    std::vector<std::unique_ptr<Chunk>> chunks_;  // in write order
    bool started_ = false;
    size_t scheduled_ = 0;                        // chunks handed to the threads
    uint64_t pendingBytes_ = 0;                   // bytes held by chunks handed out, not yet given to libzip
    uint64_t aheadBytes_ = 0;                     // at most that many
    uint64_t peakBytes_ = 0;
    size_t consumed_ = 0;                         // chunks given to libzip
    size_t aheadUnits_ = 0;                       // Units of the chunks handed out, not yet given to libzip
    std::vector<size_t> fileOrder_;
    std::deque<size_t> queue_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace zipengine
