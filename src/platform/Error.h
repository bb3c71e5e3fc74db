#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// An error that escapes to the application's error box. The text is what the
// user reads, so it is kept as a QString and handed out as UTF-8 by what().
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace platform
