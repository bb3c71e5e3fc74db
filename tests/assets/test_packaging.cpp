// What the package ships besides the program: the AppStream metainfo passes
// the validator that software centres use, and the man page renders without
// a single warning.

#include "TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString PackagingFile(const char* name) {
    return QStringLiteral(LOUDMILL_PACKAGING_DIR "/") + QString::fromLatin1(name);
}

// The tool, or empty when it is not installed here.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

TEST(Metainfo, PassesTheValidatorWithoutRemarks) {
    const QString validator = Tool("appstreamcli");
    if (validator.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed";
    QString output;
    const int code = RunTool(validator,
                             {"validate", "--no-color", "--no-net", "--pedantic", "--strict",
                              PackagingFile("org.example.loudmill.metainfo.xml")},
                             &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    // Errors, warnings, infos and pedantic remarks each start a line.
    for (const char* mark : {"E: ", "W: ", "I: ", "P: "})
        EXPECT_FALSE(output.contains(QString::fromLatin1(mark))) << output.toStdString();
}

TEST(Metainfo, LaunchesTheShippedDesktopEntry) {
    QFile metainfo(PackagingFile("org.example.loudmill.metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QByteArray xml = metainfo.readAll();
    EXPECT_TRUE(xml.contains("<id>org.example.loudmill</id>"));
    EXPECT_TRUE(xml.contains("<launchable type=\"desktop-id\">loudmill.desktop</launchable>"));
    EXPECT_TRUE(QFile::exists(PackagingFile("loudmill.desktop")));
}

TEST(ManPage, RendersWithoutWarnings) {
    const QString groff = Tool("groff");
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed";
    QString output;
    // -ww: every warning; -z: no output but the warnings.
    const int code =
        RunTool(groff, {"-man", "-Tutf8", "-ww", "-z", PackagingFile("loudmill.1")}, &output);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output.toStdString(), "");
}

TEST(ManPage, DocumentsTheBatchModeAndItsExitCodes) {
    QFile page(PackagingFile("loudmill.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (const char* option :
         {"batch", "format", "volume", "loudness", "clip", "lossless\\-mp3", "no\\-lossless\\-mp3", "undo\\-lossless",
          "bitrate", "rate", "output", "same\\-folder", "keep\\-tree", "name", "if\\-exists",
          "jobs", "defaults", "lang", "quiet", "null", "help", "version"})
        EXPECT_TRUE(text.contains(QStringLiteral("\\-\\-") + QString::fromLatin1(option)))
            << option;
    EXPECT_TRUE(text.contains(".SH EXIT STATUS"));
    for (const char* status : {"0", "1", "2", "129, 130, 141, 143"})
        EXPECT_TRUE(text.contains(QStringLiteral(".B ") + QString::fromLatin1(status))) << status;
}
