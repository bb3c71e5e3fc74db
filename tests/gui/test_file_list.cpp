// Adding, removing and clearing rows of the file list, on real files.

#include "StartWindows.h"
#include "StoredOptions.h"
#include "TestEnvironment.h"
#include "gui/MainWindow.h"
#include "engine/ffmpeg/AudioFiles.h"
#include "texts/InterfaceLanguage.h"
#include "platform/Folders.h"
#include "platform/UserStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

QString MakeFile(const QString& path, qint64 size = 2048) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    if (size > 0)
        f.resize(size); // sparse: a multi-gigabyte file costs nothing
    return path;
}

} // namespace

class FileListTest : public QObject {
    Q_OBJECT

    QString m_dir;
    QStringList m_next; // what the fake dialog returns next
    std::unique_ptr<MainWindow> m_form;

    void add(const QStringList& paths) {
        m_next = paths;
        m_form->chooseFilesToAdd();
    }
    QStringList captions() const {
        QStringList result;
        for (int r = 0; r < m_form->model()->rowCount(); ++r)
            result << m_form->model()->caption(r);
        return result;
    }
    void select(const QList<int>& rows) {
        auto* selection = m_form->fileTable->selectionModel();
        selection->clearSelection();
        for (int r : rows)
            selection->select(m_form->model()->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString shownStatus(int row) const {
        const FileListModel* model = m_form->model();
        return model->data(model->index(row, FileListModel::ColStatus), Qt::DisplayRole).toString();
    }
    bool removeEnabled() const { return m_form->removeButton->isEnabled(); }
    bool clearEnabled() const { return m_form->clearButton->isEnabled(); }

private slots:
    void initTestCase() { m_dir = MakeTestFolder("files"); }

    void init() {
        m_form = std::make_unique<TestMainWindow>();
        m_form->setFileChooser([this](QWidget* owner, const QString&) {
            Q_ASSERT(owner == m_form.get()); // owned by the main window
            return std::exchange(m_next, {});
        });
    }

    // The real dialog: its one filter lists every input extension in both
    // letter cases, and what the user picks is what Add gets.
    void addDialogFiltersEveryAudioExtension() {
        const QString picked = MakeFile(m_dir + "/VOICE NOTE.OPUS");
        QStringList filters;
        bool hidesPatterns = false;
        QString opened;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            hidesPatterns = dialog->testOption(QFileDialog::HideNameFilterDetails);
            opened = dialog->directory().absolutePath();
            dialog->selectFile(QFileInfo(picked).fileName());
            QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
        });
        QCOMPARE(MainWindow::ChooseAudioFiles(m_form.get(), m_dir), QStringList{picked});
        QCOMPARE(opened, QDir(m_dir).absolutePath());

        QCOMPARE(filters, QStringList{"Audio Files (" + AudioFileDialogFilter() + ")"});
        QVERIFY(hidesPatterns);
        const QStringList patterns = filters.value(0).split(QRegularExpression("[ ()]"));
        for (const char* pattern : {"*.m4a", "*.M4A", "*.opus", "*.OPUS", "*.mp4", "*.MP4",
                                    "*.aiff", "*.AIFF", "*.wv", "*.WV", "*.mp3", "*.MP3"})
            QVERIFY2(patterns.contains(pattern), pattern);
    }

    // The Add dialog opens where the last files were chosen, also after a
    // restart; nothing chosen keeps the folder, and a folder since removed
    // (or none yet) gives way to the music folder.
    void addDialogOpensInTheLastFolder() {
        QFile::remove(platform::UserStore::defaultPath());
        m_form = std::make_unique<TestMainWindow>();
        QStringList openedIn;
        const auto recordFolder = [&](QWidget*, const QString& folder) {
            openedIn << folder;
            return std::exchange(m_next, {});
        };
        const QString first = MakeTestFolder("add-first");
        const QString second = MakeTestFolder("add-second");
        m_form->setFileChooser(recordFolder);
        m_next = {MakeFile(first + "/a.mp3")};
        m_form->chooseFilesToAdd();
        m_form->chooseFilesToAdd(); // cancelled
        m_next = {MakeFile(second + "/b.mp3"), MakeFile(first + "/c.mp3")};
        m_form->chooseFilesToAdd();
        QCOMPARE(openedIn, (QStringList{GetMusicFolder(), first, first}));
        QCOMPARE(StoredOptionText("LastAddFolder"), std::optional<QString>(second));

        m_form = std::make_unique<TestMainWindow>(); // the next start
        m_form->setFileChooser(recordFolder);
        m_form->chooseFilesToAdd();
        QVERIFY(QDir(second).removeRecursively());
        m_form->chooseFilesToAdd();
        QCOMPARE(openedIn.mid(3), (QStringList{second, GetMusicFolder()}));
    }

    void addListsRowsInDialogOrderWithTheirDetails() {
        const QStringList names{"b song.mp3", "a \"quoted\" 'name'.wav", "Ünïcödé – 音楽.flac",
                                "SONG.MP3", "song.mp3"};
        QStringList paths;
        for (const QString& n : names)
            paths << MakeFile(m_dir + "/" + n);
        add(paths);

        QCOMPARE(captions(), names); // a case-only difference is another file here
        FileListModel* model = m_form->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QCOMPARE(model->folder(r), m_dir + "/");
            QCOMPARE(model->row(r).bytes, qint64(2048));
            QCOMPARE(model->data(model->index(r, 2), Qt::DisplayRole).toString(), QString("2 KB"));
            QCOMPARE(model->status(r), RowStatus::ready());
            QCOMPARE(model->row(r).imageIndex, r);
            QVERIFY(!model->data(model->index(r, 0), Qt::DecorationRole).value<QIcon>().isNull());
        }
        QCOMPARE(model->imageList().size(), names.size());
        QVERIFY(removeEnabled() && clearEnabled());
    }

    // "?" and "*" are characters of a name: a file is listed with its own
    // size, never with that of another file the name would match as a pattern.
    void aNameWithWildcardCharactersIsSizedAsItself() {
        QDir().mkpath(m_dir + "/takes");
        const QString take1 = MakeFile(m_dir + "/takes/take1.mp3", 5000);
        const QString takeAny = MakeFile(m_dir + "/takes/take?.mp3", 10);
        const QString starred = MakeFile(m_dir + "/takes/*.mp3", 1);
        FileListModel* model = m_form->model();
        QCOMPARE(model->addFiles({takeAny, starred, take1}), 3);
        const auto sizeText = [model](int row) {
            return model->data(model->index(row, 2), Qt::DisplayRole).toString();
        };
        QCOMPARE(sizeText(0), QString("10 bytes"));
        QCOMPARE(sizeText(1), QString("1 byte"));
        QCOMPARE(sizeText(2), QString("4.88 KB"));
    }

    void alreadyListedPathsAreSkippedSilently() {
        const QString a = MakeFile(m_dir + "/one.mp3");
        const QString b = MakeFile(m_dir + "/two.mp3");
        QDir().mkpath(m_dir + "/other");
        const QString sameNameElsewhere = MakeFile(m_dir + "/other/one.mp3");
        add({a});
        add({b, a, b, sameNameElsewhere});
        QCOMPARE(captions(), QStringList({"one.mp3", "two.mp3", "one.mp3"}));
        QCOMPARE(m_form->model()->folder(2), m_dir + "/other/");
        QCOMPARE(m_form->model()->imageList().size(), 3);
    }

    // One file reached through a linked folder, a link to it and its own
    // path is one row, whether chosen in the dialog or dropped as a folder;
    // once removed, any of its paths lists it again.
    void aFileReachedByTwoPathsIsListedOnce() {
        const QString tree = m_dir + "/linked-tree";
        QDir().mkpath(tree + "/real");
        const QString real = MakeFile(tree + "/real/a.mp3");
        QVERIFY(QFile::link(tree + "/real", tree + "/linked"));
        QVERIFY(QFile::link(real, tree + "/alias.mp3"));
        const QString viaFolder = tree + "/linked/a.mp3";

        add({real, viaFolder, tree + "/alias.mp3", real});
        QCOMPARE(captions(), QStringList{"a.mp3"});
        // The drop's scan reaches it three times more; a file added after it
        // shows that the scan has ended.
        const QString after = MakeFile(m_dir + "/after-tree.mp3");
        m_form->addPaths({tree, viaFolder});
        m_form->addPaths({after});
        QTRY_COMPARE(captions(), (QStringList{"a.mp3", "after-tree.mp3"}));

        select({0});
        m_form->removeSelection();
        add({viaFolder, real});
        QCOMPARE(captions(), (QStringList{"after-tree.mp3", "a.mp3"}));
        QCOMPARE(m_form->model()->folder(1), tree + "/linked/");
    }

    void cancelledAddSetsButtonsByRowCount() {
        add({});
        QVERIFY(!removeEnabled() && !clearEnabled());
        add({MakeFile(m_dir + "/x.ogg")});
        QVERIFY(removeEnabled() && clearEnabled());
        add({}); // cancelled: the row is still there
        QVERIFY(removeEnabled() && clearEnabled());
        m_form->clearList(); // nothing left to remove
        QVERIFY(!removeEnabled() && !clearEnabled());
    }

    void removeDeletesSelectedRowsKeepingOrder() {
        QStringList paths;
        for (const char* n : {"r0.mp3", "r1.mp3", "r2.mp3", "r3.mp3", "r4.mp3"})
            paths << MakeFile(m_dir + "/" + n);
        add(paths);

        m_form->removeSelection(); // nothing selected: nothing deleted
        QCOMPARE(m_form->model()->rowCount(), 5);

        select({1, 3, 4});
        m_form->removeSelection();
        QCOMPARE(captions(), QStringList({"r0.mp3", "r2.mp3"}));
        QVERIFY(removeEnabled() && clearEnabled());
        // Icons stay valid for the rows that remain.
        QCOMPARE(m_form->model()->row(1).imageIndex, 2);

        add({paths[1]}); // a removed file can be listed again
        QCOMPARE(captions(), QStringList({"r0.mp3", "r2.mp3", "r1.mp3"}));

        select({0, 1, 2});
        m_form->removeSelection();
        QCOMPARE(m_form->model()->rowCount(), 0);
        QVERIFY(!removeEnabled() && !clearEnabled());
    }

    void clearEmptiesTheListAndDisablesBoth() {
        add({MakeFile(m_dir + "/c1.wav"), MakeFile(m_dir + "/c2.wav")});
        m_form->clearList();
        QCOMPARE(m_form->model()->rowCount(), 0);
        QVERIFY(!removeEnabled() && !clearEnabled());
        // A cleared path can be added again.
        add({m_dir + "/c1.wav"});
        QCOMPARE(captions(), QStringList{"c1.wav"});
    }

    // Sizes and statuses are values, shown in the language of the moment:
    // its words and its decimal mark.
    void sizesAndStatusesFollowTheLanguage() {
        add({MakeFile(m_dir + "/small.mp3", 1024)});
        add({MakeFile(m_dir + "/mid.flac", 1536)});
        const auto shownSize = [this](int row) {
            FileListModel* model = m_form->model();
            return model->data(model->index(row, 2), Qt::DisplayRole).toString();
        };
        const QString lang = m_dir + "/Deutsch.ini";
        QFile f(lang);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Language]\nsStatusReady=Bereit\nsSizeBytes=%1 Bytes\n");
        f.close();
        m_form->language().setFile(lang);
        QCOMPARE(shownSize(0), QString("1024 Bytes"));
        QCOMPARE(shownSize(1), QString("1,5 KB"));
        QCOMPARE(shownStatus(0), QString("Bereit"));
        m_form->language().setFile(QString());
        QCOMPARE(shownStatus(0), QString("Ready"));
        QCOMPARE(shownSize(0), QString("1024 bytes"));
        QCOMPARE(shownSize(1), QString("1.5 KB"));
    }
};

LOUDMILL_QTEST_MAIN(FileListTest)
#include "test_file_list.moc"
