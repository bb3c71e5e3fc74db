// What the list does besides its buttons: drops of files and folders, the
// Delete and Ctrl+O keys, the context menu, and each file's details with its
// encoder log.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/tags/LosslessUndo.h"
#include "engine/tags/Mp3GainRecord.h"
#include "gui/DesktopShell.h"
#include "platform/FileOperations.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include <QLabel>

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Filled by the opener that initTestCase installs and shared by all tests in the run. Nothing
// empties it between tests, so a test that compares it has to clear it first.
QStringList g_openedUrls;

// Writes a file that has only its name in common with audio, which is enough for listing it. It
// stops the program on failure because QVERIFY cannot be used in a function that returns a value.
// The path comes back so that calls can stand inside a list of files.
QString MakeFile(const QString& path) {
    if (!WriteTestFile(path, "data"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The frames of an MP3 without its tags and information frame.
QByteArray AudioFrameBytes(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    QByteArray frames;
    // A file whose layout cannot be read gives empty bytes, not an error, so two unreadable files
    // would compare as equal.
    if (const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes))
        for (const Mp3Frame& frame : layout->frames)
            if (!frame.info)
                frames += bytes.mid(frame.offset, frame.length);
    return frames;
}

QList<QUrl> LocalUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    return urls;
}

} // namespace

// Each test works on a fresh window and a folder of its own, made by init. The tests act as a user
// would, with sent drag events, key clicks, mouse clicks and triggered menu actions, and then read
// the outcome from the model, the details window or the recorded folder paths. The button state
// that keys, drops and menus depend on is set with showRunState, so no conversion has to run.
class ListActionsTest : public QObject {
    Q_OBJECT

    QString m_dir;
    // Made in init and destroyed in cleanup, which QtTest also calls after a failed test, so no
    // window is left over for the next one.
    std::unique_ptr<MainWindow> m_form;
    int m_chooserCalls = 0;

    // The full paths in row order. Folder and caption are joined without a separator, so the
    // model's folder must end with a slash.
    QStringList listedPaths() const {
        QStringList result;
        for (int r = 0; r < m_form->model()->rowCount(); ++r)
            result << m_form->model()->folder(r) + m_form->model()->caption(r);
        return result;
    }

    // Drag enter, then drop, as the desktop delivers them; returns whether
    // the drop was taken.
    bool drop(QWidget* target, const QStringList& paths) {
        // The events only point to this data. It can live on the stack because sendEvent returns
        // after the event has been handled.
        QMimeData mime;
        mime.setUrls(LocalUrls(paths));
        const QPoint pos = target->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A target that refuses the drag enter never gets the drop, so false can mean a refusal at
        // either step.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // Rows 0, 1 and 2 are r0, r1 and r2. The files go straight into the model, so the idle state
    // is shown again afterwards, now with rows in the list.
    void addThree() {
        m_form->model()->addFiles({MakeFile(m_dir + "/r0.mp3"), MakeFile(m_dir + "/r1.mp3"),
                                   MakeFile(m_dir + "/r2.mp3")});
        m_form->showRunState(RunState::Idle);
    }

    // Replaces any earlier selection with the whole row. This leaves the current index alone; a
    // test that depends on the current row must set that too.
    void selectRow(int row) {
        m_form->fileTable->selectionModel()->select(m_form->model()->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    }

    // Keyboard focus and window shortcuts work only in the active window, so key tests call this
    // before their first key.
    void activate() {
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->fileTable->setFocus();
    }

    // Finds an action by its object name, not its caption, and returns null when the menu has none
    // of that name.
    QAction* menuAction(QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); }

private slots:
    void initTestCase() {
        // Stands in for the desktop during the whole run: opening a folder only records its path,
        // and no file manager starts.
        SetUrlOpener([](const QUrl& url) { g_openedUrls << url.toLocalFile(); });
    }

    void init() {
        // The folder carries the test's name, for example list-dropIsAlwaysACopy, so equal file
        // names in different tests do not meet.
        m_dir = MakeTestFolder(QString("list-%1").arg(QTest::currentTestFunction()));
        m_form = std::make_unique<TestMainWindow>();
        m_chooserCalls = 0;
        // Replaces the file dialog, which would wait for a user. The count tells whether the
        // window asked for files at all, even if nothing was listed.
        m_form->setFileChooser([this](QWidget*, const QString&) {
            ++m_chooserCalls;
            return QStringList{MakeFile(m_dir + "/chosen.mp3")};
        });
        m_form->show();
    }
    void cleanup() { m_form.reset(); }

    void dropAddsAudioFilesAndScansFoldersDeep() {
        QDir().mkpath(m_dir + "/album/cd2");
        // The capitals here and in 02.Ogg check that the case of an extension does not matter.
        const QString loose = MakeFile(m_dir + "/Loose.FLAC");
        const QString text = MakeFile(m_dir + "/notes.txt");
        MakeFile(m_dir + "/album/01.mp3");
        MakeFile(m_dir + "/album/cover.jpg");
        MakeFile(m_dir + "/album/cd2/02.Ogg");

        QVERIFY(drop(m_form->fileTable->viewport(), {text, loose, m_dir + "/album"}));
        // The order is that of the drop, with notes.txt and cover.jpg left out, and the album's
        // own file comes before the one in its subfolder.
        const QStringList expected{loose, m_dir + "/album/01.mp3", m_dir + "/album/cd2/02.Ogg"};
        // Retried until it holds or times out, since the files may be listed after the drop has
        // returned.
        QTRY_COMPARE(listedPaths(), expected);
        QVERIFY(m_form->removeButton->isEnabled());

        // The window itself takes drops too; what is listed stays listed once.
        const QString more = MakeFile(m_dir + "/more.wav");
        // Loose.FLAC is already listed, so of these two only more.wav is added, as the fourth row.
        QVERIFY(drop(m_form.get(), {loose, more}));
        QTRY_COMPARE(listedPaths(), expected + QStringList{more});
    }

    void dropIsRefusedWhileAddIsDisabled() {
        const QString file = MakeFile(m_dir + "/song.mp3");
        m_form->showRunState(RunState::Running);
        QVERIFY(!drop(m_form->fileTable->viewport(), {file}));
        QVERIFY(!drop(m_form.get(), {file}));
        QCOMPARE(m_form->model()->rowCount(), 0);
    }

    void deleteRemovesSelectedRowsWhenRemoveIsEnabled() {
        addThree();
        activate();
        selectRow(1);
        QTest::keyClick(m_form->fileTable, Qt::Key_Delete);
        QCOMPARE(listedPaths(), QStringList({m_dir + "/r0.mp3", m_dir + "/r2.mp3"}));

        // Selected while still idle, so that the running state alone can be what stops the key.
        selectRow(0);
        m_form->showRunState(RunState::Running);
        QTest::keyClick(m_form->fileTable, Qt::Key_Delete);
        QCOMPARE(m_form->model()->rowCount(), 2);
    }

    void ctrlOFollowsTheAddButton() {
        activate();
        m_form->showRunState(RunState::Running);
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_chooserCalls, 0);
        m_form->showRunState(RunState::Idle);
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_chooserCalls, 1);
        QCOMPARE(listedPaths(), QStringList{m_dir + "/chosen.mp3"});
    }

    void contextMenuActsOnTheRow() {
        addThree();
        selectRow(2);
        // The caller owns the menu. Tests make a new one after each change of run state instead of
        // reusing an old one.
        std::unique_ptr<QMenu> menu(m_form->makeListMenu(2));
        for (const char* name :
             {"mnuAddFiles", "mnuAddFolder", "mnuRemove", "mnuOpenFolder", "mnuDetails"}) {
            QAction* action = menuAction(menu.get(), name);
            QVERIFY2(action && action->isEnabled(), name);
        }
        // Nothing finished is selected: there is nothing to convert again.
        QVERIFY(!menuAction(menu.get(), "mnuConvertAgain")->isEnabled());
        g_openedUrls.clear();
        menuAction(menu.get(), "mnuOpenFolder")->trigger();
        QCOMPARE(g_openedUrls, QStringList{m_dir + "/"});
        // Details must come before Remove, which takes row 2 out of the list and leaves two rows.
        menuAction(menu.get(), "mnuDetails")->trigger();
        QVERIFY(m_form->detailsWindow()->isVisible());
        QCOMPARE(m_form->detailsWindow()->fileEdit->text(), m_dir + "/r2.mp3");
        menuAction(menu.get(), "mnuRemove")->trigger();
        QCOMPARE(m_form->model()->rowCount(), 2);

        // Away from a row, or during a run, only what still makes sense.
        m_form->showRunState(RunState::Running);
        // Row -1 stands for a click away from any row.
        std::unique_ptr<QMenu> running(m_form->makeListMenu(-1));
        for (const char* name :
             {"mnuAddFiles", "mnuAddFolder", "mnuRemove", "mnuOpenFolder", "mnuDetails",
              "mnuConvertAgain"})
            QVERIFY2(!menuAction(running.get(), name)->isEnabled(), name);
    }

    void contextMenuUndoesARecordedLosslessBoost() {
        const QString song = m_dir + "/song.mp3";
        // A real MP3 is needed here, because the gain is changed inside its frames: one second of
        // a sine tone, with -y to overwrite a file from an earlier run.
        QCOMPARE(RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-v", "error", "-f",
                                            "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame",
                                            song}),
                 0);
        const QString boosted = m_dir + "/boosted.mp3";
        QVERIFY(WriteGainedMp3(song, boosted, 4));
        const std::optional<Mp3GainMap> map = MapMp3Gains(ReadFileBytes(boosted));
        QVERIFY(map);
        // Records the same 4 steps that were applied above, along with the gain range measured
        // after the change. Undo relies on this record, so a different number would not bring the
        // old frames back.
        QVERIFY(RecordMp3GainChange(boosted, 4, map->scan.minGain, map->scan.maxGain).ok);
        // Shows that the boost really changed the audio; without this the comparison after the
        // undo could pass with nothing undone.
        QVERIFY(AudioFrameBytes(boosted) != AudioFrameBytes(song));
        m_form->model()->addFiles({song, boosted});
        m_form->showRunState(RunState::Idle);

        // Only a file that records a change offers it, and not during a run.
        std::unique_ptr<QMenu> unrecorded(m_form->makeListMenu(0));
        QVERIFY(!menuAction(unrecorded.get(), "mnuUndoLossless")->isEnabled());
        m_form->showRunState(RunState::Running);
        std::unique_ptr<QMenu> running(m_form->makeListMenu(1));
        QVERIFY(!menuAction(running.get(), "mnuUndoLossless")->isEnabled());
        m_form->showRunState(RunState::Idle);
        std::unique_ptr<QMenu> menu(m_form->makeListMenu(1));
        QAction* undo = menuAction(menu.get(), "mnuUndoLossless");
        QVERIFY(undo && undo->isEnabled());
        QCOMPARE(undo->text(), QString("Undo lossless boost"));
        undo->trigger();

        // Checked without retrying, so the undo has to be finished when trigger returns.
        QCOMPARE(m_form->model()->status(1), RowStatus::completedLosslessUndone());
        // Only the audio frames are compared, since the tags that hold the record may differ from
        // the first file's.
        QVERIFY(AudioFrameBytes(boosted) == AudioFrameBytes(song));
        // With no steps left on record, the same boost cannot be undone twice.
        QVERIFY(!StepsToUndo(boosted));
    }

    // The keyboard reaches what the mouse does: Shift+F10 and the Menu key
    // open the row menu at the current row; Home and End go to the first
    // and last file, PageDown and PageUp move by pages.
    void keysOpenTheMenuAndMoveThroughTheList() {
        addThree();
        activate();
        selectRow(1);
        // selectRow does not move the current index, and the keys open the menu at the current
        // row.
        m_form->fileTable->setCurrentIndex(m_form->model()->index(1, 0));
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
              std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
            QTest::keyClick(m_form->fileTable, key, modifiers);
            // The menu has to open without blocking: if it ran its own event loop, the key click
            // would not return before it closed.
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QVERIFY(menuAction(menu, "mnuDetails")->isEnabled());
            // Closed so that the next key cannot pass by finding this same menu still open.
            menu->close();
        }
        const auto currentRow = [this] { return m_form->fileTable->currentIndex().row(); };
        QTest::keyClick(m_form->fileTable, Qt::Key_End);
        QCOMPARE(currentRow(), 2);
        QVERIFY(m_form->fileTable->selectionModel()->isRowSelected(2, QModelIndex()));
        QTest::keyClick(m_form->fileTable, Qt::Key_Home);
        QCOMPARE(currentRow(), 0);
        QTest::keyClick(m_form->fileTable, Qt::Key_PageDown);
        // All three rows fit on one page, so a single page step goes from the first row to the
        // last.
        QCOMPARE(currentRow(), 2);
        QTest::keyClick(m_form->fileTable, Qt::Key_PageUp);
        QCOMPARE(currentRow(), 0);
    }

    // A drop is only ever a copy, whatever the source offers: a file
    // manager told "moved" would delete the originals.
    void dropIsAlwaysACopy() {
        // Builds its own events because drop() offers a copy only, while this source offers both
        // actions and proposes a move.
        const QString file = MakeFile(m_dir + "/song.mp3");
        QMimeData mime;
        mime.setUrls(LocalUrls({file}));
        const QPoint pos = m_form->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction); // what the source proposes
        QApplication::sendEvent(m_form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent dropped(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &dropped);
        QVERIFY(dropped.isAccepted());
        QCOMPARE(dropped.dropAction(), Qt::CopyAction);
        QTRY_COMPARE(listedPaths(), QStringList{file});
    }

    void logsStayWithTheirRowsAndShowInTheDetails() {
        addThree();
        FileListModel* model = m_form->model();
        const QString log = "ffmpeg -i r2.mp3 -vol 512 out.mp3\n"
                            "  Duration: 00:00:03.00, start: 0.000000, bitrate: 128 kb/s\n";
        model->setLog(2, log);
        model->setLog(1, "first log");
        model->setStatus(2, RowStatus::error("Invalid data found when processing input"));
        // Only rows 0 to 2 exist at this point.
        model->setLog(7, "nowhere"); // no such row: ignored
        QCOMPARE(model->log(7), QString());

        // Row 2 becomes row 0, and its log and status must move with it instead of staying at the
        // old number.
        model->removeRows({0, 1});
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->log(0), log);
        const QModelIndex status = model->index(0, FileListModel::ColStatus);
        QCOMPARE(model->data(status, Qt::ToolTipRole).toString(),
                 QString("Error: the file is damaged or is not an audio file (Invalid data "
                         "found when processing input)"));

        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // table.
        const QRect cell = m_form->fileTable->visualRect(model->index(0, 0));
        // A double click as the view sees it: a press on the row first.
        QTest::mouseClick(m_form->fileTable->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(m_form->fileTable->viewport(), Qt::LeftButton, {}, cell.center());
        FileDetailsWindow* details = m_form->detailsWindow();
        QTRY_VERIFY(details->isVisible());
        // The details keep the encoder's phrase, which the list leaves out.
        QCOMPARE(details->statusEdit->text(), model->status(0).detailedText());
        QVERIFY(details->statusEdit->text() != model->status(0).text());
        QCOMPARE(details->logView->toPlainText(), log);
        QVERIFY(details->logView->isReadOnly());
        QVERIFY(details->statusEdit->isReadOnly());
        // The log view asks for the system's fixed font; which family that
        // resolves to depends on the fonts installed, so the request is what
        // is checked, not the rendered family.
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QCOMPARE(details->logView->font().family(), fixed.family());
        QCOMPARE(details->logView->font().fixedPitch(), fixed.fixedPitch());
        QCOMPARE(details->logView->font().styleHint(), fixed.styleHint());
        // The reason in plain words, above the log.
        QVERIFY(details->reasonLabel->isVisible());
        QCOMPARE(details->reasonLabel->text(),
                 QString("The file is damaged or is not an audio file"));
        QVERIFY(details->reasonLabel->geometry().bottom() < details->logView->geometry().top());

        // A row never converted says so instead of an empty box.
        model->addFiles({MakeFile(m_dir + "/new.mp3")});
        m_form->showDetails(1);
        QCOMPARE(details->logView->toPlainText(), QString());
        QVERIFY(!details->reasonLabel->isVisible());
        QCOMPARE(details->logView->placeholderText(),
                 QString("This file has not been converted in this session."));
    }
};

LOUDMILL_QTEST_MAIN(ListActionsTest)

#include "test_list_actions.moc"
