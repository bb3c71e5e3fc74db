/*
 * Checks the URLs built from targets, which folders get opened and what a folder picker hands
 * back. The fixture installs an opener that only appends to a shared list, and the tests read that
 * list to see what was opened.
 */
#include "gui/DesktopShell.h"

#include "TestEnvironment.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QList<QUrl> g_opened;

void RecordOpen(const QUrl& url) {
    g_opened << url;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened.clear();
        SetUrlOpener(&RecordOpen);
    }
    // Runs after a failed ASSERT too, so neither hook outlives its test.
    void TearDown() override {
        SetUrlOpener(nullptr);
        SetFolderPicker(nullptr);
    }
};

} // namespace

// What the desktop is given decides whether the right page or folder opens:
// a name with "#" or "?" must stay a file name, a bare host an address.
TEST_F(ShellTest, TargetsBecomeTheAddressesTheDesktopOpens) {
    const struct {
        const char* target;
        const char* url;
    } cases[] = {
        {"https://example.org/page?a=1&b=2", "https://example.org/page?a=1&b=2"},
        {"loudmill.example.org", "http://loudmill.example.org"},
        {"/home/me/Music/a b#1?.mp3", "file:///home/me/Music/a%20b%231%3F.mp3"},
        {"/home/me/Müsik/", "file:///home/me/M%C3%BCsik/"},
    };
    for (const auto& c : cases) {
        // FullyEncoded keeps the escapes visible: "#" must show as %23, and "ü" as its two UTF-8
        // bytes, %C3%BC.
        EXPECT_EQ(DesktopUrlFor(QString::fromUtf8(c.target)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.url))
            << c.target;
    }
    OpenUrl("loudmill.example.org");
    // ASSERT, not EXPECT: with an empty list, reading g_opened[0] next would be out of range.
    ASSERT_EQ(g_opened.size(), 1);
    EXPECT_EQ(g_opened[0], QUrl("http://loudmill.example.org"));
}

TEST_F(ShellTest, OpenFolderOnlyOpensExistingFolders) {
    const QString folder = MakeTestFolder("open me");
    OpenFolder(folder + "/missing");
    OpenFolder(QString());
    OpenFolder(folder);
    // Three calls but one record: the missing and the empty path left nothing.
    ASSERT_EQ(g_opened.size(), 1);
    EXPECT_EQ(g_opened[0], QUrl::fromLocalFile(folder));
}

TEST_F(ShellTest, BrowseForFolderUsesTheInstalledPicker) {
    SetFolderPicker([](const QString& title, QWidget*, QString& folder) {
        // Returns before writing to folder, so "/before" must survive a cancel.
        if (title == "cancel")
            return false;
        folder = "/chosen/folder";
        return true;
    });
    QString folder = "/before";
    EXPECT_FALSE(BrowseForFolder("cancel", nullptr, folder));
    EXPECT_EQ(folder, "/before");
    EXPECT_TRUE(BrowseForFolder("Output folder", nullptr, folder));
    EXPECT_EQ(folder, "/chosen/folder");
}
