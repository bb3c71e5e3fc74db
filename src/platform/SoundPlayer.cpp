#include "platform/SoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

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

bool PlaySoundSync(const QString& wavPath) {
    if (wavPath.isEmpty() || !QFileInfo(wavPath).isFile())
        return false;
    qint64 lengthMs = WavLengthMs(wavPath);
    if (lengthMs < 0)
        lengthMs = kUnknownLengthMs;
    const int limitMs = static_cast<int>(std::min(lengthMs, kLongestSoundMs) + kMarginMs);

    for (const Player& player : kPlayers) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(player.program));
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments = player.options;
        // "--" so that a file name starting with "-" is never taken for an option.
        arguments << QStringLiteral("--") << wavPath;
        process.start(program, arguments);
        if (!process.waitForStarted())
            continue;
        if (!process.waitForFinished(limitMs)) {
            // Something was playing for too long: cut it off, and do not let a
            // second player start the sound again.
            process.kill();
            process.waitForFinished();
            return false;
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
    }
    return false;
}

} // namespace platform
