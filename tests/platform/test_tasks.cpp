#include "platform/tasks.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace velmora;

class TestTasks : public QObject {
    Q_OBJECT
private slots:
    // The completion runs on the user-interface thread, even for a context that lives elsewhere.
    void completionRunsOnTheUserInterfaceThread()
    {
        QThread other;
        other.start();
        auto* context = new QObject;
        context->moveToThread(&other);
        QThread* ranOn = nullptr;
        runTask(
            context, [] {}, [&] { ranOn = QThread::currentThread(); });
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, QThread::currentThread());
        context->deleteLater();
        other.quit();
        other.wait();
    }

    // A context destroyed while the work runs drops the completion.
    void completionDroppedWhenTheContextGoes()
    {
        auto* context = new QObject;
        std::atomic<bool> release = false;
        bool ran = false;
        runTask(
            context,
            [&] {
                while (!release)
                    std::this_thread::yield();
            },
            [&] { ran = true; });
        delete context;
        release = true;
        waitForTaskWork();
        QTest::qWait(20);
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestTasks)
#include "test_tasks.moc"
