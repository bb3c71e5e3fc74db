// The tests' one way of waiting for something: events are handled while it
// waits, it ends as soon as the condition holds, and a condition that never
// holds ends in a timeout.

#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(WaitUntil, EndsWhenAnEventMakesTheConditionTrue) {
    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitUntil([&] { return flag; }, 10000));
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(WaitUntil, AlreadyTrueReturnsAtOnce) {
    EXPECT_TRUE(WaitUntil([] { return true; }, 0));
}

TEST(WaitUntil, ATimeOutIsReportedAsNotDone) {
    int checks = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitUntil(
        [&] {
            ++checks;
            return false;
        },
        60));
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_GT(checks, 1); // polled, not checked once
}

// Quitting while a handler waits (a window closed during a test): the wait
// ends instead of holding the program up.
TEST(WaitUntil, QuittingEndsAWaitInAHandler) {
    constexpr int kCeilingMs = 10000;
    bool handlerReturned = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return false; }, kCeilingMs);
        handlerReturned = true;
    });
    QTimer::singleShot(30, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(handlerReturned);
    EXPECT_LT(clock.elapsed(), kCeilingMs);
}
