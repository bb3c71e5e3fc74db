/*
 * Shows a non-modal window that counts seconds down and asks the platform to power the machine off
 * at zero or at the press of a button. The timer drives the count through tick(). Cancelling and
 * powering off are the two endings: both check and set m_done, so the first one wins and a later
 * one does nothing. CountdownRunEnd opens the window when a run calls for it and holds it by a
 * guarded pointer, which turns null once the window has deleted itself.
 */
#include "gui/PowerOffCountdown.h"

#include "texts/LanguageText.h"
#include "platform/PowerOff.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both strings are read as Latin-1, so a fallback typed here as UTF-8 beyond plain ASCII would
// come out garbled.
QString Caption(const char* key, const char* fallback) {
    return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

} // namespace

PowerOffCountdown::PowerOffCountdown(QWidget* parent, int seconds, int tickMs)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint),
      m_seconds(seconds > 0 ? seconds : 0), m_secondsLeft(m_seconds) {
    setObjectName("FrmPowerOff");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName("lblMessage");
    messageLabel->setWordWrap(true);
    secondsLabel = new QLabel(this);
    secondsLabel->setObjectName("lblSeconds");
    secondsLabel->setAlignment(Qt::AlignCenter);
    QFont big = secondsLabel->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    big.setBold(true);
    secondsLabel->setFont(big);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName("btnCancel");
    cancelButton->setDefault(true); // Enter keeps the machine on
    powerOffNowButton = new QPushButton(this);
    powerOffNowButton->setObjectName("btnPowerOffNow");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(powerOffNowButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addWidget(secondsLabel);
    layout->addLayout(buttons);

    setWindowTitle(Caption("FrmPowerOff.Caption", "Power off"));
    messageLabel->setText(Caption("FrmPowerOff.lblMessage.Caption",
                                  "The conversion is finished. The computer will power off when "
                                  "the countdown ends."));
    cancelButton->setText(Caption("FrmPowerOff.btnCancel.Caption", "Cancel"));
    powerOffNowButton->setText(Caption("FrmPowerOff.btnPowerOffNow.Caption", "Power off now"));
    showSeconds();
    setMinimumWidth(380);

    m_timer = new QTimer(this);
    // A zero interval would fire on every pass of the event loop, so a value that is not positive
    // becomes 1 ms.
    m_timer->setInterval(tickMs > 0 ? tickMs : 1);
    connect(m_timer, &QTimer::timeout, this, &PowerOffCountdown::tick);
    connect(cancelButton, &QPushButton::clicked, this, &PowerOffCountdown::cancelPowerOff);
    connect(powerOffNowButton, &QPushButton::clicked, this, &PowerOffCountdown::powerOffNow);
}

void PowerOffCountdown::start() {
    show();
    raise();
    activateWindow();
    // A count given as 0 or less was stored as 0: it powers off here, without waiting for a tick.
    if (m_secondsLeft <= 0) {
        powerOff();
        return;
    }
    m_timer->start();
}

void PowerOffCountdown::showSeconds() {
    secondsLabel->setText(QString::number(m_secondsLeft));
}

void PowerOffCountdown::tick() {
    if (m_done)
        return;
    // From 30 the label goes to 29 at the first tick, and the thirtieth tick shows 0 and powers
    // off.
    --m_secondsLeft;
    showSeconds();
    if (m_secondsLeft <= 0)
        powerOff();
}

void PowerOffCountdown::cancelPowerOff() {
    if (m_done)
        return;
    // Set before the signal, so that a slot calling back into this window finds the countdown
    // already ended.
    m_done = true;
    m_timer->stop();
    emit cancelled();
    // The base version has to be named: the override leads back to cancelPowerOff(), which would
    // now return at m_done and leave the window open.
    QDialog::reject();
}

void PowerOffCountdown::reject() {
    cancelPowerOff();
}

void PowerOffCountdown::powerOffNow() {
    powerOff();
}

void PowerOffCountdown::powerOff() {
    // Once only, whichever comes first: the button or the end of the count.
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    platform::CurrentPowerOff().requestPowerOff();
    emit poweredOff();
    accept();
}

CountdownRunEnd::CountdownRunEnd(QWidget* owner, int seconds, int tickMs)
    : m_owner(owner), m_seconds(seconds), m_tickMs(tickMs) {}

CountdownRunEnd::~CountdownRunEnd() {
    // A countdown without a parent would outlive its owner otherwise.
    if (m_countdown && !m_countdown->parent())
        delete m_countdown.data();
}

void CountdownRunEnd::powerOff() {
    // A second run ending while the first count is on screen does not start
    // another one.
    if (m_countdown)
        return;
    m_countdown = new PowerOffCountdown(m_owner, m_seconds, m_tickMs);
    m_countdown->start();
}
