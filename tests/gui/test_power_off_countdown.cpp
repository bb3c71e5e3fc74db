// The power-off at the end of a run goes through a countdown that can be
// cancelled. The test environment records power-off requests instead of
// making them.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/MainWindow.h"
#include "gui/PowerOffCountdown.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class PowerOffCountdownTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetPowerOffRequests(); }

    void showsThirtySecondsAndBothChoices() {
        PowerOffCountdown countdown;
        QCOMPARE(countdown.secondsLeft(), 30);
        QCOMPARE(countdown.secondsLabel->text(), QString("30"));
        QCOMPARE(countdown.cancelButton->text(), QString("Cancel"));
        QCOMPARE(countdown.powerOffNowButton->text(), QString("Power off now"));
        QVERIFY(countdown.cancelButton->isDefault()); // Enter keeps the machine on
        QVERIFY(!countdown.isModal());
    }

    void cancelMeansNoPowerOff() {
        CountdownRunEnd actions(nullptr, 3, 20);
        QSignalSpy ended(&actions, &RunEnd::finished);
        actions.begin(true, QString()); // returns with the countdown on screen
        QCOMPARE(ended.count(), 1);     // the run is over; the count goes on
        QPointer<PowerOffCountdown> countdown = actions.countdown();
        QVERIFY(countdown && countdown->isVisible());
        QCOMPARE(PowerOffRequests(), 0);
        QSignalSpy cancelled(countdown.data(), &PowerOffCountdown::cancelled);
        QTest::mouseClick(countdown->cancelButton, Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        QTRY_VERIFY(!countdown); // gone
        // Well past where the count would have ended.
        QTest::qWait(200);
        QCOMPARE(PowerOffRequests(), 0);
    }

    void closingTheWindowIsCancel() {
        auto* countdown = new PowerOffCountdown(nullptr, 2, 20);
        QPointer<PowerOffCountdown> alive = countdown;
        countdown->start();
        QTest::keyClick(countdown, Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        QTest::qWait(150);
        QCOMPARE(PowerOffRequests(), 0);
    }

    void expiryPowersOffOnce() {
        auto* countdown = new PowerOffCountdown(nullptr, 3, 10);
        QSignalSpy poweredOff(countdown, &PowerOffCountdown::poweredOff);
        QPointer<PowerOffCountdown> alive = countdown;
        countdown->start();
        QCOMPARE(PowerOffRequests(), 0); // counting, not yet
        QTRY_COMPARE(PowerOffRequests(), 1);
        QCOMPARE(poweredOff.count(), 1);
        QTRY_VERIFY(!alive);
        QCOMPARE(PowerOffRequests(), 1);
    }

    void powerOffNowDoesNotWait() {
        PowerOffCountdown* countdown = new PowerOffCountdown(nullptr);
        countdown->start();
        QTest::mouseClick(countdown->powerOffNowButton, Qt::LeftButton);
        QCOMPARE(PowerOffRequests(), 1);
    }

    void theMainWindowCountsDownOverItself() {
        TestMainWindow form;
        form.show();
        CountdownRunEnd& actions = form.countdownRunEnd();
        actions.begin(true, QString());
        QPointer<PowerOffCountdown> countdown = actions.countdown();
        QVERIFY(countdown);
        QCOMPARE(countdown->parentWidget(), &form);
        QCOMPARE(countdown->secondsLeft(), 30);
        actions.begin(true, QString()); // a second run ending while one counts: the same window
        QCOMPARE(actions.countdown(), countdown.data());
        countdown->cancelPowerOff();
        QCOMPARE(PowerOffRequests(), 0);
    }
};

LOUDMILL_QTEST_MAIN(PowerOffCountdownTest)

#include "test_power_off_countdown.moc"
