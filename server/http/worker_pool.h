#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::server {

// A fixed set of threads that run posted jobs. A job goes to the thread that became idle last, or
// waits in order when every thread is busy. Each thread keeps its own database connection, whose
// page cache another connection's write empties: handing the next job to the thread that just
// finished one keeps a steady caller on a warm connection instead of rotating over all of them.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Runs the jobs still waiting, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    // Runs the jobs still waiting, then ends the threads; later jobs are dropped.
    void join();

private:
    struct Idle {
        std::condition_variable wake;
        std::function<void()> job;
    };
    void work();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_waiting;
    std::vector<Idle*> m_idle; // the thread idle longest first
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};

} // namespace velmora::server
