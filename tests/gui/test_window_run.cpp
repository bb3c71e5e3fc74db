// A conversion through the real windows: the main window as the run's view,
// the settings window as its options, a file listed through Add, Start, the
// row's statuses and the buttons in each state; a modal dialog that does not
// hold the run up; a close in the middle of a run; finished rows re-captioned
// by a language switch; options changed during a run apply to the next one.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/DesktopShell.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include "gui/QuitQuestion.h"
#include "gui/SettingsWindow.h"
#include "gui/StatusProgressDelegate.h"
#include "settings/Settings.h"
#include "texts/LevelNumbers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

// Lets QCOMPARE show a status as its text when it fails.
char* toString(const RowStatus& status) {
    return QTest::toString(status.text());
}

namespace {

class RecordingEnds : public RunEnd {
public:
    QStringList calls;

protected:
    void powerOff() override { calls << "shutdown"; }
    void playSound(const QString&) override {
        calls << "sound";
        soundEnded();
    }
};

// Which buttons can be pressed, in the order Start, Stop, Add, Remove, Clear,
// Settings.
QString Buttons(const MainWindow& w) {
    QString s;
    for (const QPushButton* b : {w.startButton, w.stopButton, w.addFilesButton, w.removeButton,
                                 w.clearButton, w.settingsButton})
        s += b->isEnabled() ? '1' : '0';
    return s;
}

} // namespace

class WindowRunTest : public QObject {
    Q_OBJECT

    static inline QList<QUrl> s_opened;

    QString m_in, m_out, m_tone, m_long;
    std::unique_ptr<MainWindow> m_main;
    SettingsWindow* m_settings = nullptr;
    RecordingEnds m_ends;
    QStringList m_asked;       // the questions at Start, in order
    bool m_answerYes = true;   // how the user answers them

    void openWindows(const QStringList& chosen) {
        m_main.reset();
        m_main = std::make_unique<TestMainWindow>(TestMainWindow::Language::Stored);
        m_settings = m_main->settingsWindow();
        m_main->setRunEnd(&m_ends);
        m_main->setFileChooser([chosen](QWidget*, const QString&) { return chosen; });
        m_main->setQuestionAsker([this](QWidget*, const QString& text) {
            m_asked << text;
            return m_answerYes;
        });
        m_settings->outputFolderEdit->setText(m_out + "/");
        m_settings->soundBox->setChecked(false);
        // One at a time: the bar follows each file, as it always did.
        m_settings->filesAtOnceList->setCurrentIndex(1);
        m_main->show();
        QTest::mouseClick(m_main->addFilesButton, Qt::LeftButton);
    }
    RowStatus status(int row) const { return m_main->model()->status(row); }
    // The status column as the list shows it.
    QString shownStatus(int row) const {
        const FileListModel* model = m_main->model();
        return model->data(model->index(row, FileListModel::ColStatus), Qt::DisplayRole).toString();
    }
    // Its tooltip: the whole sentence.
    QString statusSentence(int row) const {
        const FileListModel* model = m_main->model();
        return model->data(model->index(row, FileListModel::ColStatus), Qt::ToolTipRole).toString();
    }
    // Chooses a language as the user does, in the settings window's list.
    void chooseLanguage(const QString& name) {
        QComboBox* list = m_settings->languageList;
        const int index = list->findText(name);
        QVERIFY2(index >= 0, qPrintable(name + " is not listed"));
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Clicks Start and handles events until the run has ended.
    void runToEnd() {
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 60000);
    }
    static QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void initTestCase() {
        m_in = MakeTestFolder("in");
        m_out = MakeTestFolder("out");
        m_tone = m_in + "/tone.wav";
        m_long = m_in + "/long.wav";
        QVERIFY(MakeTone(m_tone, 3.0));
        QVERIFY(MakeTone(m_long, 120.0));
        SetUrlOpener([](const QUrl& url) { s_opened << url; });
    }

    void init() {
        m_ends.calls.clear();
        m_asked.clear();
        m_answerYes = true;
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
    }

    void cleanup() { m_main.reset(); }

    // Every listed file is measured at once: the level columns show its
    // loudness and true peak, Change what the options will do and follows
    // them as they change, and a file that is no audio says so before Start.
    // After the run Change shows what the decoded output measured.
    void levelColumnsShowTheMeasurement() {
        const QString text = m_in + "/text.mp3";
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not audio\n");
        file.close();
        openWindows({m_tone, text});
        const FileListModel* model = m_main->model();
        const auto cell = [model](int row, int column) {
            return model->data(model->index(row, column), Qt::DisplayRole).toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(cell(0, FileListModel::ColLoudness).endsWith(" LUFS"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(1, FileListModel::ColStatus), QString("Not audio"), 30000);
        QCOMPARE(model->data(model->index(1, FileListModel::ColStatus), Qt::ToolTipRole).toString(),
                 QString("Not an audio file"));
        QVERIFY(cell(1, FileListModel::ColLoudness).isEmpty());
        const std::optional<SourceMeasurement> measured = model->measurement(0);
        QVERIFY(measured && measured->analysis.loudnessLufs && measured->analysis.truePeakDb);
        const double lufs = *measured->analysis.loudnessLufs;
        QCOMPARE(cell(0, FileListModel::ColLoudness), Level(lufs, 1) + " LUFS");
        QCOMPARE(cell(0, FileListModel::ColPeak), Level(*measured->analysis.truePeakDb, 1) + " dBTP");

        m_settings->volumeList->setCurrentIndex(12); // -16 LUFS
        // The gain in the cell, the target in its tooltip.
        QCOMPARE(cell(0, FileListModel::ColChange), SignedLevel(-16.0 - lufs, 1) + " dB");
        QCOMPARE(model->data(model->index(0, FileListModel::ColChange), Qt::ToolTipRole).toString(),
                 SignedLevel(-16.0 - lufs, 1) + QString::fromUtf8(" dB to \u221216 LUFS"));
        m_settings->volumeList->setCurrentIndex(3); // 250 %: a quiet tone takes it all
        const QString boost = cell(0, FileListModel::ColChange);
        QVERIFY2(boost.startsWith("+7.") && boost.endsWith(" dB"), qPrintable(boost));

        runToEnd();
        QVERIFY(status(0).isCompleted());
        QCOMPARE(cell(0, FileListModel::ColChange),
                 SignedLevel(status(0).gainDb(), 1) + " dB, measured");
        QVERIFY(status(1).isFailed());
    }

    void oneFileThroughTheWindows() {
        openWindows({m_tone});
        // The window manager is given the window's own title, nothing appended.
        QCOMPARE(m_main->windowHandle()->title(), m_main->windowTitle());
        QCOMPARE(m_settings->windowTitle(), QString("Settings"));
        QCOMPARE(status(0), RowStatus::ready());
        QCOMPARE(shownStatus(0), QString("Ready"));
        QCOMPARE(Buttons(*m_main), QString("101111"));

        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        // Start returns at once: the run goes on in the event loop.
        QCOMPARE(status(0), RowStatus::converting());
        QCOMPARE(shownStatus(0), QString("Converting"));
        QCOMPARE(Buttons(*m_main), QString("010001"));

        // A boost's row carries the change the decode check measured.
        QTRY_VERIFY_WITH_TIMEOUT(status(0).isCompleted(), 30000);
        QCOMPARE(status(0).completion(), RowStatus::Completion::Raised);
        QCOMPARE(shownStatus(0), QString("Done"));
        QVERIFY(statusSentence(0).startsWith("Completed! (+"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 10000);
        QCOMPARE(Buttons(*m_main), QString("101111"));
        QCOMPARE(m_main->progressBar->value(), 0);
        QVERIFY(QFileInfo(m_out + "/tone.mp3").size() > 0);
        QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList{"tone.mp3"});
    }

    // The run is the main window's own: made with the window from the
    // settings it was given, it starts without the settings window ever
    // having been made, and converts with the options as they are now.
    void runWithoutTheSettingsWindow() {
        m_main = std::make_unique<TestMainWindow>();
        Settings& settings = m_main->settings();
        QCOMPARE(settings.setText(OptionEntries::OutputFolder, m_out + "/"), std::nullopt);
        QCOMPARE(settings.setFlag(OptionEntries::PlaySoundWhenDone, false), std::nullopt);
        QCOMPARE(settings.setIndex(OptionEntries::Format, 1), std::nullopt); // WAV
        m_main->setRunEnd(&m_ends);
        m_main->setFileChooser([this](QWidget*, const QString&) { return QStringList{m_tone}; });
        m_main->show();
        QTest::mouseClick(m_main->addFilesButton, Qt::LeftButton);
        QVERIFY(m_main->run());
        runToEnd();
        QCOMPARE(status(0), RowStatus::completed());
        QCOMPARE(Files(m_out), QStringList{"tone.wav"});
        QVERIFY(!m_main->findChild<SettingsWindow*>());
        QCOMPARE(m_ends.calls, QStringList());
        // The later tests convert to MP3, as the stored options had it.
        QCOMPARE(settings.setIndex(OptionEntries::Format, 0), std::nullopt);
    }

    // The counts under the bar tell each outcome apart, as the batch mode
    // does; Stop leaves the rows it never reached "Not started"; the next
    // Start converts what is not finished, its rows reading Ready again, and
    // a finished file is converted again only when the user asks for it.
    void countsStopAndStartAgain() {
        const QString gone = m_in + "/gone.wav", skip = m_in + "/skip.wav",
                      after = m_in + "/after.wav";
        for (const QString& copy : {gone, skip, after}) {
            QFile::remove(copy);
            QVERIFY(QFile::copy(m_tone, copy));
        }
        QVERIFY(WriteTestFile(m_out + "/skip.mp3", "kept"));
        openWindows({m_tone, gone, skip, m_long, after});
        m_settings->ifOutputExistsList->setCurrentIndex(2); // skip the file
        QVERIFY(QFile::remove(gone));

        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(3), RowStatus::converting(), 30000);
        QTest::mouseClick(m_main->stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 30000);
        // The first row's status carries its measured boost.
        QVERIFY(status(0).isCompleted());
        const RowStatus afterStop[] = {RowStatus::failed(RowStatus::Failure::FileNotFound),
                                       RowStatus::skipped(), RowStatus::stopped(),
                                       RowStatus::notStarted()};
        for (int row = 1; row < 5; ++row)
            QCOMPARE(status(row), afterStop[row - 1]);
        QCOMPARE(shownStatus(4), QString("Not started"));
        QVERIFY(m_main->runSummaryLabel->isVisible());
        QVERIFY2(m_main->runSummaryLabel->text().startsWith(
                     "1 completed, 1 failed, 1 skipped, 1 stopped, 1 not started"),
                 qPrintable(m_main->runSummaryLabel->text()));
        chooseLanguage("Deutsch");
        QVERIFY2(m_main->runSummaryLabel->text().startsWith(QString::fromUtf8(
                     "1 fertig, 1 fehlgeschlagen, 1 übersprungen, 1 abgebrochen, "
                     "1 nicht gestartet")),
                 qPrintable(m_main->runSummaryLabel->text()));
        chooseLanguage("English");

        // Start again: the finished file keeps its outcome and its output;
        // the others read Ready as the run begins.
        m_settings->ifOutputExistsList->setCurrentIndex(0); // add a number
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QVERIFY(status(0).isCompleted());
        QCOMPARE(status(1).state(), RowStatus::State::Failed); // the first reached
        QVERIFY(status(2).state() == RowStatus::State::Converting ||
                status(2).state() == RowStatus::State::Analysing);
        QCOMPARE(status(3), RowStatus::ready());
        QCOMPARE(status(4), RowStatus::ready());
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 60000);
        for (int row : {0, 2, 3, 4})
            QVERIFY2(status(row).isCompleted(), qPrintable(shownStatus(row)));
        QVERIFY2(m_main->runSummaryLabel->text().startsWith("3 completed, 1 failed \u2014"),
                 qPrintable(m_main->runSummaryLabel->text()));
        QCOMPARE(Files(m_out), (QStringList{"after.mp3", "long.mp3", "skip (2).mp3", "skip.mp3",
                                            "tone.mp3"}));
        QCOMPARE(m_asked, QStringList());

        // Every file finished: Start asks, and No converts nothing.
        m_main->model()->removeRows({1});
        m_answerYes = false;
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(!m_main->run()->isRunning());
        QCOMPARE(Files(m_out).size(), 5);

        // "Convert again" on the selected finished file: that one alone.
        m_main->fileTable->selectionModel()->select(
            m_main->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        std::unique_ptr<QMenu> menu(m_main->makeListMenu(0));
        QAction* again = menu->findChild<QAction*>("mnuConvertAgain");
        QVERIFY(again && again->isEnabled());
        again->trigger();
        QCOMPARE(status(0), RowStatus::ready());
        QVERIFY(status(1).isCompleted());
        runToEnd();
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(status(0).isCompleted());
        QVERIFY(Files(m_out).contains("tone (2).mp3"));
        QCOMPARE(Files(m_out).size(), 6);
        QVERIFY(m_main->runSummaryLabel->text().startsWith("1 completed, 0 failed \u2014"));
    }

    // Writing over the originals (their own folder, "Replace it", the same
    // name and format) is asked once at Start, with how many; No converts
    // nothing and leaves every source as it was. Other files never ask.
    void replacingOriginalsIsAskedFirst() {
        const QString folder = MakeTestFolder("originals");
        const QString a = folder + "/a.wav", b = folder + "/b.wav";
        for (const QString& copy : {a, b}) {
            QFile::remove(copy);
            QVERIFY(QFile::copy(m_tone, copy));
        }
        const QByteArray before = Sha1Of(a);
        openWindows({a, b});
        m_settings->formatList->setCurrentIndex(m_settings->formatList->findText("WAV"));
        m_settings->sameFolderBox->setChecked(true);
        m_settings->ifOutputExistsList->setCurrentIndex(1); // replace it

        m_answerYes = false;
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QCOMPARE(m_asked, QStringList{
                              "2 original files will be replaced by the converted ones. Replace them?"});
        QVERIFY(!m_main->run()->isRunning());
        QCOMPARE(status(0), RowStatus::ready());
        QCOMPARE(Sha1Of(a), before);

        m_answerYes = true;
        runToEnd();
        QCOMPARE(m_asked.size(), 2);
        QVERIFY(status(0).isCompleted());
        QVERIFY(status(1).isCompleted());
        QVERIFY(Sha1Of(a) != before);
        QCOMPARE(Files(folder), (QStringList{"a.wav", "b.wav"}));

        // To MP3 beside them nothing is replaced: no question.
        m_settings->formatList->setCurrentIndex(m_settings->formatList->findText("MP3"));
        m_main->model()->setStatus(0, RowStatus::ready());
        runToEnd();
        QCOMPARE(m_asked.size(), 2);
        QCOMPARE(Files(folder), (QStringList{"a.mp3", "a.wav", "b.wav"}));
        // The later tests convert to MP3 in their own folder.
        m_settings->sameFolderBox->setChecked(false);
        m_settings->ifOutputExistsList->setCurrentIndex(0);
    }

    // A converting row carries its own progress, from the encoder's time on
    // the file: it rises during the run and is gone once the row has its
    // outcome. The run's outcome then shows under the bar, with a link to
    // the output folder, until the list changes.
    void eachRowFollowsItsEncoder() {
        // Two minutes of audio: an idle machine encodes one minute in under
        // half a second, before FFmpeg's first report of its time.
        openWindows({m_long, m_tone});
        m_settings->filesAtOnceList->setCurrentIndex(2); // two at once: a batch bar
        const FileListModel* model = m_main->model();
        QList<int> seen[2];
        connect(model, &QAbstractItemModel::dataChanged, this,
                [&seen](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                    if (roles.contains(FileListModel::ProgressRole) && from.row() < 2)
                        seen[from.row()] << from.data(FileListModel::ProgressRole).toInt();
                });
        runToEnd();
        QVERIFY(status(0).isCompleted());
        QVERIFY(status(1).isCompleted());
        const QList<int>& minute = seen[0];
        QVERIFY2(minute.size() >= 4, qPrintable(QString::number(minute.size())));
        QCOMPARE(minute.first(), 0);
        QCOMPARE(minute.last(), -1);
        int distinctMiddle = 0;
        for (qsizetype i = 1; i + 1 < minute.size(); ++i) {
            QVERIFY2(minute[i] >= minute[i - 1] || minute[i] == 50, "never goes back");
            if (minute[i] > 0 && minute[i] < 100 && minute[i] != minute[i - 1])
                ++distinctMiddle;
        }
        // FFmpeg reports its time about twice a second, so two minutes of
        // audio encoded in a second or more give at least one value on the way.
        QVERIFY2(distinctMiddle >= 1, qPrintable(QString::number(distinctMiddle)));
        QVERIFY2(*std::max_element(minute.begin(), minute.end() - 1) >= 90,
                 "reaches the end of the file");
        QCOMPARE(model->data(model->index(0, FileListModel::ColStatus),
                             FileListModel::ProgressRole).toInt(), -1);
        QCOMPARE(StatusProgressDelegate::BarText("Converting", 42), QString("Converting 42%"));

        // The outcome line and its link.
        QVERIFY(m_main->runSummaryLabel->isVisible());
        QVERIFY2(m_main->runSummaryLabel->text().contains("2 completed, 0 failed"),
                 qPrintable(m_main->runSummaryLabel->text()));
        QVERIFY(m_main->runSummaryLabel->text().contains("Open output folder"));
        s_opened.clear();
        emit m_main->runSummaryLabel->linkActivated("folder");
        QCOMPARE(s_opened.size(), 1);
        QCOMPARE(QDir(s_opened.first().toLocalFile()).canonicalPath(),
                 QDir(m_out).canonicalPath());
        // The batch bar stays full after the run, until the list changes.
        QCOMPARE(m_main->progressBar->value(), m_main->progressBar->maximum());
        m_main->clearList();
        QCOMPARE(m_main->progressBar->value(), 0);
        QVERIFY(!m_main->runSummaryLabel->isVisible());
    }

    // A file handed over during a run (a second start of the program) does
    // not join the rows the run owns: the line under the bar says it waits,
    // it joins when the run ends, and the run's outcome stays on that line.
    void filesHandedDuringARunWaitForItsEnd() {
        const QString handed = m_in + "/handed.wav";
        QVERIFY(QFileInfo::exists(handed) || QFile::copy(m_tone, handed));
        const QString second = m_in + "/second.wav";
        QVERIFY(QFileInfo::exists(second) || QFile::copy(m_tone, second));
        openWindows({m_tone, second});
        QString shownWhileWaiting;
        int rowsWhileWaiting = -1;
        connect(m_main->run(), &BatchRun::rowFinished, this, [&](int row, bool) {
            if (row != 0)
                return;
            m_main->addPaths({handed});
            shownWhileWaiting =
                m_main->runSummaryLabel->isVisible() ? m_main->runSummaryLabel->text() : QString();
            rowsWhileWaiting = m_main->model()->rowCount();
        });
        runToEnd();
        QCOMPARE(shownWhileWaiting,
                 QString("1 file or folder will be added when the conversion ends"));
        QCOMPARE(rowsWhileWaiting, 2);
        QTRY_COMPARE(m_main->model()->rowCount(), 3);
        QCOMPARE(m_main->model()->caption(2), QString("handed.wav"));
        QCOMPARE(status(2), RowStatus::ready());
        QVERIFY(m_main->runSummaryLabel->isVisible());
        QVERIFY2(m_main->runSummaryLabel->text().startsWith("2 completed, 0 failed"),
                 qPrintable(m_main->runSummaryLabel->text()));
        // A change the user makes still clears the line.
        m_main->clearList();
        QVERIFY(!m_main->runSummaryLabel->isVisible());
    }

    // Ctrl+Return starts, Escape stops the run and leaves the window open.
    void startAndStopByKeys() {
        openWindows({m_long});
        m_main->activateWindow();
        QTRY_VERIFY(m_main->isActiveWindow());
        QTest::keyClick(m_main.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(m_main->run()->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(status(0), RowStatus::converting(), 10000);
        QTest::keyClick(m_main.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 30000);
        QCOMPARE(status(0), RowStatus::stopped());
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->isClosing());
    }

    // A modal window opened during a run (the settings) has its own event
    // loop; the run must go on inside it: a file ends and the next starts
    // before it closes.
    void aModalDialogDoesNotHoldTheRunUp() {
        const QString second = m_in + "/second.wav";
        QVERIFY(QFileInfo::exists(second) || QFile::copy(m_tone, second));
        openWindows({m_tone, second});
        std::vector<RowStatus> seenWhileOpen;
        QTimer::singleShot(100, this, [&] {
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                if (!status(1).isReady() && seenWhileOpen.empty()) {
                    seenWhileOpen = {status(0), status(1)};
                    m_settings->accept();
                }
            });
            poll.start(20);
            QTimer::singleShot(30000, m_settings, &QDialog::reject);
            m_settings->exec();
        });
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 60000);
        QCOMPARE(int(seenWhileOpen.size()), 2);
        QVERIFY(seenWhileOpen[0].isCompleted());
        QVERIFY(status(1).isCompleted());
    }

    // The close command during a run asks first, in a real box. "Keep
    // converting" leaves the run going as it was; "Stop and quit" ends the
    // running file "Stopped" with nothing left behind, the end-of-run actions
    // still run, and the run ends.
    void closeDuringARunAsksFirst() {
        openWindows({m_long, m_tone});
        m_settings->powerOffBox->setChecked(true);
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_main->progressBar->value() > 0, 30000);

        QStringList asked;
        const auto answer = [&asked](const char* button) {
            QTimer::singleShot(0, [&asked, button] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box && box->objectName() == "quitDuringRun");
                auto* message = qobject_cast<QMessageBox*>(box);
                QVERIFY(message);
                // The buttons' order is the platform style's.
                QStringList buttons;
                for (QAbstractButton* b : message->buttons())
                    buttons << b->text();
                buttons.sort();
                asked << message->text() << buttons;
                auto* pressed = box->findChild<QPushButton*>(button);
                QVERIFY(pressed);
                pressed->click();
            });
        };
        answer("keepConverting");
        QVERIFY(!m_main->close());
        QCOMPARE(asked, QStringList({"Stop converting and quit?", "Keep converting",
                                     "Stop and quit"}));
        QVERIFY(!m_main->isClosing());
        QVERIFY(m_main->run()->isRunning());
        QCOMPARE(status(0), RowStatus::converting());
        QTest::qWait(300);
        QVERIFY(m_main->run()->isRunning());

        answer("stopAndQuit");
        m_main->close();
        QVERIFY(m_main->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 10000);
        QCOMPARE(status(0), RowStatus::stopped());
        QCOMPARE(status(1), RowStatus::notStarted()); // as after Stop
        QCOMPARE(m_ends.calls, QStringList{"shutdown"});
        QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The question's own function answers as the buttons say; Escape keeps
    // the run.
    void theQuitQuestionAnswersAsItsButtons() {
        const auto ask = [](const char* button) {
            QTimer::singleShot(0, [button] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                if (button)
                    box->findChild<QPushButton*>(button)->click();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            return AskStopAndQuit(nullptr);
        };
        QVERIFY(ask("stopAndQuit"));
        QVERIFY(!ask("keepConverting"));
        QVERIFY(!ask(nullptr));
    }

    // Statuses are made in the language of the moment they are shown: a
    // switch after a run re-captions the finished rows, in the list and in
    // the details, and a switch back undoes it.
    void aLanguageSwitchRecaptionsFinishedRows() {
        openWindows({m_tone});
        QTest::mouseClick(m_main->startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->run()->isRunning(), 30000);
        const RowStatus done = status(0);
        QVERIFY(done.isCompleted());
        QCOMPARE(shownStatus(0), QString("Done"));
        const QString english = statusSentence(0);
        QVERIFY(english.startsWith("Completed!"));
        // The figure in the language's own numbers: "+7.5" reads "+7,5".
        QString german = english;
        german.replace("Completed!", "Fertig!").replace('.', ',');

        QSignalSpy changed(m_main->model(), &QAbstractItemModel::dataChanged);
        chooseLanguage("Deutsch");
        QCOMPARE(shownStatus(0), QString("Fertig"));
        QCOMPARE(statusSentence(0), german);
        QCOMPARE(status(0), done); // the value itself is untouched
        QVERIFY(!changed.isEmpty());                 // the view is told to ask again
        const auto cells = changed.takeLast();
        // Sizes and statuses: both carry the language's words and numbers.
        QCOMPARE(cells.at(0).toModelIndex().column(), int(FileListModel::ColSize));
        QCOMPARE(cells.at(1).toModelIndex().column(), int(FileListModel::ColStatus));
        QCOMPARE(cells.at(1).toModelIndex().row(), 0);
        m_main->showDetails(0);
        QCOMPARE(m_main->detailsWindow()->statusEdit->text(), german);
        m_main->detailsWindow()->close();

        chooseLanguage("English");
        QCOMPARE(statusSentence(0), english);
        QCOMPARE(m_main->fileTable->model()->index(0, FileListModel::ColStatus).data().toString(),
                 QString("Done"));
    }

    // Format and folder changed in the settings window while a run of MP3s
    // goes on: every output of that run is still an MP3 in the folder it
    // started with; the format is stored at once (a folder typed by hand is
    // used but not stored) and the next run uses both. The window says so
    // while the run is going.
    void changesDuringARunApplyToTheNext() {
        QStringList sources;
        for (int i = 1; i <= 4; ++i) {
            const QString path = m_in + QStringLiteral("/take%1.wav").arg(i);
            QVERIFY(QFileInfo::exists(path) || QFile::copy(m_tone, path));
            sources << path;
        }
        const QString other = MakeTestFolder("other");
        QDir(other).removeRecursively();
        QDir().mkpath(other);
        openWindows(sources);
        m_settings->formatList->setCurrentIndex(0); // MP3
        QCOMPARE(m_settings->formatList->currentText(), QString("MP3"));
        const int ogg = m_settings->formatList->findText("OGG");
        QVERIFY(ogg > 0);
        QVERIFY(!m_settings->nextRunNote->isVisibleTo(m_settings));

        bool changed = false;
        bool noteShown = false;
        connect(m_main->run(), &BatchRun::rowFinished, this, [&](int row, bool) {
            if (row != 0 || changed)
                return;
            // As a user would: the list and the folder box of the window.
            m_settings->formatList->setCurrentIndex(ogg);
            m_settings->outputFolderEdit->setText(other + "/");
            noteShown = m_settings->nextRunNote->isVisibleTo(m_settings);
            changed = true;
        });
        runToEnd();
        QVERIFY(changed);
        QVERIFY(noteShown);
        QVERIFY(!m_settings->nextRunNote->isVisibleTo(m_settings));
        for (int row = 0; row < 4; ++row)
            QVERIFY(status(row).isCompleted());
        QCOMPARE(Files(m_out),
                 (QStringList{"take1.mp3", "take2.mp3", "take3.mp3", "take4.mp3"}));
        QCOMPARE(Files(other), QStringList());
        QCOMPARE(LoadStoredOptions().formatIndex, ogg);

        // Every file is converted: the next Start asks before doing it again.
        runToEnd();
        QCOMPARE(m_asked, QStringList{"All files have been converted already. Convert them again?"});
        QCOMPARE(Files(other),
                 (QStringList{"take1.ogg", "take2.ogg", "take3.ogg", "take4.ogg"}));
        QCOMPARE(Files(m_out).size(), 4);
    }
};

LOUDMILL_QTEST_MAIN(WindowRunTest)
#include "test_window_run.moc"
