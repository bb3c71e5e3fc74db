#include "engine/ffmpeg/LogText.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

// ---- TimeTextToSeconds -------------------------------------------------------

struct TimeCase {
    const char* text;
    int seconds;
};

class TimeTextValid : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextValid, GivesWholeSeconds) {
    EXPECT_EQ(TimeTextToSeconds(QString::fromUtf8(GetParam().text)), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextValid,
    ::testing::Values(TimeCase{"", 0}, TimeCase{"00:00:00", 0}, TimeCase{"01:02:03", 3723},
                      TimeCase{"00:61:00", 3660},    // no field has an upper bound
                      TimeCase{"100:00:99", 360099}, //
                      TimeCase{"00:00:07.99", 7},    // the fraction is cut, not rounded
                      TimeCase{"00:03:25\r\n", 205}, // a line end is a separator
                      TimeCase{" 00 01 02", 62},     // so are blanks
                      TimeCase{"00::01:02", 62},     // empty fields do not count
                      TimeCase{"00:01:02:99", 62})); // fields after the third are ignored

class TimeTextInvalid : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(TimeTextInvalid, ThrowsAConversionError) {
    const QString text = QString::fromUtf8(GetParam().first);
    try {
        TimeTextToSeconds(text);
        ADD_FAILURE() << "no error for " << GetParam().first;
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.text(), QString::fromUtf8(GetParam().second));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextInvalid,
    ::testing::Values(std::make_pair("abc", "'abc' is not a valid time value"),
                      std::make_pair("00:05", "'00:05' is not a valid time value"),
                      std::make_pair("   ", "'   ' is not a valid time value"),
                      std::make_pair("N/A:00:00", "'N/A' is not a valid integer value"),
                      std::make_pair("00:1.5:00", "'1.5' is not a valid integer value"),
                      std::make_pair("00:00:x2", "'x2' is not a valid floating point value"),
                      std::make_pair("00:00:nan", "'nan' is not a valid floating point value"),
                      std::make_pair("99999999:00:00", "'99999999:00:00' is out of range")));

// ---- TextBetween -------------------------------------------------------------

TEST(TextBetween, MarkersInOrder) {
    const QString line = "size=  512kB time=00:01:02.50 bitrate= 128.0kbits/s";
    struct Case {
        QString text, start, end, expected;
    };
    const Case cases[] = {
        {line, "time=", " bitrate=", "00:01:02.50"},
        // The end marker counts only after the start marker.
        {" bitrate= x time=00:00:01", "time=", " bitrate=", ""},
        {"a bitrate= time=00:00:03 bitrate= z", "time=", " bitrate=", "00:00:03"},
        // The end marker may not overlap the start marker.
        {"x=y=", "x=", "=", "y"},
        {"time= bitrate=", "time=", " bitrate=", ""},
        {line, "Duration: ", ", ", ""},
        {"Duration: 00:03:25.47, start: 0", "Duration: ", ", ", "00:03:25.47"},
        {"Duration: 00:03:25.47", "Duration: ", ", ", ""},
        {"TIME=00:00:01 bitrate=", "time=", " bitrate=", ""}, // letter case counts
        {line, "", " bitrate=", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.text.toStdString();
}

// ---- LastLines ---------------------------------------------------------------

TEST(LastLines, NewestFirstEachEndedByCrLf) {
    struct Case {
        QString text;
        int count;
        QString expected;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"one", 3, "one\r\n"},
        {"one\ntwo", 3, "two\r\none\r\n"},
        {"one\ntwo\n", 3, "two\r\none\r\n"}, // the last line end makes no empty line
        {"a\rb\nc\r\nd", 4, "d\r\nc\r\nb\r\na\r\n"},
        {"a\r\n\r\nb", 3, "b\r\n\r\na\r\n"}, // an empty line inside counts
        {"1\n2\n3\n4\n5", 3, "5\r\n4\r\n3\r\n"},
        // FFmpeg ends progress lines with CR and only the last with LF.
        {"Duration: x\ntime=1 \rtime=2 \rtime=3 \n", 3, "time=3 \r\ntime=2 \r\ntime=1 \r\n"},
        {"\n", 3, "\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastLines(c.text, c.count), c.expected) << c.text.toStdString();
}
