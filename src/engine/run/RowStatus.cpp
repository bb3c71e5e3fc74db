/*
 * Holds how one row's file is getting on and puts it into words in the interface language. Named
 * constructors build a value from a state, then a completion or failure, then the numbers or
 * phrase its sentence needs. The album modifiers return changed copies, so a finished status can
 * be extended in one expression. No sentence is stored: the text methods look it up from those
 * fields at each call, the full and the detailed one through the same nested switch. Equality
 * compares the fields, not the wording.
 */
#include "engine/run/RowStatus.h"

#include "engine/run/ErrorReasons.h"
#include "texts/LanguageLocale.h"
#include "texts/LevelNumbers.h"
#include "texts/Messages.h"

#include <cmath>

namespace {

// The reason after "Error:"; with the encoder's own phrase after it in
// brackets for the details, where whoever searches the web for it finds it.
QString ReasonText(const Message& reason, const QString& phrase, bool withPhrase) {
    // Only the detailed text asks for the phrase; the plain one gives the translated reason alone,
    // so the encoder's English words stay out of it.
    if (!withPhrase)
        return AfterLabel(Text(Msg::ErrorPrefix), Text(reason));
    // One pass: a "%1" inside the phrase stays as it is.
    return Text(Msg::ErrorWithReason).arg(Text(reason), phrase);
}

// The encoder's name as the status has always shown it; not translated.
const QString kCannotStartEncoder = QStringLiteral("Cannot start FFMPEG");

// A known phrase: its reason in the selected language. An unknown one (a
// system error's own words) after "Error:" as it is.
QString ErrorText(const QString& phrase, bool withPhrase) {
    // A null result means the phrase is not a known one. withPhrase has no effect then, since the
    // phrase is already the whole message.
    if (const Message* reason = ReasonForErrorPhrase(phrase))
        return ReasonText(*reason, phrase, withPhrase);
    return AfterLabel(Text(Msg::ErrorPrefix), phrase);
}

} // namespace

// The other completions start here and add their numbers afterwards. Calling it directly suits
// only a completion whose sentence has no number in it; for the rest the fields would keep their
// defaults.
RowStatus RowStatus::completed(Completion how) {
    RowStatus status(State::Completed);
    status.m_completion = how;
    return status;
}

RowStatus RowStatus::completedWithBoost(int percent) {
    RowStatus status = completed(Completion::Boosted);
    status.m_boostPercent = percent;
    return status;
}

RowStatus RowStatus::completedLossless(double db) {
    RowStatus status = completed(Completion::Lossless);
    status.m_losslessDb = db;
    return status;
}

// The first value is the gain reached, the second the one asked for: 4.5 and 6.0 for a change that
// stopped 1.5 dB short. Both are doubles, so swapped arguments would compile and show the wrong
// sentence.
RowStatus RowStatus::completedLosslessPart(double db, double askedDb) {
    RowStatus status = completed(Completion::LosslessPart);
    status.m_losslessDb = db;
    status.m_askedDb = askedDb;
    return status;
}

RowStatus RowStatus::completedToLoudness(double gainDb, int targetLufs) {
    RowStatus status = completed(Completion::ToLoudness);
    status.m_gainDb = gainDb;
    status.m_targetLufs = targetLufs;
    return status;
}

RowStatus RowStatus::completedRaised(double gainDb) {
    RowStatus status = completed(Completion::Raised);
    status.m_gainDb = gainDb;
    return status;
}

// Shares m_gainDb with the other completions; m_completion decides what the number means when it
// is shown.
RowStatus RowStatus::completedPeaksLowered(double levelChangeDb) {
    RowStatus status = completed(Completion::PeaksLowered);
    status.m_gainDb = levelChangeDb;
    return status;
}

RowStatus RowStatus::completedMissedTarget(double gainDb, double reachedLufs, int targetLufs) {
    RowStatus status = completed(Completion::MissedTarget);
    status.m_gainDb = gainDb;
    status.m_reachedLufs = reachedLufs;
    status.m_targetLufs = targetLufs;
    return status;
}

// Takes the numbers from completedToLoudness, then replaces the completion it set. The sentence
// shows only the target, but the gain is kept and still counts in operator==.
RowStatus RowStatus::completedVoicesToLoudness(double gainDb, int targetLufs) {
    RowStatus status = completedToLoudness(gainDb, targetLufs);
    status.m_completion = Completion::VoicesToLoudness;
    return status;
}

RowStatus RowStatus::completedTagsWritten(double trackGainDb) {
    RowStatus status = completed(Completion::TagsWritten);
    status.m_gainDb = trackGainDb;
    return status;
}

// Works on a copy, so the status it is called on keeps its own wording. The flag matters only to
// completions that have an album sentence; the others read the same with it.
RowStatus RowStatus::inAlbum() const {
    RowStatus status = *this;
    status.m_album = true;
    return status;
}

// Goes through inAlbum so that the flag and the gain are set together. Only the tags-written
// sentence shows this gain.
RowStatus RowStatus::withAlbumGain(double albumGainDb) const {
    RowStatus status = inAlbum();
    status.m_albumGainDb = albumGainDb;
    return status;
}

RowStatus RowStatus::failed(Failure why) {
    RowStatus status(State::Failed);
    status.m_failure = why;
    return status;
}

// The phrase is kept as it came and matched to a reason only when text is asked for. Use this
// instead of failed(Failure::Error), which would leave the phrase empty.
RowStatus RowStatus::error(const QString& phrase) {
    RowStatus status = failed(Failure::Error);
    status.m_phrase = phrase;
    return status;
}

QString RowStatus::text() const {
    return describe(false);
}

QString RowStatus::shortText() const {
    switch (m_state) {
    case State::Ready:
        return Text(Msg::StatusReady);
    case State::Analysing:
        return Text(Msg::StatusAnalysing);
    case State::Converting:
        return Text(Msg::StatusConverting);
    case State::Completed:
        return Text(Msg::StatusDone);
    case State::Stopped:
        return Text(Msg::StatusStopped);
    case State::Failed:
        return Text(Msg::StatusFailed);
    case State::NotStarted:
        return Text(Msg::StatusNotStarted);
    case State::Skipped:
        return Text(Msg::StatusSkipped);
    }
    // Each listed state returns above; this gives the function a result for any other value.
    return Text(Msg::StatusFailed);
}

QString RowStatus::detailedText() const {
    return describe(true);
}

// withPhrase reaches only the two failures that carry an encoder or system phrase; every other
// sentence is the same in both forms. Neither switch on the details has a default: a case that
// breaks ends at the general failure text at the bottom.
QString RowStatus::describe(bool withPhrase) const {
    switch (m_state) {
    case State::Ready:
        return Text(Msg::Ready);
    case State::Analysing:
        return Text(Msg::Analysing);
    case State::Converting:
        return Text(Msg::Converting);
    case State::Stopped:
        return Text(Msg::Stopped);
    case State::NotStarted:
        return Text(Msg::NotStarted);
    case State::Skipped:
        return Text(Msg::SkippedOutputExists);
    case State::Completed:
        switch (m_completion) {
        case Completion::Plain:
            return Text(Msg::Completed);
        case Completion::Boosted:
            if (m_album)
                return Text(Msg::CompletedAlbumBoost).arg(m_boostPercent);
            return Text(Msg::CompletedWithBoost).arg(m_boostPercent);
        case Completion::Lossless:
            if (m_album)
                return Text(Msg::CompletedAlbumLossless)
                    .arg(InterfaceLocale().toString(m_losslessDb, 'f', 1));
            // One decimal with the interface language's mark: "+7.5", "+7,5".
            return Text(Msg::CompletedLossless)
                .arg(InterfaceLocale().toString(m_losslessDb, 'f', 1));
        case Completion::LeftSilent:
            return Text(Msg::CompletedSilent);
        // Reached gain first, asked gain second, matching the order of the placeholders the
        // translations fill.
        case Completion::LosslessPart:
            return Text(Msg::CompletedLosslessPart)
                .arg(InterfaceLocale().toString(m_losslessDb, 'f', 1),
                     InterfaceLocale().toString(m_askedDb, 'f', 1));
        case Completion::AlreadyLoudest:
            return Text(Msg::CompletedAlreadyLoudest);
        case Completion::ToLoudness:
            if (m_album)
                return Text(Msg::CompletedAlbumToLoudness)
                    .arg(SignedLevel(m_gainDb, 1), Level(m_targetLufs, 0));
            return Text(Msg::CompletedToLoudness).arg(SignedLevel(m_gainDb, 1), Level(m_targetLufs, 0));
        case Completion::Raised:
            if (m_album)
                return Text(Msg::CompletedAlbumRaised).arg(SignedLevel(m_gainDb, 1));
            return Text(Msg::CompletedRaised).arg(SignedLevel(m_gainDb, 1));
        case Completion::PeaksLowered:
            return Text(Msg::CompletedPeaksLowered).arg(SignedLevel(m_gainDb, 1));
        case Completion::MissedTarget:
            // Three numbers in a fixed order: gain applied, loudness reached, loudness aimed at.
            // Both sentences take them alike.
            if (m_album)
                return Text(Msg::CompletedAlbumMissedTarget)
                    .arg(SignedLevel(m_gainDb, 1), Level(m_reachedLufs, 1), Level(m_targetLufs, 0));
            return Text(Msg::CompletedMissedTarget)
                .arg(SignedLevel(m_gainDb, 1), Level(m_reachedLufs, 1), Level(m_targetLufs, 0));
        case Completion::LosslessUndone:
            return Text(Msg::CompletedLosslessUndone);
        case Completion::VoicesEvened:
            return Text(Msg::CompletedVoicesEvened);
        case Completion::VoicesToLoudness:
            return Text(Msg::CompletedVoicesToLoudness).arg(Level(m_targetLufs, 0));
        case Completion::TagsWritten:
            // Tests whether an album gain was set, not its size: an album gain of 0 dB still gets
            // the album sentence. The m_album flag is not consulted here.
            if (m_albumGainDb)
                return Text(Msg::CompletedAlbumTagsWritten)
                    .arg(SignedLevel(m_gainDb, 1), SignedLevel(*m_albumGainDb, 1));
            return Text(Msg::CompletedTagsWritten).arg(SignedLevel(m_gainDb, 1));
        }
        break;
    case State::Failed:
        switch (m_failure) {
        case Failure::None:
            // A failure without a cause leaves the switch and gets the general sentence below.
            break;
        case Failure::FileNotFound:
            return Text(Msg::FileNotFound);
        case Failure::CannotConvert:
            return Text(Msg::CannotConvert);
        case Failure::CannotCopyToTemp:
            return Text(Msg::CannotCopyToTemp);
        case Failure::CannotStartEncoder:
            return ReasonText(Msg::ReasonCannotStart, kCannotStartEncoder, withPhrase);
        case Failure::CannotWriteOutputFolder:
            return Text(Msg::CannotWriteOutputFolder);
        case Failure::Error:
            return ErrorText(m_phrase, withPhrase);
        case Failure::NeedsTooMuchGain:
            return Text(Msg::NeedsTooMuchGain);
        case Failure::NoLoudnessTagPlace:
            return Text(Msg::NoLoudnessTagPlace);
        }
        break;
    }
    return Text(Msg::CannotConvert);
}

// Gives the reason without its "Error:" label. The result is empty for a status that has not
// failed, for failures with a sentence of their own, and for a phrase with no known reason.
QString RowStatus::reason() const {
    const Message* reason = nullptr;
    if (m_state == State::Failed && m_failure == Failure::Error)
        reason = ReasonForErrorPhrase(m_phrase);
    else if (m_state == State::Failed && m_failure == Failure::CannotStartEncoder)
        reason = &Msg::ReasonCannotStart;
    if (!reason)
        return QString();
    // The reason follows "Error:" in lower case; alone it starts a sentence.
    QString sentence = Text(*reason);
    // Indexing the first character needs one to be there, so an empty translation is returned as
    // it is.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    return sentence;
}

// Doubles are compared exactly, so lossless gains of 7.52 and 7.54 dB differ although both are
// shown as 7.5. A new field that affects the text must be added here, or two statuses that read
// differently would count as equal.
bool RowStatus::operator==(const RowStatus& other) const {
    return m_state == other.m_state && m_completion == other.m_completion &&
           m_failure == other.m_failure && m_boostPercent == other.m_boostPercent &&
           m_losslessDb == other.m_losslessDb && m_askedDb == other.m_askedDb &&
           m_gainDb == other.m_gainDb && m_targetLufs == other.m_targetLufs &&
           m_reachedLufs == other.m_reachedLufs && m_album == other.m_album &&
           m_albumGainDb == other.m_albumGainDb &&
           m_phrase == other.m_phrase;
}
