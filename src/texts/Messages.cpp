/*
 * Unpacks a message's Latin-1 key and UTF-8 built-in texts for the language file lookup.
 */
#include "texts/Messages.h"

#include "texts/LanguageText.h"

QString Text(const Message& message) {
    return TranslatedText(QString::fromLatin1(message.key), QString::fromUtf8(message.defaultText));
}

QString Text(const CountMessage& message, qint64 count) {
    return TranslatedCountText(QString::fromLatin1(message.key), count,
                               QString::fromUtf8(message.one), QString::fromUtf8(message.other));
}

QString TextLines(const Message& message) {
    // Runs after the lookup, so the two characters become a line break in built-in texts too.
    return Text(message).replace(QLatin1String("\\n"), QLatin1String("\n"));
}
