#pragma once

// Where one listed file stands, as a value. The row keeps the value and its
// text is made in the language selected at the moment it is shown, so that
// a language switch re-captions every row and code that asks "has this file
// been started?" never compares translated words.
//
// A new state is one more enumerator and its cases in text() and shortText().

#include <QString>

#include <optional>

class RowStatus {
public:
    enum class State {
        Ready,      // listed, not started in this run
        Analysing,  // the first pass measures the file's level
        Converting, // the encoder (or the lossless MP3 edit) is at work
        Completed,  // the output is written; see Completion
        Stopped,    // Stop or the window's close ended it
        Failed,     // see Failure
        NotStarted, // the run ended (Stop, a signal) before this file's turn
        Skipped,    // a file was already at the output's path and the user keeps it
    };
    // How a completed file came out.
    enum class Completion {
        Plain,      // the chosen change, nothing more to say
        Boosted,    // the level was raised by boostPercent()
        Lossless,   // the MP3's frames were raised by losslessDb() dB
        LeftSilent, // nothing to raise: left at its level
        LosslessPart,   // losslessDb() of the asked askedDb(): more would clip
        AlreadyLoudest, // a boost was asked, none could be applied without clipping
        ToLoudness,     // gainDb() brought it to targetLufs()
        Raised,         // a limited boost raised the level by gainDb(), measured
        PeaksLowered,   // only the peaks were lowered; the level changed by gainDb()
        MissedTarget,   // gainDb() brought it to reachedLufs(), not to targetLufs()
        LosslessUndone, // an earlier lossless MP3 change was taken back
        VoicesEvened,   // the voice leveller ran, then the chosen boost
        VoicesToLoudness, // the voice leveller ran, then gainDb() to targetLufs()
        TagsWritten,    // the audio copied as it is, gainDb() written as its track gain
    };
    // Why a file failed.
    enum class Failure {
        None,
        FileNotFound,
        CannotConvert,
        CannotCopyToTemp,
        CannotStartEncoder,
        CannotWriteOutputFolder, // the folder refused the output (rights, read-only)
        Error, // the encoder's or the system's own phrase, kept in errorPhrase()
        NeedsTooMuchGain, // a loudness target more than +30 dB away: not converted
        NoLoudnessTagPlace, // tags only, on a format with no tag for the values
    };

    RowStatus() = default; // Ready

    static RowStatus ready() { return RowStatus(); }
    static RowStatus analysing() { return RowStatus(State::Analysing); }
    static RowStatus converting() { return RowStatus(State::Converting); }
    static RowStatus stopped() { return RowStatus(State::Stopped); }
    static RowStatus notStarted() { return RowStatus(State::NotStarted); }
    static RowStatus skipped() { return RowStatus(State::Skipped); }
    static RowStatus completed(Completion how = Completion::Plain);
    static RowStatus completedWithBoost(int percent);
    static RowStatus completedLossless(double db);
    static RowStatus completedSilent() { return completed(Completion::LeftSilent); }
    static RowStatus completedLosslessPart(double db, double askedDb);
    static RowStatus completedAlreadyLoudest() { return completed(Completion::AlreadyLoudest); }
    static RowStatus completedToLoudness(double gainDb, int targetLufs);
    static RowStatus completedRaised(double gainDb);
    static RowStatus completedPeaksLowered(double levelChangeDb);
    static RowStatus completedMissedTarget(double gainDb, double reachedLufs, int targetLufs);
    static RowStatus completedLosslessUndone() { return completed(Completion::LosslessUndone); }
    static RowStatus completedVoicesEvened() { return completed(Completion::VoicesEvened); }
    static RowStatus completedVoicesToLoudness(double gainDb, int targetLufs);
    static RowStatus completedTagsWritten(double trackGainDb);
    // The same completion for a track of an album: the change is the album's
    // one gain, as this file measured it.
    RowStatus inAlbum() const;
    // Tags only in album mode: the album's gain written beside the track's.
    RowStatus withAlbumGain(double albumGainDb) const;
    // Failure::Error takes its phrase through error().
    static RowStatus failed(Failure why);
    // A failure in the words of the encoder's log or of the system.
    static RowStatus error(const QString& phrase);

    State state() const { return m_state; }
    Completion completion() const { return m_completion; }
    Failure failure() const { return m_failure; }
    int boostPercent() const { return m_boostPercent; }
    double losslessDb() const { return m_losslessDb; }
    double askedDb() const { return m_askedDb; }
    double gainDb() const { return m_gainDb; }
    int targetLufs() const { return m_targetLufs; }
    double reachedLufs() const { return m_reachedLufs; }
    QString errorPhrase() const { return m_phrase; }
    bool isAlbum() const { return m_album; }
    std::optional<double> albumGainDb() const { return m_albumGainDb; }

    bool isReady() const { return m_state == State::Ready; }
    bool isCompleted() const { return m_state == State::Completed; }
    bool isFailed() const { return m_state == State::Failed; }

    // The status as the user reads it in the list, in the language selected
    // now: a failure the run understands is told by its reason alone.
    QString text() const;
    // The state in a word or two ("Done", "Failed"), for the list's narrow
    // Status column; text() or detailedText() says the rest.
    QString shortText() const;
    // The same with the encoder's own phrase after the reason, "Error: the
    // disk is full (No space left on device)": for the details and for
    // scripts, which may search for the phrase.
    QString detailedText() const;
    // For a failure the encoder's phrase or its start explains: the reason
    // alone as a sentence ("No audio found in this file"); empty otherwise.
    QString reason() const;

    bool operator==(const RowStatus& other) const;
    bool operator!=(const RowStatus& other) const { return !(*this == other); }

private:
    explicit RowStatus(State state) : m_state(state) {}
    QString describe(bool withPhrase) const;

    State m_state = State::Ready;
    Completion m_completion = Completion::Plain;
    Failure m_failure = Failure::None;
    int m_boostPercent = 0;  // Boosted
    double m_losslessDb = 0; // Lossless, LosslessPart
    double m_askedDb = 0;    // LosslessPart
    double m_gainDb = 0;      // ToLoudness, Raised, PeaksLowered, MissedTarget, TagsWritten
    int m_targetLufs = 0;     // ToLoudness, MissedTarget
    double m_reachedLufs = 0; // MissedTarget; in an album, the album's
    bool m_album = false;
    std::optional<double> m_albumGainDb; // TagsWritten in album mode
    QString m_phrase;
};
