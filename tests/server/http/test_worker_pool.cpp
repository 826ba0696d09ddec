#include "server/http/worker_pool.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

using namespace velmora::server;
using namespace std::chrono_literals;

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void aSteadyCallerStaysOnOneThread();
    void busyThreadsLeaveJobsWaitingInOrder_data();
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
        std::this_thread::sleep_for(5ms); // the caller's round trip; the thread is idle again by then
    }
    int most = 0;
    for (const auto& [thread, jobs] : jobsBy)
        most = std::max(most, jobs);
    QVERIFY2(most >= 40,
             qPrintable(QStringLiteral("%1 threads took the jobs, the busiest %2 of 50").arg(jobsBy.size()).arg(most)));
}

// Every thread runs a job at once; a job posted while all are busy waits, and ending the pool runs
// the jobs still waiting before the threads end. One thread takes them in the order they came.
void TestWorkerPool::busyThreadsLeaveJobsWaitingInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestWorkerPool::busyThreadsLeaveJobsWaitingInOrder()
{
    QFETCH(int, threads);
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
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    if (threads > 1)
        std::sort(finished.begin(), finished.end());
    QCOMPARE(finished, expected);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "test_worker_pool.moc"
