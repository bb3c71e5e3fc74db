// The "Scan folders..." window on a real tree: the mask, the recursion, the
// duplicate rule of Add, and how it is opened.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/DesktopShell.h"
#include "gui/MainWindow.h"
#include "gui/ScanFolderWindow.h"
#include "engine/ffmpeg/AudioFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Drives the scan window through a real main window and judges each result by the rows that end up
// in the file list. One folder tree is built before the first test and shared by the tests, while
// each test gets its own main window and so starts with an empty list. A test opens the scan
// window, fills in folder and mask, clicks and waits, since the scan goes on after the click
// returns. This variable is the answer of the replaced folder picker: set it before clicking
// Browse, and leave it empty for a cancelled choice.
QString g_pickedFolder;

// root/ a.mp3 B.WAV c.txt d.Flac noext
//       sub/ e.mp3 f.ogg   sub/deep/ g.MP3
//       loop -> root       (a link back up: scanned once only)
QString MakeTree() {
    const QString root = MakeTestFolder("tree");
    QDir().mkpath(root + "/sub/deep");
    // The extensions mix upper and lower case so that masks must match regardless of case; c.txt,
    // noext and f.ogg match none of the masks the tests type.
    for (const char* name : {"a.mp3", "B.WAV", "c.txt", "d.Flac", "noext", "sub/e.mp3", "sub/f.ogg",
                             "sub/deep/g.MP3"}) {
        // A failed write ends the whole program, because a partial tree would make the expected
        // lists below meaningless.
        if (!WriteTestFile(root + "/" + name, "data"))
            qFatal("cannot write %s", name);
    }
    // A scan that followed this link without remembering visited folders would list a.mp3 again as
    // loop/a.mp3, and so on without end.
    if (!QFile::link(root, root + "/loop"))
        qFatal("cannot make the link");
    return root;
}

} // namespace

class ScanFolderTest : public QObject {
    Q_OBJECT

    QString m_root;
    std::unique_ptr<MainWindow> m_form;

    // Joins folder and caption with nothing between, so the model's folder must end in a slash:
    // "root/sub/" and "e.mp3" give "root/sub/e.mp3". Paths come in row order, so comparing the
    // result checks the order of the list too.
    QStringList listedPaths() const {
        QStringList result;
        for (int r = 0; r < m_form->model()->rowCount(); ++r)
            result << m_form->model()->folder(r) + m_form->model()->caption(r);
        return result;
    }

    ScanFolderWindow* openWindow() {
        m_form->chooseFolderToAdd();
        ScanFolderWindow* window = m_form->scanFolderWindow();
        // QVERIFY returns without a value when it fails, which a function returning a pointer
        // cannot do, hence the lambda. A failure is recorded, but the window is still returned.
        [&] { QVERIFY(window->isVisible()); }();
        return window;
    }

    // Fits only scans that leave nothing out, since the window stays open otherwise and the wait
    // at the end fails. The folder is the shared tree in each case.
    void scan(ScanFolderWindow* window, const QString& mask, bool recursive) {
        window->folderEdit->setText(m_root);
        window->maskEdit->setText(mask);
        window->recursiveBox->setChecked(recursive);
        QTest::mouseClick(window->scanButton, Qt::LeftButton);
        QTRY_VERIFY(!window->isVisible()); // closes once the files are in
    }

private slots:
    void initTestCase() {
        m_root = MakeTree();
        // Stands in for the folder dialog, which would wait for a user. It reads the global at
        // each call, so a test can change the answer between two clicks.
        SetFolderPicker([](const QString&, QWidget*, QString& folder) {
            folder = g_pickedFolder;
            return !folder.isEmpty();
        });
    }

    void init() {
        m_form = std::make_unique<TestMainWindow>();
        m_form->show();
    }
    void cleanup() { m_form.reset(); }

    void startsWithTheDefaultsAndNamedControls() {
        ScanFolderWindow window;
        QCOMPARE(window.windowTitle(), QString("Scan folders..."));
        // Every kind of file the conversion reads, in subfolders too.
        const QStringList patterns = window.maskEdit->text().split(';');
        // Equal counts together with the loop below mean one pattern for each extension and no
        // extra one.
        QCOMPARE(patterns.size(), InputExtensions().size());
        for (const QString& extension : InputExtensions())
            QVERIFY2(patterns.contains("*." + extension), qPrintable(extension));
        QVERIFY(window.recursiveBox->isChecked());
        for (const char* name :
             {"lblFolder", "edFolder", "btnBrowse", "lblMask", "edMask", "cbxRecursive", "btnScan"})
            QVERIFY2(window.findChild<QWidget*>(name), name);
        QCOMPARE(window.recursiveBox->text(), QString("Also scan subfolders"));
        // The window was never shown, so isVisible() would be false for every control; isHidden()
        // tells whether this one was hidden on purpose.
        QVERIFY(window.scanProgressBar->isHidden());
        QVERIFY(window.cancelButton->isHidden());
    }

    void scansOneFolderByMaskIgnoringCase() {
        scan(openWindow(), "*.mp3;*.wav", false);
        // sub/e.mp3 stays out without recursion. The expected order ignores case: by bytes, "B"
        // would come before "a".
        QCOMPARE(listedPaths(), QStringList({m_root + "/a.mp3", m_root + "/B.WAV"}));
        QVERIFY(m_form->removeButton->isEnabled());
        QVERIFY(m_form->clearButton->isEnabled());
    }

    void scansSubfoldersOnceEachThroughLinks() {
        // Blanks around the patterns and the capitals in the mask must make no difference.
        scan(openWindow(), " *.MP3 ; *.wav ", true);
        QCOMPARE(listedPaths(), QStringList({m_root + "/a.mp3", m_root + "/B.WAV",
                                             m_root + "/sub/e.mp3", m_root + "/sub/deep/g.MP3"}));
    }

    void aSecondScanAddsOnlyWhatIsNotListed() {
        scan(openWindow(), "*.mp3", false);
        scan(openWindow(), "*.mp3;*.flac", true);
        // The second scan matches four files, but a.mp3 is already in row 0, so three are added
        // after it.
        QCOMPARE(listedPaths(), QStringList({m_root + "/a.mp3", m_root + "/d.Flac",
                                             m_root + "/sub/e.mp3", m_root + "/sub/deep/g.MP3"}));
    }

    void missingFolderKeepsTheWindowOpen() {
        ScanFolderWindow* window = openWindow();
        window->folderEdit->setText(m_root + "/nothing-here");
        QTest::mouseClick(window->scanButton, Qt::LeftButton);
        QTRY_VERIFY(window->scanButton->isEnabled());
        QVERIFY(window->isVisible());
        QCOMPARE(window->progressLabel->text(), QString("The folder does not exist"));
        QCOMPARE(m_form->model()->rowCount(), 0);
    }

    void cancelAddsNothingAndKeepsTheWindow() {
        ScanFolderWindow* window = openWindow();
        window->folderEdit->setText(m_root);
        window->recursiveBox->setChecked(true);
        QTest::mouseClick(window->scanButton, Qt::LeftButton);
        // Working: the busy bar and Cancel show, the inputs wait.
        QVERIFY(window->isScanning());
        QVERIFY(window->scanProgressBar->isVisible());
        QVERIFY(window->cancelButton->isVisible());
        QVERIFY(!window->scanButton->isEnabled());
        QVERIFY(!window->folderEdit->isEnabled());
        QTest::mouseClick(window->cancelButton, Qt::LeftButton);
        // Cancel only asks the scan to stop; the controls come back once it has.
        QTRY_VERIFY(!window->isScanning());
        QVERIFY(window->isVisible());
        QVERIFY(window->scanButton->isEnabled());
        QVERIFY(window->scanProgressBar->isHidden());
        QCOMPARE(window->progressLabel->text(), QString("Scan cancelled"));
        QCOMPARE(m_form->model()->rowCount(), 0);

        // Closing during a scan ends it and closes once it has stopped.
        QTest::mouseClick(window->scanButton, Qt::LeftButton);
        window->reject();
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(m_form->model()->rowCount(), 0);
    }

    // What the scan had to leave out is counted in the window, which stays
    // open for it, and Details lists each path with its reason; the files it
    // could read are in the list already.
    void leftOutFilesAreCountedAndListed() {
        const QString root = MakeTestFolder("with-bad-names");
        QVERIFY(WriteTestFile(root + "/ok.mp3", "data"));
        const QByteArray native = QFile::encodeName(root);
        // The byte 0xFF cannot occur in UTF-8, so the name has no faithful QString form. It is
        // kept as bytes and created with open() instead of QFile.
        const QByteArray bad = native + "/bad\xff.mp3";
        // Qt's removal of the test folder cannot name it: removed by its bytes.
        const auto removeBad = qScopeGuard([&] { ::unlink(bad.constData()); });
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The link's name matches the mask but its target does not exist, which makes it the
        // second unreadable entry.
        QVERIFY(::symlink("gone.mp3", (native + "/dangling.mp3").constData()) == 0);

        ScanFolderWindow* window = openWindow();
        QVERIFY(window->detailsButton->isHidden());
        window->folderEdit->setText(root);
        window->maskEdit->setText("*.mp3");
        QTest::mouseClick(window->scanButton, Qt::LeftButton);
        QTRY_VERIFY(!window->isScanning());
        QVERIFY(window->isVisible());
        QCOMPARE(window->progressLabel->text(), QString("2 files or folders could not be read"));
        QCOMPARE(listedPaths(), QStringList{root + "/ok.mp3"});
        QVERIFY(window->detailsButton->isVisible());

        QTest::mouseClick(window->detailsButton, Qt::LeftButton);
        auto* list = window->findChild<QPlainTextEdit*>("memSkipped");
        QVERIFY(list);
        QVERIFY(list->isVisible());
        const QStringList lines = list->toPlainText().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.contains("Skipped: cannot be read\t" + root + "/dangling.mp3"));
        // The bad byte is shown as the four characters \xFF, and a tab separates the reason from
        // the path.
        QVERIFY(lines.contains(
            "Skipped: the name is not valid text in this system's encoding\t" + root +
            "/bad\\xFF.mp3"));
        list->window()->close();

        // A scan with nothing left out closes as before.
        scan(window, "*.mp3", false);
    }

    void browsePutsThePickedFolderInTheBox() {
        ScanFolderWindow* window = openWindow();
        window->folderEdit->setText("/before");
        g_pickedFolder.clear(); // cancelled picker leaves the text
        QTest::mouseClick(window->browseButton, Qt::LeftButton);
        QCOMPARE(window->folderEdit->text(), QString("/before"));
        g_pickedFolder = m_root + "/sub";
        QTest::mouseClick(window->browseButton, Qt::LeftButton);
        QCOMPARE(window->folderEdit->text(), m_root + "/sub");
    }

    void opensWithTheShortcutOnlyWhileAddIsPossible() {
        // Shortcuts reach only the active window, so without this the first check could pass for
        // the wrong reason.
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->showRunState(RunState::Running);
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m_form->scanFolderWindow()->isVisible());
        // The same keys now open the window, which shows that the run state alone held them back.
        m_form->showRunState(RunState::Idle);
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(m_form->scanFolderWindow()->isVisible());
    }
};

LOUDMILL_QTEST_MAIN(ScanFolderTest)

#include "test_scan_folder.moc"
