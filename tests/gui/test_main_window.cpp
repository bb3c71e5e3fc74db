// The main window as the user first sees it, how it grows and fits every
// language and font, its keys, its close command, its links and how an
// error escaping a handler is shown.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "WindowFit.h"
#include "gui/Application.h"
#include "gui/DesktopShell.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include "gui/PowerOffCountdown.h"
#include "gui/PreviewWindow.h"
#include "texts/ProductInfo.h"
#include "gui/ScanFolderWindow.h"
#include "gui/SettingsWindow.h"
#include "gui/SingleInstance.h"
#include "settings/OptionStore.h"
#include "platform/UserStore.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageText.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {
QStringList g_openedUrls;
QStringList g_errors;

void SelectByKeyboard(QComboBox* combo, int index) {
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetUrlOpener([](const QUrl& url) { g_openedUrls << url.toString(); });
        LoudmillApplication::SetErrorSink([](const QString& text) { g_errors << text; });
    }

    void startState() {
        TestMainWindow form;
        QCOMPARE(form.windowTitle(), QString("Loudmill v1.4 [ %1 ]").arg(ProductInfo::WebsiteHost));
        QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.size(), QSize(731, 449)); // the designed size, nothing stored yet

        // Only what makes sense with an empty list can be pressed.
        const std::pair<QWidget*, bool> controls[] = {
            {form.fileTable, true},     {form.progressBar, true},    {form.startButton, false},
            {form.stopButton, false},   {form.settingsButton, true}, {form.addFilesButton, true},
            {form.removeButton, false}, {form.clearButton, false},
        };
        for (const auto& [widget, enabled] : controls)
            QVERIFY2(widget->isEnabled() == enabled, qPrintable(widget->objectName()));
        QVERIFY(form.startButton->font().bold());
        QCOMPARE(form.progressBar->value(), 0);
        QCOMPARE(form.fileTable->model()->rowCount(), 0);
        QCOMPARE(form.fileTable->model()->columnCount(), 7);
        const QStringList titles{"File", "Path", "Size", "Loudness", "Peak", "Change", "Status"};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(form.fileTable->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QVERIFY(!form.fileTable->horizontalHeader()->sectionsClickable());
        QCOMPARE(form.fileTable->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.fileTable->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.fileTable->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!form.bannerImage->pixmap().isNull());
        QCOMPARE(form.addFilesButton->toolTip(), QString("Add new files"));
        // The folder scan has a button of its own beside Add.
        QCOMPARE(form.addFolderButton->text(), QString("Add folder..."));
        // No control leads to the placeholder address.
        for (const QWidget* child : form.findChildren<QWidget*>())
            QVERIFY2(!child->toolTip().contains("example.org") &&
                         !child->property("text").toString().contains("example.org"),
                     qPrintable(child->objectName()));
    }

    // At the designed size the controls are where the design puts them.
    void designedPlacesAtTheDefaultSize() {
        TestMainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.bannerImage->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(form.bannerImage->height(), 73);
        QCOMPARE(form.addFilesButton->geometry().topLeft(), QPoint(16, 91));
        QVERIFY(form.removeButton->x() > form.addFilesButton->geometry().right());
        QVERIFY(form.clearButton->x() > form.removeButton->geometry().right());
        QCOMPARE(form.fileTable->x(), 16);
        QCOMPARE(form.fileTable->geometry().right(), 712);
        QCOMPARE(form.progressBar->geometry().right(), 712);
        QVERIFY(form.progressBar->y() > form.fileTable->geometry().bottom());
        QCOMPARE(form.startButton->x(), 16);
        QCOMPARE(form.settingsButton->geometry().right(), 712);
        QCOMPARE(form.settingsButton->y(), form.startButton->y());
        QCOMPARE(form.startButton->geometry().bottom(), 449 - 20 - 1);
        // The list gets most of the height, as drawn (212 of 449).
        QVERIFY2(form.fileTable->height() >= 180,
                 qPrintable(QString::number(form.fileTable->height())));
        QVERIFY(!form.runSummaryLabel->isVisible());
    }

    // A widened window's banner goes on in the picture's last column, row by
    // row, to the right edge: no seam and no plain window background.
    void bannerFillsAWidenedWindow() {
        TestMainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage picture = form.bannerImage->pixmap().toImage();
        const QColor plain = form.palette().color(QPalette::Window);
        for (const int width : {900, 1600}) {
            form.resize(width, 500);
            QTRY_COMPARE(form.bannerImage->width(), width);
            const QImage shot = form.bannerImage->grab().toImage();
            QCOMPARE(shot.width(), width);
            int differentFromPlain = 0;
            for (int y = 0; y < form.bannerImage->height(); ++y) {
                const QColor edge = shot.pixelColor(width - 1, y);
                QCOMPARE(edge.rgb(), picture.pixelColor(picture.width() - 1, y).rgb());
                differentFromPlain += edge.rgb() != plain.rgb();
            }
            QVERIFY(differentFromPlain > 0);
        }
    }

    // A larger window gives its extra room to the list, and there to the
    // status column; the buttons keep their places at the edges.
    void resizingGrowsTheList() {
        TestMainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize list = form.fileTable->size();
        const int status = form.fileTable->columnWidth(FileListModel::ColStatus);
        const int file = form.fileTable->columnWidth(FileListModel::ColFile);
        QCOMPARE(form.size(), QSize(731, 449));
        form.resize(1200, 800);
        QTRY_COMPARE(form.size(), QSize(1200, 800));
        QCOMPARE(form.fileTable->width(), list.width() + 1200 - 731);
        QCOMPARE(form.fileTable->height(), list.height() + 800 - 449);
        QCOMPARE(form.fileTable->columnWidth(FileListModel::ColStatus), status + 1200 - 731);
        QCOMPARE(form.fileTable->columnWidth(FileListModel::ColFile), file);
        QCOMPARE(form.settingsButton->geometry().right(), 1200 - 19);
        QCOMPARE(form.startButton->geometry().bottom(), 800 - 20 - 1);
        // And smaller than its layout's least is refused.
        form.resize(200, 100);
        QTRY_VERIFY(form.width() >= form.minimumSizeHint().width());
        QVERIFY(form.width() > 200 && form.height() > 100);
    }

    // The size and the column widths come back in the next session, under
    // value names of their own.
    void sizeAndColumnsAreRemembered() {
        {
            TestMainWindow form;
            form.show();
            form.resize(780, 560); // the offscreen screen is 800 x 600
            QTRY_COMPARE(form.size(), QSize(780, 560));
            // The folder's column is hidden until shown from the header's menu.
            QVERIFY(form.fileTable->isColumnHidden(FileListModel::ColPath));
            QVERIFY(!form.fileTable->isColumnHidden(FileListModel::ColPeak));
            form.fileTable->setColumnHidden(FileListModel::ColPath, false);
            form.fileTable->setColumnHidden(FileListModel::ColPeak, true);
            form.fileTable->setColumnWidth(FileListModel::ColFile, 222);
            form.fileTable->setColumnWidth(FileListModel::ColPath, 111);
            form.fileTable->setColumnWidth(FileListModel::ColChange, 133);
            form.close();
        }
        {
            TestMainWindow form;
            QCOMPARE(form.size(), QSize(780, 560));
            QCOMPARE(form.fileTable->columnWidth(FileListModel::ColFile), 222);
            QCOMPARE(form.fileTable->columnWidth(FileListModel::ColPath), 111);
            QCOMPARE(form.fileTable->columnWidth(FileListModel::ColChange), 133);
            QVERIFY(!form.fileTable->isColumnHidden(FileListModel::ColPath));
            QVERIFY(form.fileTable->isColumnHidden(FileListModel::ColPeak));
            form.close(); // stores again what it read
        }
        // A damaged value means the designed size.
        platform::UserStore().setValue(
            OptionsKey, "MainWindowWidth",
            {quint32(platform::ValueType::String), platform::TextToData("wide")});
        platform::UserStore().setValue(
            OptionsKey, "MainListColumnWidths",
            {quint32(platform::ValueType::String), platform::TextToData("1,x,3")});
        TestMainWindow form;
        QCOMPARE(form.size(), QSize(731, 449));
        QCOMPARE(form.fileTable->columnWidth(FileListModel::ColFile), 140);
        platform::UserStore().setValue(
            OptionsKey, "MainWindowWidth",
            {quint32(platform::ValueType::Dword), platform::DwordToData(731)});
        platform::UserStore().setValue(
            OptionsKey, "MainWindowHeight",
            {quint32(platform::ValueType::Dword), platform::DwordToData(449)});
        platform::UserStore().setValue(
            OptionsKey, "MainListHiddenColumns",
            {quint32(platform::ValueType::String), platform::TextToData("1")});
    }

    void everyControlFitsInEveryLanguage_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("desktop font") << 0;
        QTest::newRow("14 pt") << 14;
    }

    // Captions come from the language files; in each shipped language,
    // chosen as the user chooses it, at the desktop's font and at a large
    // one, every control of every window must still show whole: the main
    // window, the scan window, the settings window with each page in turn,
    // the file details and the power-off countdown.
    void everyControlFitsInEveryLanguage() {
        QFETCH(int, pointSize);
        const QFont desktopFont = QApplication::font();
        if (pointSize > 0) {
            QFont large = desktopFont;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        std::unique_ptr<MainWindow> form;
        SettingsWindow* w = StartWindows(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        const std::pair<const char*, std::function<QStringList()>> windows[] = {
            {"main",
             [&] {
                 QStringList problems = window_fit::Problems(form.get());
                 // All four columns are in view without scrolling sideways.
                 int columns = 0;
                 for (int c = 0; c < form->fileTable->model()->columnCount(); ++c)
                     columns += form->fileTable->columnWidth(c);
                 if (columns > form->fileTable->viewport()->width())
                     problems << QString("the columns take %1 of the list's %2")
                                     .arg(columns)
                                     .arg(form->fileTable->viewport()->width());
                 return problems;
             }},
            {"scan", [&] { return window_fit::ShownProblems(form->scanFolderWindow()); }},
            {"settings",
             [&] {
                 // With the note beside OK that a run is going.
                 w->setRunGoing(true);
                 const QStringList problems = window_fit::ShownProblems(
                     w, [w] { return window_fit::ProblemsOnEveryPage(w->pages); });
                 w->setRunGoing(false);
                 return problems;
             }},
            {"file details",
             [&] {
                 FileDetailsWindow* details = form->detailsWindow();
                 details->retranslate();
                 return window_fit::ShownProblems(details);
             }},
            {"preview",
             [&] {
                 PreviewWindow* preview = form->previewWindow();
                 preview->retranslate();
                 return window_fit::ShownProblems(preview);
             }},
            {"power-off countdown",
             [&] {
                 // Captioned when it is made, as at the end of a run.
                 PowerOffCountdown countdown(form.get());
                 return window_fit::ShownProblems(&countdown);
             }},
        };

        QVERIFY2(w->languageList->count() >= 10, "the ten shipped languages are listed");
        for (int i = 0; i < w->languageList->count(); ++i) {
            const QString language = w->languageList->itemText(i);
            SelectByKeyboard(w->languageList, i);
            QCOMPARE(form->language().file(), GetAppFolder() + "Langs/" + language + ".ini");
            QCoreApplication::processEvents();
            for (const auto& [name, problems] : windows) {
                const QStringList found = problems();
                QVERIFY2(found.isEmpty(),
                         qPrintable(language + ", " + name + ": " + found.join("; ")));
            }
        }
        form.reset();
        QApplication::setFont(desktopFont);
    }

    // Tab leaves the list for the buttons below it; Enter and Space on a row
    // open its details; Remove and Clear only with something to remove.
    void keyboardAndTheEmptyList() {
        const QString folder = MakeTestFolder("keys");
        QStringList files;
        for (const char* name : {"a.mp3", "b.ogg"}) {
            files << folder + "/" + name;
            QFile(files.last()).open(QIODevice::WriteOnly);
        }
        std::unique_ptr<MainWindow> main;
        SettingsWindow* settings = StartWindows(main);
        SelectByKeyboard(settings->languageList, settings->languageList->findText("English"));
        MainWindow& form = *main;
        form.setFileChooser([files](QWidget*, const QString&) { return files; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.removeButton->isEnabled() && !form.clearButton->isEnabled());
        // An empty list has nothing to start.
        QVERIFY(!form.startButton->isEnabled());
        form.chooseFilesToAdd();
        QCOMPARE(form.model()->rowCount(), 2);
        QVERIFY(form.removeButton->isEnabled() && form.clearButton->isEnabled());

        form.activateWindow();
        form.fileTable->setFocus();
        form.fileTable->setCurrentIndex(form.model()->index(0, 0));
        QTRY_VERIFY(form.fileTable->hasFocus());
        QTest::keyClick(form.fileTable, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), form.startButton);

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            form.detailsWindow()->hide();
            form.fileTable->setFocus();
            form.fileTable->setCurrentIndex(form.model()->index(1, 0));
            QTest::keyClick(form.fileTable, key);
            QVERIFY(form.detailsWindow()->isVisible());
        }
        form.detailsWindow()->hide();

        // Every main button can be reached by its underlined letter.
        for (const QPushButton* button : {form.addFilesButton, form.removeButton, form.clearButton,
                                          form.startButton, form.stopButton, form.settingsButton})
            QVERIFY2(button->text().contains('&'), qPrintable(button->text()));

        form.clearList();
        QCOMPARE(form.model()->rowCount(), 0);
        QVERIFY(!form.removeButton->isEnabled() && !form.clearButton->isEnabled());
        // An empty list has nothing to start.
        QVERIFY(!form.startButton->isEnabled());
        // The settings window's title is the caption without its marker.
        QCOMPARE(settings->windowTitle(), QString("Settings"));
        QCOMPARE(WithoutMnemonic(QString::fromUtf8("设置(&E)")), QString::fromUtf8("设置"));
        QCOMPARE(WithoutMnemonic("R&&&D"), QString("R&D"));
        main.reset();
    }

    // Files and folders from outside: a folder is scanned with its
    // subfolders for every kind the program reads.
    void pathsFromOutsideAreListed() {
        const QString folder = MakeTestFolder("outside");
        QDir().mkpath(folder + "/deep/er");
        for (const char* name : {"a.mp3", "b.ogg", "deep/c.flac", "deep/er/d.opus", "notes.txt"})
            QFile(folder + "/" + name).open(QIODevice::WriteOnly);
        TestMainWindow form;
        form.addPaths(PathArguments({"loudmill", folder + "/a.mp3", "--", folder + "/deep",
                                     folder + "/notes.txt", folder + "/gone.mp3"}));
        QTRY_COMPARE(form.model()->rowCount(), 3);
        // What was named but cannot be listed is said under the bar, by name.
        QTRY_VERIFY(!form.runSummaryLabel->isHidden());
        QCOMPARE(form.runSummaryLabel->text(), QString("2 files or folders could not be read"));
        QCOMPARE(form.runSummaryLabel->toolTip(),
                 "Skipped: cannot be read\t" + folder + "/notes.txt\nSkipped: cannot be read\t" +
                     folder + "/gone.mp3");
        // One is said in the form for one, in the interface language's form too.
        form.addPaths({folder + "/gone.mp3"});
        QTRY_COMPARE(form.runSummaryLabel->text(), QString("1 file or folder could not be read"));
        form.language().setFile(LanguageFilePath(QString::fromUtf8("Русский")));
        form.addPaths({folder + "/gone.mp3"});
        QTRY_COMPARE(form.runSummaryLabel->text(),
                     QString::fromUtf8("Не удалось прочитать 1 файл или папку"));
        form.language().setFile(QString());
        QStringList listed;
        for (int row = 0; row < 3; ++row)
            listed << form.model()->caption(row);
        listed.sort();
        QCOMPARE(listed, (QStringList{"a.mp3", "c.flac", "d.opus"}));
        QVERIFY(form.clearButton->isEnabled());
    }

    // The button opens the folder scan, as the menu's "Add folder..." does,
    // and only while Add could be pressed.
    void addFolderButtonOpensTheScan() {
        TestMainWindow form;
        form.show();
        form.addFolderButton->click();
        QTRY_VERIFY(form.scanFolderWindow()->isVisible());
        form.scanFolderWindow()->reject();
        form.showRunState(RunState::Running);
        QVERIFY(!form.addFolderButton->isEnabled());
        form.showRunState(RunState::Idle);
        QVERIFY(form.addFolderButton->isEnabled());
    }

    // "Open containing folder" (and "Open output folder", which asks the
    // same desktop helper) on a system where no program opens folders: a box
    // names the folder instead of nothing happening. Without xdg-open Qt's
    // own way is asked, which on the offscreen platform knows no program.
    void folderNoProgramOpensIsNamed_data() {
        QTest::addColumn<QString>("launcher"); // xdg-open's script; empty: none
        QTest::newRow("launcher fails") << "#!/bin/sh\nexit 3\n";
        QTest::newRow("no launcher") << QString();
    }
    void folderNoProgramOpensIsNamed() {
        QFETCH(QString, launcher);
        const QString bin = MakeTestFolder("launcher-bin");
        QFile::remove(bin + "/xdg-open");
        if (!launcher.isEmpty()) {
            QVERIFY(WriteTestFile(bin + "/xdg-open", launcher.toUtf8()));
            QVERIFY(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString folder = MakeTestFolder("not opened");
        QVERIFY(WriteTestFile(folder + "/a.mp3", "x"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        SetUrlOpener(nullptr);
        TestMainWindow form;
        form.show();
        form.addPaths({folder + "/a.mp3"});
        QTRY_COMPARE(form.model()->rowCount(), 1);
        form.openContainingFolder(0);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = form.findChild<QMessageBox*>("cannotOpenFolder")) != nullptr);
        qputenv("PATH", path);
        SetUrlOpener([](const QUrl& url) { g_openedUrls << url.toString(); });
        QCOMPARE(box->text(), "No program could open the folder " + folder +
                                  ". Install a file manager, or open the folder yourself.");
        QVERIFY(box->windowModality() != Qt::NonModal);
        box->accept();
    }

    // Where the keyboard focus is shows at a glance: a ring in the highlight
    // colour just outside the focused control, which moves with the focus
    // and covers nothing the control shows.
    void keyboardFocusIsRinged() {
        TestMainWindow form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        // The colour just left of the control's middle, and one at its centre
        // line inside it, in the window as drawn now.
        const auto besides = [&](const QWidget* control) {
            const QImage shot = form.grab().toImage();
            const QPoint middle = control->mapTo(&form, QPoint(0, control->height() / 2));
            return std::pair<QColor, QColor>{shot.pixelColor(middle - QPoint(1, 0)),
                                             shot.pixelColor(middle + QPoint(3, 0))};
        };
        form.settingsButton->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(besides(form.settingsButton).first, highlight);
        const QColor listBefore = besides(form.fileTable).first;
        QVERIFY(listBefore != highlight);

        form.fileTable->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(besides(form.fileTable).first, highlight);
        QVERIFY(besides(form.fileTable).second != highlight);
        if (!qEnvironmentVariableIsEmpty("LOUDMILL_FOCUS_SHOT"))
            form.grab().save(qEnvironmentVariable("LOUDMILL_FOCUS_SHOT") + "-list.png");

        QTest::keyClick(form.fileTable, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != form.fileTable);
        QTRY_COMPARE(besides(next).first, highlight);
        QCOMPARE(besides(form.fileTable).first, listBefore);
        if (!qEnvironmentVariableIsEmpty("LOUDMILL_FOCUS_SHOT"))
            form.grab().save(qEnvironmentVariable("LOUDMILL_FOCUS_SHOT") + "-next.png");
    }

    void minimizeIsNotAClose() {
        TestMainWindow form;
        form.show();
        form.showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(!form.isClosing());
    }

    void closeCannotBeCancelled() {
        TestMainWindow form;
        form.show();
        QVERIFY(form.close());
        QVERIFY(form.isClosing());
    }

    void escapedErrorIsShownAndTheProgramGoesOn() {
        g_errors.clear();
        QTimer::singleShot(0,
                           [] { throw std::runtime_error("Invalid data type for 'formatList'"); });
        int after = 0;
        QTimer::singleShot(10, [&after] { ++after; });
        QTRY_COMPARE(after, 1);
        QCOMPARE(g_errors, QStringList{"Invalid data type for 'formatList'"});
    }
};

int main(int argc, char** argv) {
    SetUpTestEnvironment();
    LoudmillApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    MainWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
