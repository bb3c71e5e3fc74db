#include "platform/SoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// Used when the header does not tell the length, and as the ceiling for
// headers that claim more (streamed files write 0xFFFFFFFF as data size).
constexpr qint64 kUnknownLengthMs = 10000;
constexpr qint64 kLongestSoundMs = 10 * 60 * 1000;
// Players need a moment to open the device before the first sample.
constexpr qint64 kMarginMs = 1500;

struct Player {
    const char* program;
    QStringList options;
};

const Player kPlayers[] = {
    {"paplay", {}},
    {"pw-play", {}},
    {"aplay", {QStringLiteral("-q")}},
};

} // namespace

qint64 WavLengthMs(const QString& wavPath) {
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Chunks before "data" are small; a malformed file must not make us read it all.
    const QByteArray head = file.read(64 * 1024);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;

    quint32 byteRate = 0;
    qint64 pos = 12;
    while (pos + 8 <= head.size()) {
        const QByteArray id = head.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + pos + 4);
        const qint64 body = pos + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= head.size()) {
            byteRate = qFromLittleEndian<quint32>(head.constData() + body + 8);
        } else if (id == "data") {
            if (byteRate == 0)
                return -1;
            // The file may be cut short; what is not there is not played.
            const qint64 present = std::max<qint64>(0, file.size() - body);
            const qint64 bytes = std::min<qint64>(size, present);
            return bytes * 1000 / byteRate;
        }
        pos = body + size + (size & 1); // chunks are padded to even sizes
    }
    return -1;
}

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_limit.setSingleShot(true);
    connect(&m_process, &QProcess::finished, this, &SoundPlayer::onPlayerFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A player that cannot start is as good as one that failed at once.
        // Queued: the next one is not started from inside this one's start().
        if (error != QProcess::FailedToStart || !m_playing || m_ending)
            return;
        m_limit.stop();
        const int sound = m_sound;
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                if (m_playing && sound == m_sound)
                    startNextPlayer();
            },
            Qt::QueuedConnection);
    });
    connect(&m_limit, &QTimer::timeout, this, [this] {
        // Something was playing for too long: cut it off, and do not let a
        // second player start the sound again.
        endPlayer();
        finish(false);
    });
}

SoundPlayer::~SoundPlayer() {
    endPlayer();
}

void SoundPlayer::play(const QString& wavPath) {
    endPlayer();
    m_limit.stop();
    ++m_sound; // what was pending for an earlier sound no longer counts
    m_playing = true;
    m_wavPath = wavPath;
    m_nextPlayer = 0;
    if (wavPath.isEmpty() || !QFileInfo(wavPath).isFile()) {
        finish(false);
        return;
    }
    qint64 lengthMs = WavLengthMs(wavPath);
    if (lengthMs < 0)
        lengthMs = kUnknownLengthMs;
    m_limit.setInterval(static_cast<int>(std::min(lengthMs, kLongestSoundMs) + kMarginMs));
    startNextPlayer();
}

void SoundPlayer::stop() {
    endPlayer();
    m_limit.stop();
    ++m_sound; // its queued ended() is dropped
    m_playing = false;
}

void SoundPlayer::startNextPlayer() {
    while (m_nextPlayer < int(std::size(kPlayers))) {
        const Player& player = kPlayers[m_nextPlayer++];
        const QString program = QStandardPaths::findExecutable(QLatin1String(player.program));
        if (program.isEmpty())
            continue;
        QStringList arguments = player.options;
        // "--" so that a file name starting with "-" is never taken for an option.
        arguments << QStringLiteral("--") << m_wavPath;
        m_limit.start();
        m_process.start(program, arguments);
        return; // finished() or errorOccurred() says how it went
    }
    finish(false);
}

void SoundPlayer::onPlayerFinished(int exitCode, QProcess::ExitStatus status) {
    if (!m_playing || m_ending)
        return;
    m_limit.stop();
    if (status == QProcess::NormalExit && exitCode == 0)
        finish(true);
    else
        startNextPlayer();
}

void SoundPlayer::finish(bool played) {
    m_limit.stop();
    // Queued, so that ended() never arrives inside play() and a
    // receiver may start the next sound from it.
    const int sound = m_sound;
    QMetaObject::invokeMethod(
        this,
        [this, played, sound] {
            if (!m_playing || sound != m_sound)
                return;
            m_playing = false;
            emit ended(played);
        },
        Qt::QueuedConnection);
}

void SoundPlayer::endPlayer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Its end is ours, not a player's verdict: no next player follows it.
    m_ending = true;
    m_process.kill();
    m_process.waitForFinished(5000);
    m_ending = false;
}

} // namespace platform
