#include "texts/Messages.h"

#include "texts/LanguageText.h"

QString Text(const Message& message) {
    return TranslatedText(QString::fromLatin1(message.key), QString::fromUtf8(message.defaultText));
}
