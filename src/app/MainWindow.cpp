#include "app/MainWindow.h"

#include "app/BackgroundScan.h"
#include "app/ButtonSize.h"
#include "app/DesktopNotification.h"
#include "app/DesktopShell.h"
#include "app/FileDetailsWindow.h"
#include "app/ProductInfo.h"
#include "app/ScanFolderWindow.h"
#include "app/SettingsWindow.h"
#include "app/StatusProgressDelegate.h"
#include "options/Settings.h"
#include "conversion/AudioFiles.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "util/FolderScan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLocale>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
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

// The design's button size is the least a button gets; a longer caption or
// a larger font makes it wider and taller.
constexpr QSize kButtonSize(121, 26);

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(kButtonSize);
    return button;
}

// The bar shows nothing rather than a busy animation while the duration is
// not known yet (a maximum of 0).
void SetBarRange(QProgressBar* bar, int maximum) {
    bar->setRange(0, maximum > 0 ? maximum : 1);
}

// The size the window opens at when none has been kept, and the list's
// column widths (the last column takes what is left).
constexpr QSize kDesignSize(731, 449);
constexpr int kDesignColumnWidths[] = {170, 250, 110};

} // namespace

MainWindow::MainWindow(Settings& settings, InterfaceLanguage& language, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_language(language) {
    InitResources();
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

    // The banner is a picture: the button and the link sit on it at the
    // places it was drawn for.
    Image1 = new ClickableLabel(this);
    Image1->setObjectName("Image1");
    // The picture's own size would be the window's least; the design shows
    // 731 x 73 of it.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Image1->setMinimumWidth(731);
    Image1->setFixedHeight(73);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(":/images/banner.png"));
    Image1->setAutoFillBackground(true);
    {
        // Beyond the picture's right edge the banner goes on in its last colour.
        const QImage banner = Image1->pixmap().toImage();
        if (!banner.isNull()) {
            QPalette palette = Image1->palette();
            palette.setColor(QPalette::Window, banner.pixelColor(banner.width() - 1, 36));
            Image1->setPalette(palette);
        }
    }

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFixedHeight(2);

    Image2 = new ClickableLabel(Image1);
    Image2->setObjectName("Image2");
    Image2->setGeometry(333, 25, 61, 24);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(QPixmap(":/images/thumbs-up.png"));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip("Follow us on Facebook");
    connect(Image2, &ClickableLabel::clicked, this, &MainWindow::openSocialPage);

    lblVisitOurWebsite = new ClickableLabel(ProductInfo::WebsiteHost, Image1);
    lblVisitOurWebsite->setObjectName("lblVisitOurWebsite");
    QFont linkFont = font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    lblVisitOurWebsite->setFont(linkFont);
    // Sized to its text, so that the host name is never cut off, and centred
    // on the line the banner draws it on whatever the font's height.
    lblVisitOurWebsite->adjustSize();
    lblVisitOurWebsite->move(432, 36 - lblVisitOurWebsite->height() / 2);
    lblVisitOurWebsite->setStyleSheet("color: rgb(70, 109, 213);");
    lblVisitOurWebsite->setCursor(Qt::PointingHandCursor);
    lblVisitOurWebsite->setToolTip("Visit our website");
    connect(lblVisitOurWebsite, &ClickableLabel::clicked, this, &MainWindow::openWebsite);

    m_model = new FileListModel(this);
    Lv = new QTableView(this);
    Lv->setObjectName("Lv");
    Lv->setModel(m_model);
    Lv->setItemDelegateForColumn(FileListModel::ColStatus, new StatusProgressDelegate(Lv));
    Lv->setShowGrid(true);
    Lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrows move within the list.
    Lv->setTabKeyNavigation(false);
    Lv->setSortingEnabled(false);
    Lv->setWordWrap(false);
    // Long names keep their start and their extension; the tooltip has it all.
    Lv->setTextElideMode(Qt::ElideMiddle);
    Lv->setIconSize(QSize(16, 16));
    Lv->verticalHeader()->hide();
    Lv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Lv->verticalHeader()->setDefaultSectionSize(qMax(19, fontMetrics().height() + 6));
    Lv->horizontalHeader()->setSectionsClickable(false);
    Lv->horizontalHeader()->setHighlightSections(false);
    Lv->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The status, the result people read, takes the width left over.
    Lv->horizontalHeader()->setStretchLastSection(true);
    QList<int> widths = m_settings.windowPlace().columnWidths;
    if (widths.size() != int(std::size(kDesignColumnWidths)))
        widths = QList<int>(std::begin(kDesignColumnWidths), std::end(kDesignColumnWidths));
    for (int column = 0; column < widths.size(); ++column)
        Lv->setColumnWidth(column, widths[column]);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setFixedHeight(25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // The outcome of the last run, until the list changes.
    lblRunSummary = new QLabel(this);
    lblRunSummary->setObjectName("lblRunSummary");
    lblRunSummary->setTextFormat(Qt::RichText);
    lblRunSummary->setTextInteractionFlags(Qt::TextBrowserInteraction);
    lblRunSummary->setOpenExternalLinks(false);
    lblRunSummary->setContentsMargins(0, 4, 0, 0);
    lblRunSummary->hide();
    connect(lblRunSummary, &QLabel::linkActivated, this, [this] { openOutputFolder(); });

    btnConvert = MakeButton(this, "btnConvert", "Start");
    QFont bold = font();
    bold.setBold(true);
    btnConvert->setFont(bold);
    btnStop = MakeButton(this, "btnStop", "Stop");
    btnStop->setEnabled(false);
    btnSettings = MakeButton(this, "btnSettings", "Settings");
    btnAddFiles = MakeButton(this, "btnAddFiles", "Add");
    btnAddFiles->setToolTip("Add new file");
    btnRemove = MakeButton(this, "btnRemove", "Remove");
    btnRemove->setToolTip("Remove selected items");
    btnRemove->setEnabled(false);
    btnClearAll = MakeButton(this, "btnClearAll", "Clear");
    btnClearAll->setToolTip("Clear all items");
    btnClearAll->setEnabled(false);

    // The places the design gives at its size: the banner across the top,
    // the list buttons, the list taking whatever room the window gains, the
    // bar, and Start and Stop left with Settings right.
    auto* listButtons = new QHBoxLayout;
    listButtons->setSpacing(6);
    listButtons->addWidget(btnAddFiles);
    listButtons->addWidget(btnRemove);
    listButtons->addWidget(btnClearAll);
    listButtons->addStretch(1);
    auto* runButtons = new QHBoxLayout;
    runButtons->setSpacing(8);
    runButtons->addWidget(btnConvert);
    runButtons->addWidget(btnStop);
    runButtons->addStretch(1);
    runButtons->addWidget(btnSettings);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 18, 20);
    body->setSpacing(0);
    body->addLayout(listButtons);
    body->addSpacing(18);
    body->addWidget(Lv, 1);
    body->addSpacing(17);
    body->addWidget(ProgressBar1);
    body->addWidget(lblRunSummary);
    body->addSpacing(14);
    body->addLayout(runButtons);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Image1);
    window->addWidget(Bevel1);
    window->addLayout(body, 1);

    // Tab order: the list, then the buttons below it, then those above.
    QWidget* order[] = {Lv,          lblRunSummary, btnConvert, btnStop,
                        btnSettings, btnAddFiles,   btnRemove,  btnClearAll};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnAddFiles, &QPushButton::clicked, this, &MainWindow::chooseFilesToAdd);
    connect(btnRemove, &QPushButton::clicked, this, &MainWindow::removeSelection);
    connect(btnClearAll, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(btnConvert, &QPushButton::clicked, this, &MainWindow::startConverting);
    connect(btnStop, &QPushButton::clicked, this, &MainWindow::stopConverting);
    connect(btnSettings, &QPushButton::clicked, this, &MainWindow::showSettings);

    // A list changed after a run starts afresh: no full bar, no old outcome.
    for (const char* change :
         {SIGNAL(rowsInserted(QModelIndex, int, int)), SIGNAL(rowsRemoved(QModelIndex, int, int)),
          SIGNAL(modelReset())})
        connect(m_model, change, this, SLOT(forgetLastRun()));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MainWindow::fitNameColumns);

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
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* start = new QShortcut(keys, this);
        connect(start, &QShortcut::activated, this, [this] {
            if (btnConvert->isEnabled())
                startConverting();
        });
    }
    // Escape stops the run; the window stays open.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] {
        if (btnStop->isEnabled())
            stopConverting();
    });

    Lv->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lv, &QWidget::customContextMenuRequested, this, &MainWindow::showListMenu);
    connect(Lv, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { showDetails(index.row()); });
    // Enter and Space on a row open its details, as a double click does.
    Lv->installEventFilter(this);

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
                addWaitingPaths();
            });

    fitButtonsToText();
    fitColumnsToTitles();
    const QSize stored = m_settings.windowPlace().size;
    resize(stored.isValid() ? stored : kDesignSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size()).expandedTo(minimumSizeHint()));
        move(available.center() - rect().center());
    }

    // The folder shown when none is stored is created, so that Start can
    // use it as it stands.
    const QString folder = m_settings.current().outputFolder;
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    makeRun();
    connect(&m_language, &InterfaceLanguage::changed, this, &MainWindow::retranslate);
    retranslate();
}

MainWindow::~MainWindow() = default;

SettingsWindow* MainWindow::settingsWindow() {
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsWindow(m_settings, m_language, this);
        m_settingsWindow->setRunGoing(m_runGoing);
    }
    return m_settingsWindow;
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
    if (lblRunSummary->isVisible())
        showRunSummary();
    fitButtonsToText();
    fitColumnsToTitles();
}

void MainWindow::fitColumnsToTitles() {
    // A column never narrower than its title in this language and font.
    const QHeaderView* header = Lv->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int column = 0; column + 1 < m_model->columnCount(); ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + margins;
        if (Lv->columnWidth(column) < needed)
            Lv->setColumnWidth(column, needed);
    }
}

void MainWindow::fitButtonsToText() {
    for (QPushButton* button :
         {btnAddFiles, btnRemove, btnClearAll, btnConvert, btnStop, btnSettings})
        FitButtonToText(button, kButtonSize);
}

void MainWindow::makeRun() {
    m_run = std::make_unique<BatchRun>(*m_model, *this, *m_runEnd);
    {
        connect(m_run.get(), &BatchRun::rowFinished, this,
                [this](int, bool completed) { ++(completed ? m_runCompleted : m_runFailed); });
        connect(m_run.get(), &BatchRun::finished, this, [this] {
            // Closed during the run: the program ends now that the run has ended.
            if (m_closing) {
                QCoreApplication::quit();
                return;
            }
            notifyRunEnded(m_runCompleted, m_runFailed);
            m_lastRunCompleted = m_runCompleted;
            m_lastRunFailed = m_runFailed;
            m_runCompleted = m_runFailed = 0;
            showRunSummary();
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
    m_model->clear();
    setListButtonsByRowCount();
}

void MainWindow::startConverting() {
    if (!m_run)
        return;
    if (!m_run->isRunning()) {
        m_runCompleted = m_runFailed = 0;
        lblRunSummary->hide();
    }
    // The run keeps this copy: changes made in Settings meanwhile apply to
    // the next run.
    m_run->start(m_settings.current());
}

void MainWindow::stopConverting() {
    if (m_run)
        m_run->stop();
}

void MainWindow::showSettings() {
    SettingsWindow* window = settingsWindow();
    window->adjustSize();
    window->move(geometry().center() - window->rect().center());
    window->exec();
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

void MainWindow::setMaximum(int seconds) {
    SetBarRange(ProgressBar1, seconds);
}

void MainWindow::setPosition(int seconds) {
    if (seconds > ProgressBar1->maximum())
        ProgressBar1->setMaximum(seconds);
    ProgressBar1->setValue(seconds);
}

void MainWindow::showRunState(RunState state) {
    m_runGoing = state != RunState::Idle;
    if (m_settingsWindow)
        m_settingsWindow->setRunGoing(m_runGoing);
    const bool running = state == RunState::Running;
    btnConvert->setEnabled(!running);
    btnStop->setEnabled(running);
    btnAddFiles->setEnabled(!running);
    if (state == RunState::Running) {
        btnRemove->setEnabled(false);
        btnClearAll->setEnabled(false);
    } else if (state == RunState::Idle) {
        // The run is still winding up here: the count decides directly.
        const bool any = m_model->rowCount() > 0;
        btnRemove->setEnabled(any);
        btnClearAll->setEnabled(any);
        // Files handed over while the run had the list.
        addWaitingPaths();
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

// --- The window's place, the run's outcome, files from outside ---

void MainWindow::rememberPlace() {
    QList<int> widths;
    for (int column = 0; column + 1 < m_model->columnCount(); ++column)
        widths << Lv->columnWidth(column);
    // Best effort: a store that cannot be written keeps the old place, and
    // the program is ending, so there is no one to tell.
    (void)m_settings.setWindowPlace({isMaximized() ? normalGeometry().size() : size(), widths});
}

void MainWindow::fitNameColumns() {
    // Names and folders grow their columns up to a share of the list, and
    // never shrink one the user has widened; the status keeps the rest.
    const int room = Lv->viewport()->width();
    const QAbstractItemView* view = Lv; // the table's own measure, public here
    const struct {
        int column;
        double share;
    } columns[] = {{FileListModel::ColFile, 0.3}, {FileListModel::ColPath, 0.35}};
    for (const auto& c : columns) {
        const int wanted = qMin(view->sizeHintForColumn(c.column), int(room * c.share));
        if (wanted > Lv->columnWidth(c.column))
            Lv->setColumnWidth(c.column, wanted);
    }
}

void MainWindow::forgetLastRun() {
    if (m_run && m_run->isRunning())
        return;
    ProgressBar1->setValue(0);
    lblRunSummary->hide();
}

void MainWindow::showRunSummary() {
    QString line = Text(Msg::RunSummary)
                       .arg(QLocale().toString(m_lastRunCompleted),
                            QLocale().toString(m_lastRunFailed))
                       .toHtmlEscaped();
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        line += QString::fromUtf8(" \u2014 <a href=\"folder\">%1</a>")
                    .arg(Text(Msg::OpenOutputFolder).toHtmlEscaped());
    lblRunSummary->setText(line);
    lblRunSummary->show();
}

void MainWindow::openOutputFolder() {
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        OpenFolder(m_run->lastOutputFolder());
}

void MainWindow::addPaths(const QStringList& paths) {
    // While a run owns the list or a scan is adding, the files wait their turn.
    if (!btnAddFiles->isEnabled() || m_dropScan->isRunning()) {
        m_waitingPaths << paths;
        return;
    }
    if (paths.isEmpty())
        return;
    FolderScanRequest folders;
    folders.patterns = PatternsForExtensions(InputExtensions());
    folders.recursive = true;
    m_dropScan->start(paths, folders, [](const QString& path) { return IsAudioFileName(path); });
}

void MainWindow::addWaitingPaths() {
    if (m_waitingPaths.isEmpty() || !btnAddFiles->isEnabled() || m_dropScan->isRunning())
        return;
    addPaths(std::exchange(m_waitingPaths, {}));
}
