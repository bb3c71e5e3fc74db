#include "util/Waits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void WaitWithMessages(int ms) {
    if (!QCoreApplication::instance()) {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The loop sleeps until an event or the timer comes. exec() also returns
    // at once, or early, when the application is quitting.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    loop.exec(QEventLoop::AllEvents);
}

bool WaitWithMessagesUntil(int ms, const std::function<bool()>& done, int pollMs) {
    if (!done) {
        WaitWithMessages(ms);
        return false;
    }
    if (!QCoreApplication::instance() || ms <= 0) {
        WaitWithMessages(ms);
        return done();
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
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    // Whatever a batch of events changed is seen before the loop goes back to
    // sleep. The connection ends with `loop`, also for nested waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);

    deadline.start(ms);
    if (pollMs > 0)
        poll.start(pollMs);
    loop.exec(QEventLoop::AllEvents);
    return ended || done();
}
