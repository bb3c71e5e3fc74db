#include "app/MainWindow.h"

#include "app/BackgroundScan.h"
#include "app/DesktopNotification.h"
#include "app/DesktopShell.h"
#include "app/FileDetailsWindow.h"
#include "app/ProductInfo.h"
#include "app/ScanFolderWindow.h"
#include "app/SettingsWindow.h"
#include "options/Settings.h"
#include "conversion/AudioFiles.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "util/FolderScan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>

// The pictures live in this library's resources; a static library's
// resources have to be registered by hand.
static void InitResources() {
    Q_INIT_RESOURCE(loudmill);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 121, 26);
    return button;
}

// The bar shows nothing rather than a busy animation while the duration is
// not known yet (a maximum of 0).
void SetBarRange(QProgressBar* bar, int maximum) {
    bar->setRange(0, maximum > 0 ? maximum : 1);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    InitResources();
    setObjectName("Form1");
    setWindowTitle(
        QString("%1 v%2 [ %3 ]")
            .arg(ProductInfo::ProductName, ProductInfo::ShortVersion, ProductInfo::WebsiteHost));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(731, 449);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QIcon icon;
    for (int size : {16, 22, 32, 128})
        icon.addFile(QString(":/icons/loudmill-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    Image1 = new ClickableLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 731, 73);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(":/images/banner.png"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(0, 73, 731, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Image2 = new ClickableLabel(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(333, 25, 61, 24);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(QPixmap(":/images/thumbs-up.png"));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip("Follow us on Facebook");
    connect(Image2, &ClickableLabel::clicked, this, &MainWindow::openSocialPage);

    lblVisitOurWebsite = new ClickableLabel(ProductInfo::WebsiteHost, this);
    lblVisitOurWebsite->setObjectName("lblVisitOurWebsite");
    lblVisitOurWebsite->setGeometry(432, 29, 126, 13);
    QFont linkFont = windowFont;
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    lblVisitOurWebsite->setFont(linkFont);
    // Sized to its text, so that the host name is never cut off.
    lblVisitOurWebsite->adjustSize();
    lblVisitOurWebsite->setStyleSheet("color: rgb(70, 109, 213);");
    lblVisitOurWebsite->setCursor(Qt::PointingHandCursor);
    lblVisitOurWebsite->setToolTip("Visit our website");
    connect(lblVisitOurWebsite, &ClickableLabel::clicked, this, &MainWindow::openWebsite);

    m_model = new FileListModel(this);
    Lv = new QTableView(this);
    Lv->setObjectName("Lv");
    Lv->setGeometry(16, 135, 697, 212);
    Lv->setModel(m_model);
    Lv->setShowGrid(true);
    Lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lv->setSortingEnabled(false);
    Lv->setWordWrap(false);
    Lv->setIconSize(QSize(16, 16));
    Lv->verticalHeader()->hide();
    Lv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Lv->verticalHeader()->setDefaultSectionSize(19);
    Lv->horizontalHeader()->setSectionsClickable(false);
    Lv->horizontalHeader()->setHighlightSections(false);
    Lv->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {170, 250, 110, 163};
    for (int column = 0; column < 4; ++column)
        Lv->setColumnWidth(column, widths[column]);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(16, 364, 697, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    btnConvert = MakeButton(this, "btnConvert", "Start", 15, 403);
    QFont bold = windowFont;
    bold.setBold(true);
    btnConvert->setFont(bold);
    btnStop = MakeButton(this, "btnStop", "Stop", 144, 403);
    btnStop->setEnabled(false);
    btnSettings = MakeButton(this, "btnSettings", "Settings", 592, 403);
    btnAddFiles = MakeButton(this, "btnAddFiles", "Add", 16, 91);
    btnAddFiles->setToolTip("Add new file");
    btnRemove = MakeButton(this, "btnRemove", "Remove", 143, 91);
    btnRemove->setToolTip("Remove selected items");
    btnRemove->setEnabled(false);
    btnClearAll = MakeButton(this, "btnClearAll", "Clear", 271, 91);
    btnClearAll->setToolTip("Clear all items");
    btnClearAll->setEnabled(false);

    // Tab order as laid out: the list first, then the bar and the buttons.
    QWidget* order[] = {Lv,          ProgressBar1, btnConvert, btnStop,
                        btnSettings, btnAddFiles,  btnRemove,  btnClearAll};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnAddFiles, &QPushButton::clicked, this, &MainWindow::chooseFilesToAdd);
    connect(btnRemove, &QPushButton::clicked, this, &MainWindow::removeSelection);
    connect(btnClearAll, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(btnConvert, &QPushButton::clicked, this, &MainWindow::startConverting);
    connect(btnStop, &QPushButton::clicked, this, &MainWindow::stopConverting);
    connect(btnSettings, &QPushButton::clicked, this, &MainWindow::showSettings);

    m_chooseFiles = &MainWindow::ChooseAudioFiles;
    m_notify = &ShowDesktopNotification;

    // Keyboard: each key does what its button does, and only when that
    // button could be pressed.
    auto* addFiles = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(addFiles, &QShortcut::activated, this, [this] {
        if (btnAddFiles->isEnabled())
            chooseFilesToAdd();
    });
    auto* addFolder = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this);
    connect(addFolder, &QShortcut::activated, this, &MainWindow::chooseFolderToAdd);
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), Lv);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, &MainWindow::removeSelectedRows);

    Lv->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lv, &QWidget::customContextMenuRequested, this, &MainWindow::showListMenu);
    connect(Lv, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { showDetails(index.row()); });

    // Drops land on the window and on the list, which has a drop handling of
    // its own that knows nothing about files.
    setAcceptDrops(true);
    Lv->viewport()->setAcceptDrops(true);
    Lv->viewport()->installEventFilter(this);
    m_dropScan = new BackgroundScan(this);
    connect(m_dropScan, &BackgroundScan::finished, this,
            [this](const QStringList& files, bool cancelled, bool) {
                if (!cancelled)
                    addScannedFiles(files);
            });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::setSettingsWindow(SettingsWindow* settings) {
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    makeRun();
    if (settings)
        connect(settings, &SettingsWindow::languageChanged, this, &MainWindow::retranslate);
    retranslate();
}

void MainWindow::retranslate() {
    const auto text = [](const char* key, const char* fallback) {
        return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    btnAddFiles->setText(text("Form1.btnAddFiles.Caption", "Add"));
    btnRemove->setText(text("Form1.btnRemove.Caption", "Remove"));
    btnClearAll->setText(text("Form1.btnClearAll.Caption", "Clear"));
    btnAddFiles->setToolTip(text("Form1.btnAddFiles.Hint", "Add new files"));
    btnRemove->setToolTip(text("Form1.btnRemove.Hint", "Remove selected items"));
    btnClearAll->setToolTip(text("Form1.btnClearAll.Hint", "Clear all items"));
    btnConvert->setText(text("Form1.btnConvert.Caption", "Start"));
    btnStop->setText(text("Form1.btnStop.Caption", "Stop"));
    btnSettings->setText(text("Form1.btnSettings.Caption", "Options"));
    m_model->setHeaderData(0, Qt::Horizontal, text("Form1.Lv.Columns[0].Caption", "File"));
    m_model->setHeaderData(1, Qt::Horizontal, text("Form1.Lv.Columns[1].Caption", "Path"));
    m_model->setHeaderData(2, Qt::Horizontal, text("Form1.Lv.Columns[2].Caption", "Size"));
    m_model->setHeaderData(3, Qt::Horizontal, text("Form1.Lv.Columns[3].Caption", "Status"));
    m_model->recaptionStatuses();
    Image2->setToolTip(text("Form1.Image2.Hint", "Follow us on Facebook"));
    lblVisitOurWebsite->setToolTip(text("Form1.lblVisitOurWebsite.Hint", "Visit our website"));
}

void MainWindow::makeRun() {
    m_run = m_settings ? std::make_unique<BatchRun>(*m_model, *this, *m_runEnd) : nullptr;
    if (m_run) {
        connect(m_run.get(), &BatchRun::rowFinished, this,
                [this](int, bool completed) { ++(completed ? m_runCompleted : m_runFailed); });
        connect(m_run.get(), &BatchRun::finished, this, [this] {
            // Closed during the run: the program ends now that the run has ended.
            if (m_closing) {
                QCoreApplication::quit();
                return;
            }
            notifyRunEnded(m_runCompleted, m_runFailed);
            m_runCompleted = m_runFailed = 0;
        });
    }
}

void MainWindow::setRunEnd(RunEnd* runEnd) {
    m_runEnd = runEnd ? runEnd : &m_countdownRunEnd;
    makeRun();
}

void MainWindow::setFileChooser(FileChooser chooser) {
    m_chooseFiles = chooser ? std::move(chooser) : FileChooser(&MainWindow::ChooseAudioFiles);
}

QStringList MainWindow::ChooseAudioFiles(QWidget* owner) {
    // Qt's own dialog: it matches the filter's extensions in any letter case,
    // so SONG.MP3 is offered as well as song.mp3.
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter("Audio Files (" + AudioFileDialogFilter() + ")");
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void MainWindow::setListButtonsByRowCount() {
    // During a run (also while it stops) rows must keep their places: a
    // removed row would shift a later status onto the wrong file.
    if (m_run && m_run->isRunning())
        return;
    const bool any = m_model->rowCount() > 0;
    btnRemove->setEnabled(any);
    btnClearAll->setEnabled(any);
}

void MainWindow::chooseFilesToAdd() {
    const QStringList chosen = m_chooseFiles(this);
    m_model->addFiles(chosen);
    setListButtonsByRowCount();
}

void MainWindow::removeSelection() {
    QList<int> rows;
    for (const QModelIndex& index : Lv->selectionModel()->selectedRows())
        rows.append(index.row());
    m_model->removeRows(rows);
    setListButtonsByRowCount();
}

void MainWindow::clearList() {
    // Remove and Clear keep their states until the next Add, Remove or run.
    m_model->clear();
}

void MainWindow::startConverting() {
    if (!m_run)
        return;
    if (!m_run->isRunning())
        m_runCompleted = m_runFailed = 0;
    // The run keeps this copy: changes made in Settings meanwhile apply to
    // the next run.
    m_run->start(m_settings->settings().current());
}

void MainWindow::stopConverting() {
    if (m_run)
        m_run->stop();
}

void MainWindow::showSettings() {
    if (!m_settings)
        return;
    m_settings->adjustSize();
    m_settings->move(geometry().center() - m_settings->rect().center());
    m_settings->exec();
}

void MainWindow::openSocialPage() {
    OpenUrl(ProductInfo::SocialPageUrl);
}

void MainWindow::openWebsite() {
    OpenUrl(ProductInfo::WebsiteUrl);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close during a run would throw away the files being converted: the
    // user is asked first, and "Keep converting" leaves the run as it was.
    if (m_run && m_run->isRunning() && !m_closing && !m_askQuit(this)) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    // With a run going on, its files end as with Stop, the end-of-run
    // actions follow, and then the program ends.
    if (m_run && m_run->isRunning())
        m_run->close();
    else
        QCoreApplication::quit();
}

void MainWindow::setMaximum(int seconds) {
    SetBarRange(ProgressBar1, seconds);
}

void MainWindow::setPosition(int seconds) {
    if (seconds > ProgressBar1->maximum())
        ProgressBar1->setMaximum(seconds);
    ProgressBar1->setValue(seconds);
}

void MainWindow::showRunState(RunState state) {
    if (m_settings)
        m_settings->setRunGoing(state != RunState::Idle);
    const bool running = state == RunState::Running;
    btnConvert->setEnabled(!running);
    btnStop->setEnabled(running);
    btnAddFiles->setEnabled(!running);
    if (state != RunState::Stopping) {
        btnRemove->setEnabled(!running);
        btnClearAll->setEnabled(!running);
    }
}

void MainWindow::setWarningSink(WarningSink sink) {
    m_warn = std::move(sink);
}

void MainWindow::showWarning(const QString& text) {
    if (m_warn) {
        m_warn(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, ProductInfo::ApplicationTitle, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

// --- The folder scan, drops, keys, the list's menu and the details ---

void MainWindow::setNotifier(Notifier notifier) {
    m_notify = notifier ? std::move(notifier) : Notifier(&ShowDesktopNotification);
}
