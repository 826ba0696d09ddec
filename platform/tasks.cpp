/*
 * Moves work off the user-interface thread and brings its results and errors back. runTask queues
 * work on a shared pool and posts the completion through the application object, where guarded
 * turns any error into a report. runOnUiThreadAndWait and runOffUiThread move a single step across
 * threads and raise its error again in the caller. Errors that no window catches go to one
 * reporter, which is held under a mutex.
 */
#include "tasks.h"

#include "server_connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace velmora {

namespace {

std::mutex& reporterMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}

QThreadPool& taskPool()
{
    // Tasks may block on the network for seconds (connection checks, echo retries); a few
    // more threads than cores keep one slow task from holding up the others.
    static QThreadPool pool;
    static const bool sized = [] {
        // The initialising lambda runs only once, so the limit is set on first use.
        pool.setMaxThreadCount(16);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

} // namespace

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RemoteError& e) {
        return e.message();
    } catch (const WireError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

void setErrorReporter(std::function<void(const QString&)> r)
{
    std::lock_guard lock(reporterMutex());
    reporter() = std::move(r);
}

void reportError(const QString& text)
{
    std::function<void(const QString&)> r;
    {
        std::lock_guard lock(reporterMutex());
        // The reporter is copied under the lock and called outside it. A reporter that shows a
        // modal box, or that sets a new reporter, therefore neither holds nor re-takes the mutex.
        r = reporter();
    }
    if (r)
        r(text);
    else
        qWarning("%s", qPrintable(text));
}

void runTask(QObject* context, std::function<void()> work, std::function<void()> completion)
{
    QPointer<QObject> guard(context);
    taskPool().start([guard, work = std::move(work), completion = std::move(completion)]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // The window is looked at only on the user-interface thread: here it may be going away
        // at this very moment. The application object outlives every window.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Posting to the application object runs the lambda on the application's thread.
        QMetaObject::invokeMethod(
            app,
            [guard = std::move(guard), completion = std::move(completion), error] {
                if (!guard)
                    return;
                // The completion runs first. The stored error is then raised again inside guarded,
                // which hands it to reportError.
                guarded([&] {
                    if (completion)
                        completion();
                    if (error)
                        std::rethrow_exception(error);
                });
            },
            Qt::QueuedConnection);
    });
}

bool runOnUiThreadAndWait(const QPointer<QObject>& context, const std::function<void()>& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or on the user-interface thread itself, f runs directly, because a
    // blocking queued call to the thread's own event loop would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        if (!context)
            return false;
        f();
        return true;
    }
    const QPointer<QObject> guard = context;
    bool ran = false;
    std::exception_ptr error;
    // BlockingQueuedConnection holds this thread until the lambda has returned, so ran and error
    // can be captured by reference.
    QMetaObject::invokeMethod(
        app,
        [&] {
            if (!guard)
                return;
            ran = true;
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return ran;
}

void runOffUiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr error;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // A queued quit is delivered only once loop.exec runs, so a thread that ends before exec
    // starts still stops the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // wait ensures the thread has fully returned before the unique_ptr deletes it.
    thread->wait();
    if (error)
        std::rethrow_exception(error);
}

void waitForTaskWork()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        taskPool().waitForDone();
        return;
    }
    // Waiting in 10 ms slices, with events processed in between, serves the completions and
    // blocking calls that workers post meanwhile.
    while (!taskPool().waitForDone(10))
        QCoreApplication::processEvents();
}

} // namespace velmora
