#include "gui/PowerOffCountdown.h"

#include "texts/LanguageText.h"
#include "platform/PowerOff.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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

    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    lblSeconds = new QLabel(this);
    lblSeconds->setObjectName("lblSeconds");
    lblSeconds->setAlignment(Qt::AlignCenter);
    QFont big = lblSeconds->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    big.setBold(true);
    lblSeconds->setFont(big);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setDefault(true); // Enter keeps the machine on
    btnPowerOffNow = new QPushButton(this);
    btnPowerOffNow->setObjectName("btnPowerOffNow");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPowerOffNow);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(lblSeconds);
    layout->addLayout(buttons);

    setWindowTitle(Caption("FrmPowerOff.Caption", "Power off"));
    lblMessage->setText(Caption("FrmPowerOff.lblMessage.Caption",
                                "The conversion is finished. The computer will power off when "
                                "the countdown ends."));
    btnCancel->setText(Caption("FrmPowerOff.btnCancel.Caption", "Cancel"));
    btnPowerOffNow->setText(Caption("FrmPowerOff.btnPowerOffNow.Caption", "Power off now"));
    showSeconds();
    setMinimumWidth(380);

    m_timer = new QTimer(this);
    m_timer->setInterval(tickMs > 0 ? tickMs : 1);
    connect(m_timer, &QTimer::timeout, this, &PowerOffCountdown::tick);
    connect(btnCancel, &QPushButton::clicked, this, &PowerOffCountdown::cancelPowerOff);
    connect(btnPowerOffNow, &QPushButton::clicked, this, &PowerOffCountdown::powerOffNow);
}

void PowerOffCountdown::start() {
    show();
    raise();
    activateWindow();
    if (m_secondsLeft <= 0) {
        powerOff();
        return;
    }
    m_timer->start();
}

void PowerOffCountdown::showSeconds() {
    lblSeconds->setText(QString::number(m_secondsLeft));
}

void PowerOffCountdown::tick() {
    if (m_done)
        return;
    --m_secondsLeft;
    showSeconds();
    if (m_secondsLeft <= 0)
        powerOff();
}

void PowerOffCountdown::cancelPowerOff() {
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    emit cancelled();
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
