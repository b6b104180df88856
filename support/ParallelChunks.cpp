#include "support/ParallelChunks.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orbisk::utils {

namespace {

// Beyond this, more threads mostly wait on memory.
constexpr int kMaxChunks = 8;

int Cores()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxChunks);
}

// The chunks of one call that wait for a thread, and how many of them are not finished.
struct ChunkCall {
    const std::function<void(int)>* run = nullptr;
    int unfinished = 0;
};

struct ChunkTask {
    ChunkCall* call = nullptr;
    int chunk = 0;
};

// Threads kept for the chunks of every call: a large model's first frame cuts its work into
// chunks dozens of times, and starting threads for each call (their stacks mapped, cleared and
// unmapped) cost more than some of the work. The threads wait until a call has chunks for them.
// A caller whose chunks no thread has taken yet does them itself, so a chunk may itself cut its
// work into chunks, and a call goes on when threads cannot be had.
class ChunkWorkers {
public:
    // The process's threads; a child made by fork has none of its parent's and makes its own.
    static ChunkWorkers& Get()
    {
        // Never deleted: the threads wait until the process ends, and statics destroyed at exit
        // may still cut work into chunks. A forked child leaves its parent's behind.
        static std::atomic<ChunkWorkers*> current = nullptr;
        ChunkWorkers* workers = current.load();
        while (!workers || workers->m_process != getpid()) {
            auto* made = new ChunkWorkers();
            if (current.compare_exchange_strong(workers, made))
                return *made;
            // Another thread made them first; none were started for these.
            delete made;
        }
        return *workers;
    }

    void Run(int chunks, const std::function<void(int)>& run)
    {
        ChunkCall call{&run, chunks - 1};
        {
            const std::lock_guard lock(m_mutex);
            for (int chunk = 1; chunk < chunks; ++chunk)
                m_tasks.push_back({&call, chunk});
            Start(chunks - 1);
        }
        m_work.notify_all();
        run(0);
        std::unique_lock lock(m_mutex);
        while (call.unfinished > 0) {
            const auto own = std::find_if(m_tasks.begin(), m_tasks.end(),
                                          [&](const ChunkTask& task) { return task.call == &call; });
            if (own == m_tasks.end()) {
                m_finished.wait(lock);
                continue;
            }
            const ChunkTask task = *own;
            m_tasks.erase(own);
            lock.unlock();
            Do(task);
            lock.lock();
        }
    }

private:
    ChunkWorkers() = default;

    // Enough threads for wanted chunks at once, as far as the system gives them; with the lock.
    void Start(int wanted)
    {
        while (static_cast<int>(m_threadCount) < std::min(wanted, kMaxChunks - 1)) {
            try {
                std::thread([this] { Serve(); }).detach();
                ++m_threadCount;
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    void Serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return !m_tasks.empty(); });
            const ChunkTask task = m_tasks.front();
            m_tasks.pop_front();
            lock.unlock();
            Do(task);
            lock.lock();
        }
    }

    // Without the lock; the chunk's failure is kept by its run.
    void Do(const ChunkTask& task)
    {
        (*task.call->run)(task.chunk);
        bool last = false;
        {
            const std::lock_guard lock(m_mutex);
            last = --task.call->unfinished == 0;
        }
        if (last)
            m_finished.notify_all();
    }

    const pid_t m_process = getpid();
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<ChunkTask> m_tasks;
    size_t m_threadCount = 0;
};

}  // namespace

int ChunkCount(size_t count, size_t minimum)
{
    const size_t bySize = count / std::max<size_t>(minimum, 1);
    return static_cast<int>(std::clamp<size_t>(bySize, 1, static_cast<size_t>(Cores())));
}

void ChunkRange(size_t count, int chunks, int chunk, size_t& begin, size_t& end)
{
    const auto n = static_cast<size_t>(std::max(chunks, 1));
    const auto i = static_cast<size_t>(std::clamp(chunk, 0, chunks));
    // The remainder goes one item each to the first chunks.
    const size_t size = count / n;
    const size_t extra = count % n;
    begin = i * size + std::min(i, extra);
    end = begin + size + (i < extra ? 1 : 0);
}

void ForEachChunk(size_t count, size_t minimum, const std::function<void(int, size_t, size_t)>& work)
{
    if (count == 0)
        return;
    const int chunks = ChunkCount(count, minimum);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(chunks));
    const std::function<void(int)> run = [&](int chunk) {
        size_t begin = 0;
        size_t end = 0;
        ChunkRange(count, chunks, chunk, begin, end);
        try {
            work(chunk, begin, end);
        } catch (...) {
            failures[static_cast<size_t>(chunk)] = std::current_exception();
        }
    };
    if (chunks == 1)
        run(0);
    else
        ChunkWorkers::Get().Run(chunks, run);
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

}  // namespace orbisk::utils
