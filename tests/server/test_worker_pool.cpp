#include "server/worker_pool.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace velmora::server;
using namespace std::chrono_literals;

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void aSteadyCallerStaysOnOneThread();
    void busyThreadsLeaveJobsWaitingInOrder();
};

// One caller at a time, as a kept-alive client calls: the thread that just answered takes the
// next job, so its database connection stays warm. Handed round, each of the eight threads would
// take about one job in eight.
void TestWorkerPool::aSteadyCallerStaysOnOneThread()
{
    WorkerPool pool(8);
    std::map<std::thread::id, int> jobsBy;
    for (int i = 0; i < 50; ++i) {
        std::promise<std::thread::id> ran;
        pool.post([&] { ran.set_value(std::this_thread::get_id()); });
        ++jobsBy[ran.get_future().get()];
        std::this_thread::sleep_for(2ms); // the caller's round trip; the thread is idle again by then
    }
    int most = 0;
    for (const auto& [thread, jobs] : jobsBy)
        most = std::max(most, jobs);
    QVERIFY2(most >= 45,
             qPrintable(QStringLiteral("%1 threads took the jobs, the busiest %2 of 50").arg(jobsBy.size()).arg(most)));
}

// Every thread runs a job at once; a job posted while all are busy waits and runs in its turn, and
// ending the pool runs the jobs still waiting before the threads end.
void TestWorkerPool::busyThreadsLeaveJobsWaitingInOrder()
{
    constexpr int threads = 3;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0;
    std::mutex order;
    std::vector<int> finished;
    auto pool = std::make_unique<WorkerPool>(threads);
    for (int i = 0; i < threads; ++i) {
        pool->post([&] {
            ++running;
            released.wait();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(running.load(), threads, 5000);
    for (int i = 0; i < 20; ++i) {
        pool->post([&, i] {
            std::lock_guard lock(order);
            finished.push_back(i);
        });
    }
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(order);
        QVERIFY2(finished.empty(), "a job ran while every thread was busy");
    }
    release.set_value();
    pool.reset(); // waits for the jobs still waiting
    QCOMPARE(finished.size(), size_t(20));
    // Taken in order; three threads may finish neighbours out of order, never far apart.
    for (int i = 0; i < 20; ++i)
        QVERIFY(std::abs(finished[size_t(i)] - i) < threads);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "test_worker_pool.moc"
