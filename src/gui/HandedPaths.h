#pragma once

// What a later start hands to the open window over the single-instance
// socket: one absolute path per line in UTF-8, an empty line at the end.
// The reader takes the bytes as they arrive, each byte looked at once, and
// keeps only the unfinished line and the paths read so far, so a long or
// endless message costs no more than its size. Lines that cannot be a path
// handed by our own program (not UTF-8, not absolute, holding a NUL) are
// dropped; a message past the limits is refused whole.

#include <QByteArray>
#include <QStringList>

class HandedPathsReader {
public:
    // The most a message may hold; a start with more paths opens its own
    // window rather than hand them over.
    static constexpr int kMaxPaths = 10000;
    static constexpr qsizetype kMaxBytes = qsizetype(16) * 1024 * 1024;

    enum class State {
        Reading,  // the end line has not come yet
        Complete, // the end line came: paths() is the list
        Refused,  // past a limit: nothing of it is taken
    };

    // Takes the next bytes; bytes after the end line are ignored.
    State feed(const char* data, qsizetype size);
    State state() const { return m_state; }
    // The paths of the good lines, in order.
    const QStringList& paths() const { return m_paths; }
    // How many lines were dropped as not being a path.
    int dropped() const { return m_dropped; }

private:
    void takeLine();

    QByteArray m_line;
    QStringList m_paths;
    qsizetype m_bytes = 0;
    int m_lines = 0;
    int m_dropped = 0;
    State m_state = State::Reading;
};

// The message for `paths` (absolute): empty when the list cannot be handed
// whole (a path holding a line break, more than the limits allow).
QByteArray HandOffMessage(const QStringList& paths);
