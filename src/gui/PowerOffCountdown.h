#pragma once

// The power-off at the end of a run, with a way out: a window counts down
// and powers the machine off at zero, unless the user cancels first or
// chooses to power off at once. Someone who set the option and then stayed
// at the machine should not lose what else they had open.

#include "engine/run/RunEnd.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

class PowerOffCountdown : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultSeconds = 30;

    // `tickMs` is the length of one counted second; tests shorten it.
    explicit PowerOffCountdown(QWidget* parent = nullptr, int seconds = DefaultSeconds,
                               int tickMs = 1000);

    // Shows the window without blocking and starts counting.
    void start();
    int secondsLeft() const { return m_secondsLeft; }

    QLabel* messageLabel = nullptr;
    QLabel* secondsLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* powerOffNowButton = nullptr;

signals:
    void cancelled();
    void poweredOff();

public slots:
    void cancelPowerOff();
    void powerOffNow();
    // Closing the window is the same as Cancel.
    void reject() override;

private:
    void tick();
    void powerOff();
    void showSeconds();

    QTimer* m_timer = nullptr;
    int m_seconds;
    int m_secondsLeft;
    bool m_done = false;
};

// The end of a run as the main window does it: the power-off goes through a
// countdown shown without blocking, so the run goes on to its sound at once.
class CountdownRunEnd : public RunEnd {
    Q_OBJECT
public:
    explicit CountdownRunEnd(QWidget* owner, int seconds = PowerOffCountdown::DefaultSeconds,
                             int tickMs = 1000);
    ~CountdownRunEnd() override;
    // The countdown now on screen, if any.
    PowerOffCountdown* countdown() const { return m_countdown; }

protected:
    void powerOff() override;

private:
    QWidget* m_owner;
    int m_seconds;
    int m_tickMs;
    QPointer<PowerOffCountdown> m_countdown;
};
