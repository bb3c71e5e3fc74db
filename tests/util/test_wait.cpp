#include "util/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(WaitWithMessages, ZeroOrLessHandlesPendingEventsOnce) {
    for (int ms : {0, -5}) {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        WaitWithMessages(ms);
        EXPECT_TRUE(ran) << ms;
    }
}

TEST(WaitWithMessages, RunsHandlersForTheWholeTime) {
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer::singleShot(30, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    WaitWithMessages(120);
    EXPECT_GE(clock.elapsed(), 120); // never shorter than asked
    EXPECT_EQ(fired, 2);
}

TEST(WaitWithMessages, HandlersMayWaitThemselves) {
    bool innerDone = false;
    bool lateTimer = false;
    QTimer::singleShot(5, [&] {
        QTimer::singleShot(40, [&] { lateTimer = true; });
        WaitWithMessages(80); // outlives the outer wait
        innerDone = true;
    });
    WaitWithMessages(20);
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(lateTimer);
}

TEST(WaitWithMessagesUntil, EndsWhenDone) {
    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    EXPECT_TRUE(WaitWithMessagesUntil(
        10000, [&] { return flag; }, 50));
}

TEST(WaitWithMessagesUntil, SeesAChangeRightAfterTheEventThatMadeIt) {
    // No polling at all: only the check after each batch of events can end it.
    bool flag = false;
    QTimer::singleShot(10, [&] { flag = true; });
    EXPECT_TRUE(WaitWithMessagesUntil(
        10000, [&] { return flag; }, 0));
}

TEST(WaitWithMessagesUntil, TimeOutIsReportedAsNotDone) {
    int checks = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitWithMessagesUntil(
        60,
        [&] {
            ++checks;
            return false;
        },
        10));
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_GT(checks, 0);
}

TEST(WaitWithMessagesUntil, AlreadyDoneReturnsTrue) {
    EXPECT_TRUE(WaitWithMessagesUntil(
        10000, [] { return true; }, 50));
    EXPECT_TRUE(WaitWithMessagesUntil(
        0, [] { return true; }, 50));
}

// Quitting while a handler waits (the main window is closed during a run):
// the wait ends, and later waits in the same handler do not hang either.
TEST(WaitWithMessages, QuittingEndsNestedWaits) {
    // Each wait would last 10 s on its own; ended by the quit, all three
    // are over long before the first of them could have run out.
    constexpr int kCeilingMs = 10000;
    bool handlerReturned = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] {
        WaitWithMessages(kCeilingMs);
        WaitWithMessages(kCeilingMs);
        WaitWithMessagesUntil(
            kCeilingMs, [] { return false; }, 50);
        handlerReturned = true;
    });
    QTimer::singleShot(30, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(handlerReturned);
    EXPECT_LT(clock.elapsed(), kCeilingMs);

    // Once the application's loop has ended, waiting works as before.
    bool ran = false;
    QTimer::singleShot(10, [&] { ran = true; });
    WaitWithMessages(50);
    EXPECT_TRUE(ran);
}
