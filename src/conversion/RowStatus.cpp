#include "conversion/RowStatus.h"

#include "texts/Messages.h"

#include <QLocale>

#include <cmath>

namespace {

// The encoder's name as the status has always shown it; not translated.
const QString kCannotStartEncoder = QStringLiteral("Cannot start FFMPEG");

// A signed number with one decimal in the interface language: "+12.3",
// "−4.5" (a real minus sign, as the volume list writes "−16 LUFS").
QString Signed(double value, int decimals) {
    const QString digits = QLocale().toString(std::abs(value), 'f', decimals);
    return (value < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + digits;
}

// "Error:" in the selected language, one blank, the phrase.
QString ErrorText(const QString& phrase) {
    return Text(Msg::ErrorPrefix) + ' ' + phrase;
}

} // namespace

RowStatus RowStatus::completed(Completion how) {
    RowStatus status(State::Completed);
    status.m_completion = how;
    return status;
}

RowStatus RowStatus::completedWithBoost(int percent) {
    RowStatus status = completed(Completion::Boosted);
    status.m_percent = percent;
    return status;
}

RowStatus RowStatus::completedLossless(double db) {
    RowStatus status = completed(Completion::Lossless);
    status.m_db = db;
    return status;
}

RowStatus RowStatus::completedLosslessPart(double db, double askedDb) {
    RowStatus status = completed(Completion::LosslessPart);
    status.m_db = db;
    status.m_askedDb = askedDb;
    return status;
}

RowStatus RowStatus::completedToLoudness(double gainDb, int targetLufs) {
    RowStatus status = completed(Completion::ToLoudness);
    status.m_db = gainDb;
    status.m_percent = targetLufs;
    return status;
}

RowStatus RowStatus::failed(Failure why) {
    RowStatus status(State::Failed);
    status.m_failure = why;
    return status;
}

RowStatus RowStatus::error(const QString& phrase) {
    RowStatus status = failed(Failure::Error);
    status.m_phrase = phrase;
    return status;
}

QString RowStatus::text() const {
    switch (m_state) {
    case State::Ready:
        return Text(Msg::Ready);
    case State::Analysing:
        return Text(Msg::Analysing);
    case State::Converting:
        return Text(Msg::Converting);
    case State::Stopped:
        return Text(Msg::Stopped);
    case State::Completed:
        switch (m_completion) {
        case Completion::Plain:
            return Text(Msg::Completed);
        case Completion::Boosted:
            return Text(Msg::CompletedWithBoost).arg(m_percent);
        case Completion::Lossless:
            // One decimal with the locale's own separator: "+7.5".
            return Text(Msg::CompletedLossless).arg(QLocale().toString(m_db, 'f', 1));
        case Completion::LeftSilent:
            return Text(Msg::CompletedSilent);
        case Completion::LosslessPart:
            return Text(Msg::CompletedLosslessPart)
                .arg(QLocale().toString(m_db, 'f', 1), QLocale().toString(m_askedDb, 'f', 1));
        case Completion::AlreadyLoudest:
            return Text(Msg::CompletedAlreadyLoudest);
        case Completion::ToLoudness: {
            const QString target = m_percent < 0 ? QString(QChar(0x2212)) +
                                                       QLocale().toString(-m_percent)
                                                 : QLocale().toString(m_percent);
            return Text(Msg::CompletedToLoudness).arg(Signed(m_db, 1), target);
        }
        }
        break;
    case State::Failed:
        switch (m_failure) {
        case Failure::None:
            break;
        case Failure::FileNotFound:
            return Text(Msg::FileNotFound);
        case Failure::CannotConvert:
            return Text(Msg::CannotConvert);
        case Failure::CannotCopyToTemp:
            return Text(Msg::CannotCopyToTemp);
        case Failure::CannotStartEncoder:
            return ErrorText(kCannotStartEncoder);
        case Failure::Error:
            return ErrorText(m_phrase);
        case Failure::NeedsTooMuchGain:
            return Text(Msg::NeedsTooMuchGain);
        }
        break;
    }
    return Text(Msg::CannotConvert);
}

bool RowStatus::operator==(const RowStatus& other) const {
    return m_state == other.m_state && m_completion == other.m_completion &&
           m_failure == other.m_failure && m_percent == other.m_percent && m_db == other.m_db && m_askedDb == other.m_askedDb &&
           m_phrase == other.m_phrase;
}
