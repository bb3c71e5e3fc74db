// The main window as the user first sees it, its close command, its links
// and how an error escaping a handler is shown.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "WindowFit.h"
#include "app/Application.h"
#include "app/DesktopShell.h"
#include "app/MainWindow.h"
#include "app/ProductInfo.h"
#include "app/SettingsWindow.h"
#include "texts/LanguageText.h"
#include "util/Folders.h"

#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <utility>

namespace {
// Filled by the opener installed in initTestCase. Entries pile up across tests, so a test that
// compares the list clears it first.
QStringList g_openedUrls;
QStringList g_errors;

// Sends real key presses, one per step, until the index is reached. The index must be one the list
// has and the combo must accept keys, or the loop does not end.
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
    // Runs once before the first test. From here on links and escaped errors are recorded in the
    // two lists instead of reaching the desktop or a message.
    void initTestCase() {
        SetUrlOpener([](const QUrl& url) { g_openedUrls << url.toString(); });
        LoudmillApplication::SetErrorSink([](const QString& text) { g_errors << text; });
    }

    void startState() {
        MainWindow form;
        QCOMPARE(form.windowTitle(), QString("Loudmill v1.4 [ %1 ]").arg(ProductInfo::WebsiteHost));
        QCOMPARE(form.minimumSize(), form.maximumSize()); // cannot be resized
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

        // Only what makes sense with an empty list can be pressed.
        const std::pair<QWidget*, bool> controls[] = {
            {form.Lv, true},         {form.ProgressBar1, true}, {form.btnConvert, true},
            {form.btnStop, false},   {form.btnSettings, true},  {form.btnAddFiles, true},
            {form.btnRemove, false}, {form.btnClearAll, false},
        };
        // The object name in the failure message tells which of the eight controls differs.
        for (const auto& [widget, enabled] : controls)
            QVERIFY2(widget->isEnabled() == enabled, qPrintable(widget->objectName()));
        QVERIFY(form.btnConvert->font().bold());
        QCOMPARE(form.ProgressBar1->value(), 0);
        QCOMPARE(form.Lv->model()->rowCount(), 0);
        QCOMPARE(form.Lv->model()->columnCount(), 4);
        const QStringList titles{"File", "Path", "Size", "Status"};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(form.Lv->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QVERIFY(!form.Lv->horizontalHeader()->sectionsClickable());
        QCOMPARE(form.Lv->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.Lv->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.Lv->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!form.Image1->pixmap().isNull());
        QCOMPARE(form.Image2->toolTip(), QString("Follow us on Facebook"));
        QCOMPARE(form.btnAddFiles->toolTip(), QString("Add new file"));
        QCOMPARE(form.lblVisitOurWebsite->text(), QString(ProductInfo::WebsiteHost));
    }

    // Captions come from the language files; in each shipped language,
    // chosen as the user chooses it, every control must still show whole.
    void everyControlFitsInEveryLanguage() {
        // The settings window is declared second, so it is destroyed first even when a failed
        // check returns early. The resets at the end keep the same order.
        std::unique_ptr<MainWindow> form;
        std::unique_ptr<SettingsWindow> settings;
        SettingsWindow* w = StartWindows(form, settings);
        form->show();
        // Sizes are measured below, so the window must really be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(w->languageList->count() >= 10, "the ten shipped languages are listed");
        for (int i = 0; i < w->languageList->count(); ++i) {
            const QString language = w->languageList->itemText(i);
            // Keys are used because QComboBox reports a selection made in code differently from
            // one made by the user.
            SelectByKeyboard(w->languageList, i);
            QCOMPARE(LanguageFile, GetAppFolder() + "Langs/" + language + ".ini");
            // Lets the layout work posted by the change of captions finish before anything is
            // measured.
            QCoreApplication::processEvents();
            const QStringList problems = window_fit::Problems(form.get());
            QVERIFY2(problems.isEmpty(), qPrintable(language + ": " + problems.join("; ")));
            // All four columns are in view without scrolling sideways.
            int columns = 0;
            // The viewport is the table without its frame and scroll bar, so the sum of the column
            // widths is compared with the space that really shows cells.
            for (int c = 0; c < form->Lv->model()->columnCount(); ++c)
                columns += form->Lv->columnWidth(c);
            QVERIFY2(columns <= form->Lv->viewport()->width(), qPrintable(language));
        }
        settings.reset();
        form.reset();
        // A global that outlives both windows. Cleared, it gives later tests the built-in texts
        // again.
        LanguageFile.clear();
    }

    void linksOpenTheirAddresses() {
        MainWindow form;
        g_openedUrls.clear();
        form.show();
        // The clicks go picture first, then label; the expected list below depends on that order.
        QTest::mouseClick(form.Image2, Qt::LeftButton);
        QTest::mouseClick(form.lblVisitOurWebsite, Qt::LeftButton);
        QCOMPARE(g_openedUrls, QStringList()
                                   << ProductInfo::SocialPageUrl << ProductInfo::WebsiteUrl);
    }

    void minimizeIsNotAClose() {
        MainWindow form;
        form.show();
        form.showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(!form.isClosing());
    }

    void closeCannotBeCancelled() {
        MainWindow form;
        form.show();
        // close() returns true only if the window accepted the close event, so a refusal would
        // show here.
        QVERIFY(form.close());
        QVERIFY(form.isClosing());
    }

    void escapedErrorIsShownAndTheProgramGoesOn() {
        g_errors.clear();
        // Timers fire only once the event loop runs, inside QTRY_COMPARE below. The exception
        // therefore leaves a handler called by the application, not this function.
        QTimer::singleShot(0,
                           [] { throw std::runtime_error("Invalid data type for 'formatList'"); });
        int after = 0;
        // Due after the throwing timer. Its counter reaching 1 proves that the loop still delivers
        // events after the error.
        QTimer::singleShot(10, [&after] { ++after; });
        QTRY_COMPARE(after, 1);
        // Comparing the whole list also proves that the error was reported exactly once.
        QCOMPARE(g_errors, QStringList{"Invalid data type for 'formatList'"});
    }
};

int main(int argc, char** argv) {
    // Comes before the application object, because Qt reads its environment while that object is
    // built.
    SetUpTestEnvironment();
    // The program's own application class is used, since the error sink set in initTestCase
    // belongs to it.
    LoudmillApplication app(argc, argv);
    // Tests close windows themselves. With the default setting, closing the last one would ask the
    // application to quit in the middle of the run.
    app.setQuitOnLastWindowClosed(false);
    MainWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
