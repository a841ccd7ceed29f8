#include "zipengine/ParallelDeflate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace zipengine {

namespace {

constexpr uint64_t ChunkSize = 1 << 20;
constexpr uint64_t Window = 32 << 10;

bool ReadAt(int fd, unsigned char *out, uint64_t length, uint64_t offset)
{
    while (length > 0) {
        const ssize_t n = pread(fd, out, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // the file became shorter than it was
            return false;
        }
        out += n;
        length -= uint64_t(n);
        offset += uint64_t(n);
    }
    return true;
}

} // namespace

ParallelDeflate::ParallelDeflate(int level, WaitTick tick) : level_(level), tick_(std::move(tick)) {}

ParallelDeflate::~ParallelDeflate()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

int ParallelDeflate::AddFile(const QByteArray &path, uint64_t size)
{
    files_.push_back({path, size});
    return int(files_.size() - 1);
}

void ParallelDeflate::Start(const QVector<int> &writeOrder)
{
    for (const int f : writeOrder) {
        File &file = files_[size_t(f)];
        file.firstChunk = chunks_.size();
        for (uint64_t offset = 0; offset < file.size; offset += ChunkSize) {
            auto chunk = std::make_unique<Chunk>();
            chunk->file = f;
            chunk->offset = offset;
            chunk->length = std::min(ChunkSize, file.size - offset);
            chunk->last = offset + chunk->length == file.size;
            chunks_.push_back(std::move(chunk));
        }
        file.chunkCount = chunks_.size() - file.firstChunk;
    }
    started_ = true;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min<unsigned>(cores, 16);
    for (unsigned i = 0; i < count; ++i)
        threads_.emplace_back([this] { Work(); });
    ScheduleAhead(0);
}

void ParallelDeflate::ScheduleAhead(size_t needed)
{
    // A bounded number of chunks ahead of libzip keeps the memory in use small.
    const size_t ahead = std::max<size_t>(16, threads_.size() * 4);
    std::lock_guard lock(mutex_);
    while (scheduled_ < chunks_.size() && (scheduled_ < consumed_ + ahead || scheduled_ <= needed))
        queue_.push_back(scheduled_++);
    work_.notify_all();
}

void ParallelDeflate::Work()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            index = queue_.front();
            queue_.pop_front();
        }
        Chunk &chunk = *chunks_[index];
        Compress(chunk);
        {
            std::lock_guard lock(mutex_);
            chunk.done = true;
        }
        done_.notify_all();
    }
}

void ParallelDeflate::Compress(Chunk &chunk)
{
    const File &file = files_[size_t(chunk.file)];
    const int fd = open(file.path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        chunk.error = errno;
        return;
    }
    const uint64_t dictionary = std::min(Window, chunk.offset);
    std::vector<unsigned char> input(size_t(dictionary + chunk.length));
    const bool ok = ReadAt(fd, input.data(), input.size(), chunk.offset - dictionary);
    const int readError = errno;
    close(fd);
    if (!ok) {
        chunk.error = readError;
        return;
    }
    unsigned char *data = input.data() + dictionary;
    chunk.crc = uint32_t(crc32_z(0, data, size_t(chunk.length)));
    z_stream z{};
    if (deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        chunk.error = ENOMEM;
        return;
    }
    if (dictionary > 0)
        deflateSetDictionary(&z, input.data(), uInt(dictionary));
    chunk.output.resize(deflateBound(&z, uLong(chunk.length)) + 1024);
    z.next_in = data;
    z.avail_in = uInt(chunk.length);
    z.next_out = chunk.output.data();
    z.avail_out = uInt(chunk.output.size());
    // Not the last chunk: end on a byte boundary so the next chunk can follow.
    const int result = deflate(&z, chunk.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((chunk.last && result != Z_STREAM_END) || (!chunk.last && result != Z_OK) || z.avail_in != 0 || z.avail_out == 0)
        chunk.error = EIO;
    chunk.output.resize(z.total_out);
    deflateEnd(&z);
}

bool ParallelDeflate::NextPiece(int f, std::vector<unsigned char> &piece, int *error)
{
    File &file = files_[size_t(f)];
    piece.clear();
    if (!started_) {
        *error = EINVAL;
        return false;
    }
    if (file.nextChunk == file.chunkCount)
        return true;
    const size_t index = file.firstChunk + file.nextChunk;
    ScheduleAhead(index);
    Chunk &chunk = *chunks_[index];
    for (;;) {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, std::chrono::milliseconds(20), [&] { return chunk.done; }))
            break;
        lock.unlock();
        if (!tick_()) {
            *error = ECANCELED;
            return false;
        }
    }
    if (chunk.error) {
        *error = chunk.error;
        return false;
    }
    piece.swap(chunk.output);
    file.crc = uint32_t(file.nextChunk == 0 ? chunk.crc : crc32_combine(file.crc, chunk.crc, z_off_t(chunk.length)));
    file.compressed += piece.size();
    file.delivered += chunk.length;
    ++file.nextChunk;
    {
        std::lock_guard lock(mutex_);
        consumed_ = std::max(consumed_, index + 1);
    }
    ScheduleAhead(0);
    return true;
}

} // namespace zipengine
