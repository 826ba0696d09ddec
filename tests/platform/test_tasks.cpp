#include "platform/tasks.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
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

    // On the user-interface thread a step runs elsewhere while events keep flowing; its error
    // comes back to the caller. Off that thread it runs in place.
    void offUiThreadStepKeepsEventsFlowing()
    {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QThread* ranOn = nullptr;
        runOffUiThread([&ranOn] {
            ranOn = QThread::currentThread();
            QThread::msleep(100);
        });
        QVERIFY(ranOn != QThread::currentThread());
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));

        QByteArray caught;
        try {
            runOffUiThread([] { throw std::runtime_error("failed step"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        QCOMPARE(caught, QByteArray("failed step"));

        bool inPlace = false;
        std::thread other([&inPlace] {
            QThread* caller = QThread::currentThread();
            runOffUiThread([&inPlace, caller] { inPlace = QThread::currentThread() == caller; });
        });
        other.join();
        QVERIFY(inPlace);
    }
};

QTEST_GUILESS_MAIN(TestTasks)
#include "test_tasks.moc"
