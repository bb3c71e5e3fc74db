/*
 * Builds the states a row can show and turns them into display text. The factory functions build
 * on each other: the boosted and lossless ones go through completed(), error() goes through
 * failed(), and each adds the detail its text needs. The status keeps codes, numbers and the error
 * phrase, and text() puts the sentence together on each call.
 */
#include "conversion/RowStatus.h"

#include "texts/Messages.h"

#include <QLocale>

namespace {

// The encoder's name as the status has always shown it; not translated.
const QString kCannotStartEncoder = QStringLiteral("Cannot start FFMPEG");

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

RowStatus RowStatus::failed(Failure why) {
    RowStatus status(State::Failed);
    status.m_failure = why;
    return status;
}

// The phrase is stored bare; the translated prefix is added only when text() is called.
RowStatus RowStatus::error(const QString& phrase) {
    RowStatus status = failed(Failure::Error);
    status.m_phrase = phrase;
    return status;
}

// Details count only under their own state: the completion is read only for Completed, the failure
// only for Failed. The switches have no default label, so a new value needs its own case here, or
// it ends at the fallback below.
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
    case State::Skipped:
        return Text(Msg::SkippedOutputExists);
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
        }
        break;
    case State::Failed:
        switch (m_failure) {
        // A failure without a reason leaves both switches and gets the general message at the end.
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
        case Failure::CannotWriteOutputFolder:
            return Text(Msg::CannotWriteOutputFolder);
        case Failure::Error:
            return ErrorText(m_phrase);
        }
        break;
    }
    return Text(Msg::CannotConvert);
}

// Compares every field, even those the current state does not show. The decibels are compared
// exactly, so 7.51 and 7.52 make different statuses although both are shown as 7.5.
bool RowStatus::operator==(const RowStatus& other) const {
    return m_state == other.m_state && m_completion == other.m_completion &&
           m_failure == other.m_failure && m_percent == other.m_percent && m_db == other.m_db &&
           m_phrase == other.m_phrase;
}
