#include "gui/FileSize.h"
#include "texts/InterfaceLanguage.h"
#include "platform/Folders.h"

#include <QLocale>
#include <gtest/gtest.h>

// ---- FormatFileSize ----------------------------------------------------------

// Sizes follow the interface language (the shipped language files), never
// the system's locale, which is set to German here to tell the two apart.
class FormatFileSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(saved); }
    void useLanguage(const char* name) {
        language.setFile(LanguageFilePath(QString::fromUtf8(name)));
    }
    QLocale saved;
    InterfaceLanguage language;
};

TEST_F(FormatFileSizeTest, ThresholdsAndRounding) {
    const std::pair<qint64, QString> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},
        {-1, "-1 byte"}, // as "minus one byte": CLDR's English "one" is any 1 or -1
        {1024, "1024 bytes"},
        {1025, "1 KB"},          {1536, "1.5 KB"},
        {1152, "1.13 KB"}, // 1.125: half rounds away from zero
        {2047, "2 KB"},    // 1.999 rounds up, no decimals left
        {1048576, "1024 KB"},    {1048577, "1 MB"},
        {2097152, "2 MB"},       {5347737, "5.1 MB"},
        {1073741824, "1024 MB"}, {1073741825, "1 GB"},
        {3221225472LL, "3 GB"},  {1099511627776LL, "1024 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(FormatFileSize(size), text) << size;
}

TEST_F(FormatFileSizeTest, WrittenInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        qint64 size;
        const char* text;
    };
    const Case cases[] = {
        {"Deutsch", 90112000, "85,94 MB"},
        {"Deutsch", 0, "0 Byte"},
        {"Deutsch", 1, "1 Byte"},
        {"Deutsch", 1234567890, "1,15 GB"},
        {"Deutsch", 1024 * 1024 * 1000, "1000 MB"}, // no group separator
        {"Français", 1536, "1,5\u00a0Ko"},
        {"Русский", 1000, "1000 байт"},
        {"Русский", 1, "1 байт"},
        {"Русский", 2, "2 байта"},
        {"Русский", 1022, "1022 байта"},
        {"Polski", 22, "22 bajty"},
        {"Polski", 25, "25 bajtów"},
        {"Français", 1, "1 octet"},
        {"Français", 2, "2 octets"},
        {"Русский", 5347737, "5,1 МБ"},
        {"简体中文", 5347737, "5.1 MB"},
        {"Português", 0, "0 B"},
        {"English", 5347737, "5.1 MB"},
    };
    for (const Case& c : cases) {
        useLanguage(c.language);
        EXPECT_EQ(FormatFileSize(c.size), QString::fromUtf8(c.text)) << c.language << " " << c.size;
    }
}
