#include "WaitUntil.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kPollMs = 20;

} // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    if (!QCoreApplication::instance()) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QThread::msleep(kPollMs);
            if (done())
                return true;
        }
        return false;
    }

    QEventLoop loop;
    bool ended = false;
    const auto check = [&] {
        if (!ended && done()) {
            ended = true;
            loop.quit();
        }
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the wait must never be shorter
    // than asked.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    // Whatever a batch of events changed is seen before the loop goes back to
    // sleep. The connection ends with `loop`, also for nested waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    deadline.start(timeoutMs);
    poll.start(kPollMs);
    loop.exec(QEventLoop::AllEvents);
    return ended || done();
}
