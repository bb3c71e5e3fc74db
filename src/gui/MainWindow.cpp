#include "gui/MainWindow.h"

#include "engine/analysis/BackgroundMeasuring.h"
#include "gui/Application.h"
#include "gui/DesktopNotification.h"
#include "gui/DesktopShell.h"
#include "gui/FocusRing.h"
#include "texts/ProductInfo.h"
#include "gui/SettingsWindow.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"
#include "texts/Messages.h"
#include "platform/UserStore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

// The main window's parts live in files of their own: the controls and
// their layout (MainWindowLayout.cpp), the list's comforts
// (MainWindowList.cpp) and the run's view (MainWindowRun.cpp).

// The pictures live in this library's resources; a static library's
// resources have to be registered by hand.
static void InitResources() {
    Q_INIT_RESOURCE(loudmill);
}

MainWindow::MainWindow(Settings& settings, InterfaceLanguage& language, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_language(language) {
    InitResources();
    // Every window of the program is this one's or opened from it.
    ShowFocusRing();
    setObjectName("Form1");
    setWindowTitle(
        QString("%1 v%2 [ %3 ]")
            .arg(ProductInfo::ProductName, ProductInfo::ShortVersion, ProductInfo::WebsiteHost));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QIcon icon;
    for (int size : {16, 22, 32, 128})
        icon.addFile(QString(":/icons/loudmill-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    buildBanner();
    buildList();
    buildRunControls();
    layOut();
    connectControls();
    addKeysAndDrops();
    placeWindow();

    // The folder shown when none is stored is created, so that Start can
    // use it as it stands.
    const QString folder = m_settings.current().outputFolder;
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    makeRun();
    connect(&m_language, &InterfaceLanguage::changed, this, &MainWindow::retranslate);
    retranslate();

    // A store that refuses writes refuses every one: the user hears of it
    // once, after the handler that made the change (or this constructor,
    // when the start already wrote the language) has returned.
    connect(&m_settings, &Settings::writeRefused, this, &MainWindow::tellSettingsNotSaved,
            Qt::QueuedConnection);
    if (m_settings.firstRefusal())
        QMetaObject::invokeMethod(this, &MainWindow::tellSettingsNotSaved, Qt::QueuedConnection);
}

void MainWindow::tellSettingsNotSaved() {
    if (std::exchange(m_toldSettingsNotSaved, true))
        return;
    LoudmillApplication::ShowError(
        Text(Msg::SettingsNotSaved)
            .arg(QDir::toNativeSeparators(platform::UserStore::defaultPath())));
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls() {
    connect(addFilesButton, &QPushButton::clicked, this, &MainWindow::chooseFilesToAdd);
    connect(addFolderButton, &QPushButton::clicked, this, &MainWindow::chooseFolderToAdd);
    connect(removeButton, &QPushButton::clicked, this, &MainWindow::removeSelection);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(startButton, &QPushButton::clicked, this, &MainWindow::startConverting);
    connect(stopButton, &QPushButton::clicked, this, &MainWindow::stopConverting);
    connect(settingsButton, &QPushButton::clicked, this, &MainWindow::showSettings);

    // A list changed after a run starts afresh: no full bar, no old outcome.
    for (const char* change :
         {SIGNAL(rowsInserted(QModelIndex, int, int)), SIGNAL(rowsRemoved(QModelIndex, int, int)),
          SIGNAL(modelReset())})
        connect(m_model, change, this, SLOT(forgetLastRun()));
    // The buttons that need files follow the list however it changes.
    for (const char* change :
         {SIGNAL(rowsInserted(QModelIndex, int, int)), SIGNAL(rowsRemoved(QModelIndex, int, int)),
          SIGNAL(modelReset())})
        connect(m_model, change, this, SLOT(setListButtonsByRowCount()));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MainWindow::fitNameColumns);

    m_chooseFiles = &MainWindow::ChooseAudioFiles;
    m_notify = &ShowDesktopNotification;
    setQuestionAsker(nullptr);
}

SettingsWindow* MainWindow::settingsWindow() {
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsWindow(m_settings, m_language, this);
        m_settingsWindow->setRunGoing(m_runGoing);
    }
    return m_settingsWindow;
}

void MainWindow::showSettings() {
    SettingsWindow* window = settingsWindow();
    window->adjustSize();
    window->move(geometry().center() - window->rect().center());
    window->exec();
}

void MainWindow::setFileChooser(FileChooser chooser) {
    m_chooseFiles = chooser ? std::move(chooser) : FileChooser(&MainWindow::ChooseAudioFiles);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close during a run would throw away the files being converted: the
    // user is asked first, and "Keep converting" leaves the run as it was.
    if (m_run && m_run->isRunning() && !m_closing && !m_askQuit(this)) {
        event->ignore();
        return;
    }
    rememberPlace();
    m_closing = true;
    event->accept();
    // With a run going on, its files end as with Stop, the end-of-run
    // actions follow, and then the program ends.
    if (m_run && m_run->isRunning())
        m_run->close();
    else
        QCoreApplication::quit();
}

void MainWindow::rememberPlace() {
    QList<int> widths;
    // A hidden column keeps the width it had when it was hidden.
    const QHeaderView* header = fileTable->horizontalHeader();
    for (int column = 0; column + 1 < m_model->columnCount(); ++column)
        widths << (header->isSectionHidden(column) ? m_shownWidths.value(column, 90)
                                                   : fileTable->columnWidth(column));
    // Best effort: a store that cannot be written keeps the old place, and
    // the program is ending, so there is no one to tell.
    (void)m_settings.setWindowPlace(
        {isMaximized() ? normalGeometry().size() : size(), widths, hiddenColumns()});
}
