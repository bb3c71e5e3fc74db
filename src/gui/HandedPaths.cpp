/*
 * Reads and writes a list of paths as newline-terminated UTF-8 lines closed by an empty line.
 * feed() cuts arriving bytes into lines and takeLine() judges each finished one; once the state
 * leaves Reading, later bytes change nothing.
 */
#include "gui/HandedPaths.h"

#include <QStringDecoder>

#include <cstring>

HandedPathsReader::State HandedPathsReader::feed(const char* data, qsizetype size) {
    if (m_state != State::Reading || size <= 0)
        return m_state;
    m_bytes += size;
    if (m_bytes > kMaxBytes) {
        m_state = State::Refused;
        return m_state;
    }
    const char* end = data + size;
    while (data < end && m_state == State::Reading) {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
        // The unfinished line waits in m_line for the next call: "/a" and then "b\n" give "/ab".
        if (!newline) {
            m_line.append(data, end - data);
            break;
        }
        m_line.append(data, newline - data);
        data = newline + 1;
        takeLine();
    }
    return m_state;
}

void HandedPathsReader::takeLine() {
    if (m_line.isEmpty()) {
        m_state = State::Complete;
        return;
    }
    // Dropped lines count towards the limit too.
    if (++m_lines > kMaxPaths) {
        m_state = State::Refused;
        m_paths.clear();
        return;
    }
    // Checked on the bytes, so that nothing the decoder leaves out (a byte
    // order mark) can stand before the "/".
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString path = m_line.startsWith('/') && !m_line.contains('\0') ? utf8.decode(m_line)
                                                                          : QString();
    if (path.isEmpty() || utf8.hasError())
        ++m_dropped;
    else
        m_paths << path;
    m_line.clear();
}

QByteArray HandOffMessage(const QStringList& paths) {
    if (paths.size() > HandedPathsReader::kMaxPaths)
        return {};
    QByteArray data;
    for (const QString& path : paths) {
        // A line break inside a path would reach the reader as two lines.
        if (path.contains(u'\n'))
            return {};
        data += path.toUtf8() + '\n';
    }
    data += '\n'; // an empty line ends the list
    // The limits are the reader's own, the final empty line included, so a message built here is
    // not refused for its size.
    return data.size() > HandedPathsReader::kMaxBytes ? QByteArray() : data;
}
