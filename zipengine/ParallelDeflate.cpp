#include "zipengine/ParallelDeflate.h"

#include "zipengine/Cores.h"
#include "zipengine/NativePaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

namespace zipengine {

namespace {

constexpr uint64_t ChunkSize = ParallelDeflate::ChunkBytes;
constexpr uint64_t Window = 32 << 10;
// A file of up to WholeShare-th of the job's bytes (1 MB at least, WholeMax at
// most) is one chunk, deflated whole: with as many chunks as threads at work,
// no thread waits long on the last whole file, and the cut depends on the
// files alone, so the archive is the same on any number of threads.
constexpr uint64_t WholeShare = 16;
constexpr uint64_t WholeMax = 4 << 20;
// A file of several chunks is stored whole when none of its first that many
// chunks shrinks (media, archives, encrypted data).
constexpr size_t DecidingChunks = 4;
// Chunks up to SmallChunk bytes count as 1/SmallPerChunk of a chunk ahead.
constexpr uint64_t SmallChunk = 16 << 10;
constexpr size_t SmallPerChunk = 16;
// The largest stored deflate block.
constexpr uint64_t StoredBlock = 65535;
// The input a chunk's deflate takes between two looks at the stop flag.
constexpr uint64_t DeflateSlice = 128 * 1024;
// A thread takes up to that many small chunks at a time (one lock, one wake
// for all), and no more than its share of those waiting.
constexpr size_t BatchChunks = 16;
// A file of one chunk up to that size is read and deflated in its thread's
// own buffers, kept from one chunk to the next.
constexpr uint64_t ScratchChunk = 64 << 10;
// What a chunk at work may hold: its input with the dictionary before it,
// and its output, at most the input plus deflate's worst-case growth (zlib's
// bound with 1 KB of room, or libdeflate's: well under length / 512 + 2 KB).
// No window for a chunk without dictionary: tiny files are charged about
// what they hold, so that many of them fit in the budget.
uint64_t WorkingBytes(uint64_t length, uint64_t offset)
{
    return 2 * length + std::min(Window, offset) + length / 512 + 2048;
}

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

// One libdeflate compressor for each thread, made at the first whole-file
// chunk of a level and freed when the thread ends.
struct WholeCompressor {
    libdeflate_compressor *compressor = nullptr;
    int level = -1;
    ~WholeCompressor() { libdeflate_free_compressor(compressor); }
    libdeflate_compressor *For(int wanted)
    {
        if (level != wanted) {
            libdeflate_free_compressor(compressor);
            compressor = libdeflate_alloc_compressor(wanted);
            level = compressor ? wanted : -1;
        }
        return compressor;
    }
};


// `data` as stored deflate blocks (header byte, LEN, NLEN, bytes), starting
// and ending on a byte boundary; the last block is final when `last`.
std::vector<unsigned char> StoredBlocks(const unsigned char *data, uint64_t length, bool last)
{
    std::vector<unsigned char> out;
    out.reserve(size_t(length + (length / StoredBlock + 1) * 5));
    do {
        const auto n = uint16_t(std::min(length, StoredBlock));
        length -= n;
        out.push_back(last && length == 0 ? 1 : 0);
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(~n));
        out.push_back(uint8_t(~n >> 8));
        out.insert(out.end(), data, data + n);
        data += n;
    } while (length > 0);
    return out;
}

// The bytes of stored deflate blocks, in place.
void UnwrapStoredBlocks(std::vector<unsigned char> &blocks)
{
    size_t from = 0, to = 0;
    while (from + 5 <= blocks.size()) {
        const size_t n = size_t(blocks[from + 1]) | size_t(blocks[from + 2]) << 8;
        memmove(blocks.data() + to, blocks.data() + from + 5, n);
        from += 5 + n;
        to += n;
    }
    blocks.resize(to);
}

} // namespace

ParallelDeflate::ParallelDeflate(int level, WaitTick tick, int workers)
    : level_(level), tick_(std::move(tick)), workers_(workers)
{
}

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

int ParallelDeflate::AddFile(const QByteArray &path, uint64_t size, bool early)
{
    const int number = int(files_.size());
    File &file = files_.emplace_back();
    file.size = size;
    // A file of up to ChunkSize is one chunk whatever the job's bytes, so it
    // is cut the same way before the job is known. Its charge counts in the
    // one budget of all chunks in flight, and the early ones take at most
    // EarlyBytes of it (the rest is room for those handed out after Start).
    const uint64_t charge = WorkingBytes(size, 0);
    if (early && !started_ && size > 0 && size <= ChunkSize && earlyBytes_.load() + charge <= EarlyBytes) {
        file.early = std::make_unique<Chunk>();
        Chunk &chunk = *file.early;
        chunk.file = number;
        chunk.offset = 0;
        chunk.length = uint32_t(size);
        chunk.last = true;
        chunk.early = true;
        chunk.path = path;
        chunk.charged = charge;
        earlyBytes_.fetch_add(charge);
        peakBytes_ = std::max(peakBytes_, pendingBytes_.fetch_add(charge) + charge);
        earlyBatch_.push_back(&chunk);
        // The threads get them in batches: one lock and one wake for many.
        if (earlyBatch_.size() >= BatchChunks)
            QueueEarlyBatch();
    } else {
        laterPaths_.emplace_back(number, path);
    }
    return number;
}

void ParallelDeflate::QueueEarlyBatch()
{
    if (earlyBatch_.empty())
        return;
    StartThreads();
    {
        std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), earlyBatch_.begin(), earlyBatch_.end());
    }
    earlyBatch_.clear();
    work_.notify_one();
}

void ParallelDeflate::StartThreads()
{
    if (!threads_.empty())
        return;
    // Chunk buffers (a few hundred KB and more) come from the system and go
    // back to it when freed. glibc would otherwise raise that threshold after
    // the first frees and keep freed buffers in each thread's arena: memory
    // held that the budget no longer counts (about as much again).
    static const bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 256 << 10) == 1;
    (void)fixedThreshold;
    const int count = std::min(workers_ > 0 ? workers_ : UsableCores(), 16);
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { Work(); });
}

void ParallelDeflate::Start(const QVector<int> &writeOrder)
{
    uint64_t total = 0;
    for (const int f : writeOrder)
        total += files_[size_t(f)].size;
    const uint64_t whole = std::clamp(total / WholeShare, ChunkSize, WholeMax);
    wholeBytes_ = whole;
    size_t count = chunks_.size();
    for (const int f : writeOrder)
        count += Chunks(files_[size_t(f)]);
    chunks_.reserve(count);  // one for each chunk of the action, no slack
    for (const int f : writeOrder) {
        File &file = files_[size_t(f)];
        file.firstChunk = uint32_t(chunks_.size());
        if (file.early) {  // already at work or done
            chunks_.push_back(std::move(file.early));
            continue;
        }
        const uint64_t cut = file.size <= whole ? file.size : ChunkSize;
        const auto later = std::lower_bound(laterPaths_.begin(), laterPaths_.end(), f,
                                            [](const std::pair<int, QByteArray> &p, int n) { return p.first < n; });
        const QByteArray path = later != laterPaths_.end() && later->first == f ? later->second : QByteArray();
        for (uint64_t offset = 0; offset < file.size; offset += cut) {
            auto chunk = std::make_unique<Chunk>();
            chunk->file = f;
            chunk->offset = offset;
            chunk->length = uint32_t(std::min(cut, file.size - offset));
            chunk->last = offset + chunk->length == file.size;
            chunk->path = path;
            chunks_.push_back(std::move(chunk));
        }
    }
    std::deque<std::pair<int, QByteArray>>().swap(laterPaths_);  // the chunks hold them
    started_ = true;
    // The buffers of the chunks in flight, early ones included, are bounded
    // by one budget whatever the number of threads and the size of the files.
    aheadBytes_ = MemoryBudget;
    QueueEarlyBatch();
    StartThreads();
    ScheduleAhead(0);
}

void ParallelDeflate::ScheduleAhead(size_t needed)
{
    // A bounded number of chunks ahead of libzip keeps the memory in use
    // small: a chunk's input is gone once it is deflated, its output once
    // libzip has it, so at most `ahead` outputs (about 1 MB each) are held.
    // Small chunks (small files) count as a fraction of a chunk, up to
    // SmallPerChunk of them, so that the threads get many at a time; the
    // bytes ahead are bounded all the same.
    const size_t ahead = AheadLimit() * SmallPerChunk;
    size_t added = 0;
    {
        std::lock_guard lock(mutex_);
        // Topped up in steps of a quarter of the room, not one chunk for each
        // one taken: the threads are woken once for many chunks.
        if (needed < scheduled_ && scheduled_ < chunks_.size()
            && (aheadUnits_ + ahead / 4 > ahead || pendingBytes_.load() + aheadBytes_ / 4 > aheadBytes_))
            return;
        while (scheduled_ < chunks_.size()) {
            Chunk &chunk = *chunks_[scheduled_];
            if (chunk.early) {  // handed out when its file was found, charged then
                ++scheduled_;
                continue;
            }
            // Early chunks not yet taken by libzip count in pendingBytes_.
            const uint64_t charge = WorkingBytes(chunk.length, chunk.offset);
            if ((aheadUnits_ + Units(chunk) > ahead || pendingBytes_.load() + charge > aheadBytes_)
                && scheduled_ > needed)
                break;
            aheadUnits_ += Units(chunk);
            chunk.charged = charge;
            peakBytes_ = std::max(peakBytes_, pendingBytes_.fetch_add(charge) + charge);
            queue_.push_back(&chunk);
            ++scheduled_;
            ++added;
        }
    }
    if (added == 1)
        work_.notify_one();
    else if (added > 1)
        work_.notify_all();
}

size_t ParallelDeflate::Units(const Chunk &chunk) { return chunk.length <= SmallChunk ? 1 : SmallPerChunk; }

size_t ParallelDeflate::AheadLimit() const { return std::max<size_t>(8, threads_.size() * 3); }

void ParallelDeflate::Work()
{
    struct Taken {
        Chunk *chunk;
        bool raw;
    };
    std::vector<Taken> batch;
    for (;;) {
        batch.clear();
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            // Small chunks go BatchChunks at a time, a large one alone.
            do {
                Chunk *chunk = queue_.front();
                if (!batch.empty() && chunk->length > SmallChunk)
                    break;
                queue_.pop_front();
                // Early chunks come before Start (the file list still grows),
                // and no file of theirs is stored whole yet.
                batch.push_back({chunk, !chunk->early && files_[size_t(chunk->file)].storedWhole});
                if (!chunk->early)
                    peakHeld_ = std::max(peakHeld_, ++held_);
            } while (!queue_.empty() && batch.size() < BatchChunks && batch.front().chunk->length <= SmallChunk);
            // More left than this thread takes: another one starts on them.
            if (!queue_.empty())
                work_.notify_one();
        }
        for (Taken &taken : batch) {
            Compress(*taken.chunk, taken.raw);
            Finish(*taken.chunk);
        }
    }
}

// Marks the chunk done without the lock; the writer is woken only when it
// waits for this one. It sets awaited_ before it looks at done, the thread
// sets done before it looks at awaited_: one of them sees the other.
void ParallelDeflate::Finish(Chunk &chunk)
{
    // Once deflated a chunk holds only its output: the rest of its share of
    // the budget goes back (atomics, no lock). Before done: the writer reads
    // `charged` once it has seen done, and then gives back the rest.
    const uint64_t holds = std::min<uint64_t>(chunk.charged, chunk.output.capacity());
    const uint64_t back = chunk.charged - holds;
    chunk.charged = holds;
    pendingBytes_.fetch_sub(back, std::memory_order_relaxed);
    if (chunk.early)
        earlyBytes_.fetch_sub(back, std::memory_order_relaxed);
    chunk.done.store(true);
    if (awaited_.load() == &chunk) {
        // The writer holds the lock from its look at done until it waits.
        { std::lock_guard lock(mutex_); }
        done_.notify_one();
    }
}

void ParallelDeflate::Compress(Chunk &chunk, bool raw)
{
    const int fd = OpenNativePath(chunk.path, O_RDONLY);
    if (fd < 0) {
        chunk.error = errno;
        chunk.unopened = true;
        return;
    }
    // One compressor for each thread, whatever the sizes of its files.
    thread_local WholeCompressor whole;
    // Only the output of a small file is allocated, at its size: no
    // buffers are freed around the outputs held until libzip takes them
    // (for many files, memory the heap would keep in pieces).
    if (chunk.offset == 0 && chunk.last && chunk.length <= ScratchChunk) {
        thread_local std::vector<unsigned char> in, out;
        in.resize(chunk.length);
        if (!ReadAt(fd, in.data(), in.size(), 0)) {
            chunk.error = errno;
            close(fd);
            return;
        }
        chunk.crc = uint32_t(crc32_z(0, in.data(), in.size()));
        libdeflate_compressor *c = raw ? nullptr : whole.For(level_);
        size_t n = 0;
        if (c) {
            out.resize(libdeflate_deflate_compress_bound(c, in.size()));
            n = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
        }
        if (n != 0 && n < chunk.length) {
            chunk.shrank = true;
            chunk.output.assign(out.data(), out.data() + n);
            close(fd);
            return;
        }
        if (raw || n != 0) {
            // A whole file that does not shrink is stored, as Info-ZIP does.
            chunk.output.assign(in.begin(), in.end());
            chunk.stored = true;
            close(fd);
            return;
        }
        // No libdeflate: zlib does it below, from the file again.
    }
    // A chunk of a file that is stored whole needs no dictionary.
    const uint64_t dictionary = raw ? 0 : std::min(Window, chunk.offset);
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
    if (raw) {
        chunk.output.swap(input);
        chunk.stored = true;
        return;
    }
    // A file of one chunk is a whole deflate stream: libdeflate makes it in
    // one call, about twice as fast as zlib at the same level and about as
    // small. A chunk that another follows must end on a byte boundary with
    // the window carried over, which only zlib's sync flush does.
    if (chunk.offset == 0 && chunk.last) {
        if (libdeflate_compressor *c = whole.For(level_)) {
            chunk.output.resize(libdeflate_deflate_compress_bound(c, size_t(chunk.length)));
            const size_t n = libdeflate_deflate_compress(c, data, size_t(chunk.length), chunk.output.data(),
                                                         chunk.output.size());
            if (n == 0) {  // cannot happen with the bound's room; zlib then does it
                chunk.output.clear();
            } else if (n < chunk.length) {
                chunk.shrank = true;
                chunk.output.resize(n);
                chunk.output.shrink_to_fit();
                return;
            } else {
                // A whole file that does not shrink is stored, as Info-ZIP does.
                chunk.output.swap(input);
                chunk.stored = true;
                return;
            }
        }
    }
    z_stream z{};
    if (deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        chunk.error = ENOMEM;
        return;
    }
    if (dictionary > 0)
        deflateSetDictionary(&z, input.data(), uInt(dictionary));
    chunk.output.resize(deflateBound(&z, uLong(chunk.length)) + 1024);
    z.next_in = data;
    z.next_out = chunk.output.data();
    z.avail_out = uInt(chunk.output.size());
    // Fed a slice at a time (the same stream as in one call), so that a stop
    // (a cancel) waits for a slice, not for the whole chunk.
    uint64_t left = chunk.length;
    while (left > DeflateSlice) {
        if (stop_.load(std::memory_order_relaxed)) {
            deflateEnd(&z);
            chunk.error = ECANCELED;
            return;
        }
        z.avail_in = uInt(DeflateSlice);
        left -= DeflateSlice;
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0)
            break;
    }
    z.avail_in += uInt(left);
    // Not the last chunk: end on a byte boundary so the next chunk can follow.
    const int result = deflate(&z, chunk.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((chunk.last && result != Z_STREAM_END) || (!chunk.last && result != Z_OK) || z.avail_in != 0 || z.avail_out == 0)
        chunk.error = EIO;
    chunk.shrank = z.total_out < chunk.length;
    chunk.output.resize(z.total_out);
    deflateEnd(&z);
    if (!chunk.error && !chunk.shrank) {
        if (chunk.offset == 0 && chunk.last) {
            // A whole file that does not shrink is stored, as Info-ZIP does.
            chunk.output.swap(input);  // no dictionary before the first chunk
            chunk.stored = true;
            return;
        }
        // zlib stores such data in blocks of its symbol buffer (about 16 KB,
        // 5 bytes each); blocks of 64 KB hold it with a quarter of that.
        const uint64_t blocked = chunk.length + (chunk.length + StoredBlock - 1) / StoredBlock * 5;
        if (blocked < z.total_out) {
            chunk.output = StoredBlocks(data, chunk.length, chunk.last);
            chunk.blocks = true;
        }
    }
    chunk.output.shrink_to_fit();  // held until libzip takes it: no slack
}

// The file's own bytes of a chunk of a file stored whole: the chunk's input
// when it was read raw or became stored blocks, else read again (a chunk
// deflated before the file was found not to shrink).
bool ParallelDeflate::RawPiece(Chunk &chunk, int *error)
{
    if (chunk.stored)
        return true;
    if (chunk.blocks) {
        UnwrapStoredBlocks(chunk.output);
        return true;
    }
    const int fd = OpenNativePath(chunk.path, O_RDONLY);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    chunk.output.resize(size_t(chunk.length));
    chunk.output.shrink_to_fit();
    const bool ok = ReadAt(fd, chunk.output.data(), chunk.length, chunk.offset);
    const int readError = errno;
    close(fd);
    if (!ok) {
        *error = readError;
        return false;
    }
    chunk.crc = uint32_t(crc32_z(0, chunk.output.data(), size_t(chunk.length)));
    return true;
}

bool ParallelDeflate::WaitFor(size_t index)
{
    const Chunk &chunk = *chunks_[index];
    if (chunk.done.load())
        return true;
    // A writer that has to sleep sleeps until the small chunks handed out
    // after this one are done too (up to a batch): it is then woken once for
    // many chunks, not once for each, and writes them in a row.
    size_t last = index;
    while (chunk.length <= SmallChunk && last + 1 < std::min(scheduled_, index + BatchChunks)
           && chunks_[last + 1]->length <= SmallChunk)
        ++last;
    const Chunk &tail = *chunks_[last];
    for (;;) {
        if (chunk.done.load() && tail.done.load())
            return true;
        std::unique_lock lock(mutex_);
        const Chunk *target = tail.done.load() ? &chunk : &tail;
        awaited_.store(target);
        const bool done = done_.wait_for(lock, std::chrono::milliseconds(20), [&] { return target->done.load(); });
        awaited_.store(nullptr);
        if (done)
            continue;
        lock.unlock();
        if (!tick_())
            return false;
    }
}

bool ParallelDeflate::StoresBetter(int f)
{
    File &file = files_[size_t(f)];
    const uint32_t chunkCount = Chunks(file);
    if (!started_ || file.nextChunk != 0 || chunkCount == 0)
        return false;
    if (file.storedWhole)
        return true;
    const size_t deciding = std::min<size_t>(chunkCount, DecidingChunks);
    ScheduleAhead(file.firstChunk + deciding - 1);
    for (size_t i = 0; i < deciding; ++i) {
        const Chunk &chunk = *chunks_[file.firstChunk + i];
        if (!WaitFor(file.firstChunk + i) || chunk.error || chunk.shrank)
            return false;
    }
    if (chunkCount == 1)
        return chunks_[file.firstChunk]->stored;
    std::lock_guard lock(mutex_);
    file.storedWhole = true;
    return true;
}

bool ParallelDeflate::NextPiece(int f, std::vector<unsigned char> &piece, int *error)
{
    File &file = files_[size_t(f)];
    piece.clear();
    if (!started_) {
        *error = EINVAL;
        return false;
    }
    if (file.nextChunk == Chunks(file))
        return true;
    const size_t index = file.firstChunk + file.nextChunk;
    ScheduleAhead(index);
    Chunk &chunk = *chunks_[index];
    if (!WaitFor(index)) {
        *error = ECANCELED;
        return false;
    }
    if (chunk.error) {
        *error = chunk.error;
        file.unopened = chunk.unopened;
        return false;
    }
    if (file.storedWhole && !RawPiece(chunk, error))
        return false;
    // The piece takes the chunk's buffer; the chunk itself is not needed again.
    piece.swap(chunk.output);
    const uint64_t length = chunk.length;
    const uint32_t crc = chunk.crc;
    {
        std::lock_guard lock(mutex_);
        pendingBytes_.fetch_sub(chunk.charged);
        if (chunk.early) {
            earlyBytes_.fetch_sub(chunk.charged);
        } else {
            aheadUnits_ -= Units(chunk);
            --held_;
        }
        chunks_[index].reset();
        consumed_ = std::max(consumed_, index + 1);
    }
    file.crc = uint32_t(file.nextChunk == 0 ? crc : crc32_combine(file.crc, crc, z_off_t(length)));
    file.compressed += piece.size();
    ++file.nextChunk;
    ScheduleAhead(0);
    return true;
}

} // namespace zipengine
