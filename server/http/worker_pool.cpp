#include "worker_pool.h"

#include <algorithm>

namespace velmora::server {

WorkerPool::WorkerPool(int threads)
{
    m_threads.reserve(size_t(std::max(1, threads)));
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    join();
}

void WorkerPool::post(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    if (m_ending)
        return;
    if (m_idle.empty()) {
        m_waiting.push_back(std::move(job));
        return;
    }
    Idle* last = m_idle.back();
    m_idle.pop_back();
    last->job = std::move(job);
    // Under the lock: once it is released the thread may run the job and end.
    last->wake.notify_one();
}

void WorkerPool::join()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ending)
            return;
        m_ending = true;
        for (Idle* idle : m_idle)
            idle->wake.notify_one();
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkerPool::work()
{
    Idle self;
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::function<void()> job;
        if (!m_waiting.empty()) {
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        } else if (m_ending) {
            return;
        } else {
            m_idle.push_back(&self);
            self.wake.wait(lock, [&] { return self.job || m_ending; });
            if (!self.job) {
                // Ending: no job was handed over, so this thread is still listed as idle.
                m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &self));
                continue;
            }
            job = std::move(self.job);
            self.job = nullptr;
        }
        lock.unlock();
        job();
        job = nullptr; // its captures go before the thread counts as idle again
        lock.lock();
    }
}

} // namespace velmora::server
