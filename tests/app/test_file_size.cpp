/*
 * Checks the text FormatFileSize gives for sizes around each unit's threshold and that it follows
 * the default locale, which the fixture sets to US English before each test and puts back
 * afterwards.
 */
#include "app/FileSize.h"

#include <QLocale>
#include <gtest/gtest.h>

// ---- FormatFileSize ----------------------------------------------------------

class FormatFileSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST_F(FormatFileSizeTest, ThresholdsAndRounding) {
    // A larger unit starts one byte past its threshold: 1024 is still bytes, 1025 is 1.001 KB and
    // prints as 1 KB. 5347737 is just under 5.1 MB and rounds up to it.
    const std::pair<qint64, QString> cases[] = {
        {0, " bytes"},           {1, "1 bytes"},
        {-1, "-1 bytes"},        {1024, "1024 bytes"},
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

TEST_F(FormatFileSizeTest, UsesTheLocaleDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    EXPECT_EQ(FormatFileSize(1536), "1,5 KB");
    // 1234567890 / 1073741824 is 1.1498, which two decimals show as 1,15.
    EXPECT_EQ(FormatFileSize(1234567890), "1,15 GB");
    EXPECT_EQ(FormatFileSize(1024 * 1024 * 1000), "1000 MB"); // no group separator
}
