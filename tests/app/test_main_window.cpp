// The main window as the user first sees it, its close command, its links
// and how an error escaping a handler is shown.

#include "TestEnvironment.h"
#include "app/Application.h"
#include "app/ProductInfo.h"
#include "app/MainWindow.h"
#include "conversion/RunFlags.h"
#include "app/DesktopShell.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
QStringList g_openedUrls;
QStringList g_errors;
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetUrlOpener([](const QUrl& url) { g_openedUrls << url.toString(); });
        LoudmillApplication::SetErrorSink([](const QString& text) { g_errors << text; });
    }

    void startState() {
        TForm1 form;
        QCOMPARE(form.windowTitle(), QString("Loudmill v1.3 [ %1 ]").arg(ProductInfo::WebsiteHost));
        QCOMPARE(form.size(), QSize(731, 449));
        QCOMPARE(form.minimumSize(), form.maximumSize()); // cannot be resized
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

        struct Expect {
            QWidget* widget;
            QRect geometry;
            bool enabled;
        };
        const Expect controls[] = {
            {form.Image1, {0, 0, 731, 73}, true},
            {form.Image2, {333, 25, 61, 24}, true},
            {form.Lv, {16, 135, 697, 212}, true},
            {form.ProgressBar1, {16, 364, 697, 25}, true},
            {form.btnConvert, {15, 403, 121, 26}, true},
            {form.btnStop, {144, 403, 121, 26}, false},
            {form.btnSettings, {592, 403, 121, 26}, true},
            {form.btnAddFiles, {16, 91, 121, 26}, true},
            {form.btnRemove, {143, 91, 121, 26}, false},
            {form.btnClearAll, {271, 91, 121, 26}, false},
        };
        for (const Expect& c : controls) {
            QCOMPARE(c.widget->geometry(), c.geometry);
            QCOMPARE(c.widget->isEnabled(), c.enabled);
        }
        QCOMPARE(form.lblVisitOurWebsite->pos(), QPoint(432, 29));
        QVERIFY(form.lblVisitOurWebsite->width() >= form.lblVisitOurWebsite->sizeHint().width());
        QVERIFY(form.btnConvert->font().bold());
        QCOMPARE(form.ProgressBar1->value(), 0);
        QCOMPARE(form.Lv->model()->rowCount(), 0);
        QCOMPARE(form.Lv->model()->columnCount(), 4);
        const QStringList titles{"File", "Path", "Size", "Status"};
        const int widths[] = {170, 250, 110, 163};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(form.Lv->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
            QCOMPARE(form.Lv->columnWidth(c), widths[c]);
        }
        QVERIFY(!form.Lv->horizontalHeader()->sectionsClickable());
        QCOMPARE(form.Lv->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.Lv->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.Lv->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!form.Image1->pixmap().isNull());
        QCOMPARE(form.Image2->toolTip(), QString("Follow us on Facebook"));
        QCOMPARE(form.btnAddFiles->toolTip(), QString("Add new file"));
        QCOMPARE(form.lblVisitOurWebsite->text(), QString(ProductInfo::WebsiteHost));
    }

    void linksOpenTheirAddresses() {
        TForm1 form;
        g_openedUrls.clear();
        form.show();
        QTest::mouseClick(form.Image2, Qt::LeftButton);
        QTest::mouseClick(form.lblVisitOurWebsite, Qt::LeftButton);
        QCOMPARE(g_openedUrls, QStringList()
                                   << ProductInfo::SocialPageUrl << ProductInfo::WebsiteUrl);
    }

    void minimizeLeavesCloseRequestedAlone() {
        CloseRequested = false;
        TForm1 form;
        form.show();
        form.showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(!CloseRequested);
        QVERIFY(!ApplicationTerminating);
    }

    void closeSetsTheFlags() {
        CloseRequested = false;
        ApplicationTerminating = false;
        TForm1 form;
        form.show();
        QVERIFY(form.close()); // nothing can cancel it
        QVERIFY(CloseRequested);
        QVERIFY(ApplicationTerminating);
        CloseRequested = false;
        ApplicationTerminating = false;
    }

    void escapedErrorIsShownAndTheProgramGoesOn() {
        g_errors.clear();
        QTimer::singleShot(0,
                           [] { throw std::runtime_error("Invalid data type for 'ComboBox4'"); });
        int after = 0;
        QTimer::singleShot(10, [&after] { ++after; });
        QTRY_COMPARE(after, 1);
        QCOMPARE(g_errors, QStringList{"Invalid data type for 'ComboBox4'"});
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
