#pragma once

#include "gui/QuitQuestion.h"

// The main window: the banner, the file list, the
// progress bar and the buttons. Handlers are thin: the list lives in
// FileListModel and the conversion in BatchRun.

#include "gui/ChosenRows.h"
#include "gui/FileList.h"
#include "gui/PowerOffCountdown.h"
#include "engine/run/BatchRun.h"
#include "engine/run/RunCounts.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class BackgroundMeasuring;
class BackgroundScan;
struct SkippedPaths;
class QFrame;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class FileDetailsWindow;
class PreviewWindow;
class InterfaceLanguage;
class ScanFolderWindow;
class Settings;
class SettingsWindow;

// A picture or text that reacts to a click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class MainWindow : public QWidget, public RunView {
    Q_OBJECT
public:
    // The settings give each run its options at Start; the window speaks the
    // language and follows its changes. Both outlive the window.
    MainWindow(Settings& settings, InterfaceLanguage& language, QWidget* parent = nullptr);
    ~MainWindow() override;

    Settings& settings() const { return m_settings; }
    InterfaceLanguage& language() const { return m_language; }
    // The settings window, made when first asked for (the Settings button).
    SettingsWindow* settingsWindow();
    // Re-captions this window in the language in use.
    void retranslate();
    // Replaces the end of a run (tests record its steps instead).
    void setRunEnd(RunEnd* runEnd);

    // The file-open dialog, opened in `folder`; tests replace it with a
    // function returning paths.
    using FileChooser = std::function<QStringList(QWidget* owner, const QString& folder)>;
    void setFileChooser(FileChooser chooser);
    static QStringList ChooseAudioFiles(QWidget* owner, const QString& folder);

    // Where the two refusals at Start go; tests record them instead of a box.
    using WarningSink = std::function<void(const QString& text)>;
    void setWarningSink(WarningSink sink);

    // The yes/no questions at Start (converting finished files again,
    // replacing originals); tests answer them. True means go on.
    using Question = std::function<bool(QWidget* owner, const QString& text)>;
    void setQuestionAsker(Question asker);

    // The question a close asks while files convert; tests answer it.
    void setQuitAsker(QuitAsker asker) { m_askQuit = std::move(asker); }

    // Where the end-of-run notification goes; tests record it instead of
    // the desktop's service. Returns false when nothing could be shown.
    using Notifier = std::function<bool(const QString& title, const QString& body)>;
    void setNotifier(Notifier notifier);

    // Builds the list's context menu for the row under the pointer (-1: none).
    QMenu* makeListMenu(int row);
    // The folder scan and details windows, made when first asked for.
    ScanFolderWindow* scanFolderWindow();
    FileDetailsWindow* detailsWindow();
    PreviewWindow* previewWindow();
    // The end of a run the window uses unless told otherwise.
    CountdownRunEnd& countdownRunEnd() { return m_countdownRunEnd; }

    FileListModel* model() const { return m_model; }
    BatchRun* run() const { return m_run.get(); }

    // Controls. Members say what they are; object names stay the design's
    // ("Lv", "btnConvert"), which the language file's keys follow.
    ClickableLabel* bannerImage = nullptr;
    QFrame* bannerLine = nullptr;
    // The line under the product's name, in the interface language.
    QLabel* bannerTagline = nullptr;
    QTableView* fileTable = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* settingsButton = nullptr;
    QPushButton* addFilesButton = nullptr;
    QPushButton* addFolderButton = nullptr; // the folder scan, as "Add folder..." in the menu
    QPushButton* removeButton = nullptr;
    QPushButton* clearButton = nullptr;
    // The last run's outcome under the bar, with a link to its output folder.
    QLabel* runSummaryLabel = nullptr;

public slots:
    void chooseFilesToAdd();
    void removeSelection();
    void clearList();
    void startConverting();
    void stopConverting();
    void showSettings();
    // "Add folder...": the folder scan window.
    void chooseFolderToAdd();
    // The details window for the row.
    void showDetails(int row);
    // The row's loudest seconds as they are and as they will be, played;
    // only for a file measured since it was listed.
    void previewRow(int row);
    bool canPreview(int row) const;
    void openContainingFolder(int row);
    // Takes back the lossless MP3 change the row's file records, in place.
    void undoLosslessBoost(int row);
    // A run has ended: tells the desktop when the user is looking elsewhere.
    void notifyRunEnded(int completed, int failed);
    // Files and folders from outside (the command line, a second start):
    // listed as dropped ones are, folders scanned with their subfolders.
    void addPaths(const QStringList& paths);
    void openOutputFolder();

    // Whether the window's close has been asked for.
    bool isClosing() const { return m_closing; }

protected:
    // The close command: ends the program, once a run going on has ended its
    // files and done its end-of-run actions.
    void closeEvent(QCloseEvent* event) override;
    // Files and folders dropped onto the window or the list.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // RunView: what a conversion run shows in this window.
    void setMaximum(int seconds) override;
    void setPosition(int seconds) override;
    void showRunState(RunState state) override;
    void showWarning(const QString& text) override;

private:
    // Listed files decoded at once for their measurement while no run goes
    // on; one while a run does.
    static constexpr int kMeasuredAtOnce = 2;

    // The constructor's steps (MainWindowLayout.cpp, MainWindowList.cpp).
    void buildBanner();
    void buildList();
    void buildRunControls();
    void layOut();
    void connectControls();
    void addKeysAndDrops();
    // The kept size (else the designed one), within the screen, centred.
    void placeWindow();

    void makeRun();
    void addScannedFiles(const QStringList& files);
    void addDroppedUrls(const QList<QUrl>& urls);
    void removeSelectedRows();
    // "Convert again": the selected finished rows take part in the next run.
    void convertSelectedAgain();
    // The list rows the next run converts: those not completed, or all of
    // them when every one is and the user says so; empty for none.
    QList<int> rowsToConvert();
    void showListMenu(const QPoint& pos);
    void rememberPlace();
    // The header's menu: which columns between the name and the status show.
    void showColumnMenu(const QPoint& pos);
    void setColumnShown(int column, bool shown);
    QList<int> hiddenColumns() const;
    void fitButtonsToText();
    void fitColumnsToTitles();
    // The status column, which takes what the others leave, made wide
    // enough for its widest word and progress: the level columns give way,
    // never narrower than their titles.
    void fitStatusColumn();
    int titleWidth(int column) const;
    void showRunSummary();
    void addWaitingPaths();
    // Under the bar during a run: how many handed paths wait for its end.
    void showWaitingPaths();
    // The store refused a setting: said once a session, in the interface
    // language.
    void tellSettingsNotSaved();
    // Tells what a scan of dropped or handed paths had to leave out.
    void reportSkippedPaths(const SkippedPaths& skipped);

private slots:
    void setListButtonsByRowCount();
    void fitNameColumns();
    void forgetLastRun();

private:
    Settings& m_settings;
    InterfaceLanguage& m_language;
    FileListModel* m_model = nullptr;
    // Listed files measured as they are added (declared before the run,
    // which reads its measurements, so that it outlives it).
    std::unique_ptr<BackgroundMeasuring> m_measuring;
    QPointer<SettingsWindow> m_settingsWindow;
    bool m_runGoing = false; // from Start until the run is idle again
    CountdownRunEnd m_countdownRunEnd{this};
    RunEnd* m_runEnd = &m_countdownRunEnd;
    std::unique_ptr<ChosenRows> m_runRows; // the rows the run converts
    std::unique_ptr<BatchRun> m_run;
    FileChooser m_chooseFiles;
    WarningSink m_warn;
    QuitAsker m_askQuit = AskStopAndQuit;
    bool m_closing = false;
    Question m_ask;
    RunCounts m_runCounts; // rows of the run going on, for its notification
    Notifier m_notify;
    ScanFolderWindow* m_scanFolder = nullptr;
    FileDetailsWindow* m_details = nullptr;
    PreviewWindow* m_preview = nullptr;
    BackgroundScan* m_dropScan = nullptr;
    QStringList m_waitingPaths;
    QHash<int, int> m_shownWidths; // a column's width before it was hidden
    RunCounts m_lastRunCounts;
    bool m_toldSettingsNotSaved = false;
    // Files handed over during the last run are joining the list now.
    bool m_heldBackJoining = false;
};
