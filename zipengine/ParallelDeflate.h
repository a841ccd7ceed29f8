#pragma once
// Deflates the files of one zip action on several threads ahead of libzip,
// which writes entries one after the other on the caller's thread. Each file
// is cut into 1 MB chunks; each chunk is deflated with the 32 KB before it as
// dictionary and ends on a byte boundary (a sync flush), so the chunks joined
// are one valid deflate stream (the way pigz works). libzip takes the result
// as already compressed data and only writes it. Chunks are started in the
// order libzip will ask for them, a bounded number ahead.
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

    ParallelDeflate(int level, WaitTick tick);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate &) = delete;
    ParallelDeflate &operator=(const ParallelDeflate &) = delete;

    // Registers a file (before Start); returns its number.
    int AddFile(const QByteArray &path, uint64_t size);
    // Files in the order libzip writes them; starts the threads.
    void Start(const QVector<int> &writeOrder);

    // The next piece of a file's deflated data: false on a read error (errno
    // in *error) or when the wait was stopped; an empty piece at the end.
    bool NextPiece(int file, std::vector<unsigned char> &piece, int *error);
    bool Finished(int file) const { return started_ && files_[file].nextChunk == files_[file].chunkCount; }
    uint32_t Crc(int file) const { return files_[file].crc; }
    uint64_t CompressedSize(int file) const { return files_[file].compressed; }
    uint64_t Size(int file) const { return files_[file].size; }
    uint64_t Delivered(int file) const { return files_[file].delivered; }

private:
    struct Chunk {
        int file;
        uint64_t offset, length;
        bool last;
        bool done = false;
        int error = 0;
        uint32_t crc = 0;
        std::vector<unsigned char> output;
    };
    struct File {
        QByteArray path;
        uint64_t size;
        size_t firstChunk = 0, chunkCount = 0, nextChunk = 0;
        uint32_t crc = 0;
        uint64_t compressed = 0, delivered = 0;
    };

    void Work();
    void Compress(Chunk &chunk);
    void ScheduleAhead(size_t needed);

    int level_;
    WaitTick tick_;
    std::vector<File> files_;
    std::vector<std::unique_ptr<Chunk>> chunks_;  // in write order
    bool started_ = false;
    size_t scheduled_ = 0;                        // chunks handed to the threads
    size_t consumed_ = 0;                         // chunks given to libzip
    std::vector<size_t> fileOrder_;
    std::deque<size_t> queue_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace zipengine
