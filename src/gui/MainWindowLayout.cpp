// The main window's controls and their places: the banner with its two
// links, the list, the bar and the buttons, laid out by Qt layouts in the
// desktop's font, and the captions of the language in use.

#include "gui/ButtonSize.h"
#include "gui/MainWindow.h"
#include "texts/ProductInfo.h"
#include "gui/PreviewWindow.h"
#include "gui/StatusProgressDelegate.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "platform/TempFolder.h"
#include "settings/Settings.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"

#include <QBoxLayout>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

// The size the window opens at when none has been kept, and the list's
// column widths (the last column takes what is left).
constexpr QSize kDesignSize(731, 449);
constexpr int kDesignColumnWidths[] = {140, 250, 75};
// The level columns, which the design does not have: as wide as their
// figures in the desktop's font ("−23.4 LUFS", "−12.3 dBTP", "−12.3 dB,
// limited (mono)"), leaving the status room for its longest word.
constexpr int kDesignLevelWidths[] = {80, 80, 172};
// Hidden until the user shows it from the header's menu: with the level
// columns the list has no room for the folder at the designed size, and
// each name's tooltip holds its whole path.
const QList<int> kDesignHiddenColumns{FileListModel::ColPath};

// Where the banner's picture leaves room for the line under the name.
constexpr int kTaglineLeft = 98;
constexpr int kTaglineBaseline = 62;
constexpr int kTaglineRight = 590;

} // namespace

void MainWindow::buildBanner() {
    // The banner is a picture: the button and the link sit on it at the
    // places it was drawn for.
    bannerImage = new ClickableLabel(this);
    bannerImage->setObjectName("Image1");
    // The picture's own size would be the window's least; the design shows
    // 731 x 73 of it.
    bannerImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    bannerImage->setMinimumWidth(731);
    bannerImage->setFixedHeight(73);
    bannerImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bannerImage->setPixmap(QPixmap(":/images/banner.png"));
    bannerImage->setAutoFillBackground(true);
    {
        // Beyond the picture's right edge the banner goes on as its last
        // column, repeated across: each row keeps its own shade, so a wide
        // window shows no seam where the picture ends.
        const QImage banner = bannerImage->pixmap().toImage();
        if (!banner.isNull()) {
            QPalette palette = bannerImage->palette();
            const QImage lastColumn = banner.copy(banner.width() - 1, 0, 1, 73);
            palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(lastColumn)));
            bannerImage->setPalette(palette);
        }
    }

    // The picture holds no words: the line under the name is drawn here, in
    // the language in use, where and as the picture leaves room for it
    // (grey, spaced out, its baseline 62 px down from x = 98), never smaller
    // than the desktop's font, whose size a user may have raised to read.
    bannerTagline = new QLabel(bannerImage);
    bannerTagline->setObjectName("lblTagline");
    QFont taglineFont = font();
    taglineFont.setFamilies(QStringList{QStringLiteral("DejaVu Sans")} + font().families());
    taglineFont.setPixelSize(std::max(12, QFontInfo(font()).pixelSize()));
    taglineFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    bannerTagline->setFont(taglineFont);
    QPalette taglinePalette = bannerTagline->palette();
    taglinePalette.setColor(QPalette::WindowText, QColor(0x6b, 0x73, 0x80));
    bannerTagline->setPalette(taglinePalette);
    bannerTagline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int taglineTop = kTaglineBaseline - QFontMetrics(taglineFont).ascent();
    // Up to the level bars drawn on the right of the picture.
    bannerTagline->setGeometry(kTaglineLeft, taglineTop, kTaglineRight - kTaglineLeft,
                               73 - taglineTop);

    bannerLine = new QFrame(this);
    bannerLine->setObjectName("Bevel1");
    bannerLine->setFrameShape(QFrame::HLine);
    bannerLine->setFrameShadow(QFrame::Sunken);
    bannerLine->setFixedHeight(2);

    // The banner holds no links: the product has no page of its own to
    // lead to yet, and a link to a placeholder address would mislead.
}

void MainWindow::buildList() {
    m_model = new FileListModel(this);
    m_measuring = std::make_unique<BackgroundMeasuring>(
        MeasurementCache(platform::PrivateMeasurementFolder()));
    m_measuring->setFilesAtOnce(kMeasuredAtOnce);
    m_model->setMeasuring(m_measuring.get());
    m_model->setPlanningOptions(m_settings.current());
    connect(&m_settings, &Settings::changed, this,
            [this] { m_model->setPlanningOptions(m_settings.current()); });
    fileTable = new QTableView(this);
    fileTable->setObjectName("Lv");
    fileTable->setModel(m_model);
    fileTable->setItemDelegateForColumn(FileListModel::ColStatus,
                                        new StatusProgressDelegate(fileTable));
    fileTable->setShowGrid(true);
    fileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrows move within the list.
    fileTable->setTabKeyNavigation(false);
    fileTable->setSortingEnabled(false);
    fileTable->setWordWrap(false);
    // Long names keep their start and their extension; the tooltip has it all.
    fileTable->setTextElideMode(Qt::ElideMiddle);
    fileTable->setIconSize(QSize(16, 16));
    fileTable->verticalHeader()->hide();
    fileTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fileTable->verticalHeader()->setDefaultSectionSize(qMax(19, fontMetrics().height() + 6));
    fileTable->horizontalHeader()->setSectionsClickable(false);
    fileTable->horizontalHeader()->setHighlightSections(false);
    fileTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The status, the result people read, takes the width left over.
    fileTable->horizontalHeader()->setStretchLastSection(true);
    // Stored widths name the first three columns (older stores) or every
    // column but the last; whatever is missing or damaged takes the design's.
    QList<int> widths = m_settings.windowPlace().columnWidths;
    QList<int> design(std::begin(kDesignColumnWidths), std::end(kDesignColumnWidths));
    design.append(QList<int>(std::begin(kDesignLevelWidths), std::end(kDesignLevelWidths)));
    if (widths.size() != int(std::size(kDesignColumnWidths)) && widths.size() != design.size())
        widths.clear();
    for (int column = 0; column < design.size(); ++column)
        fileTable->setColumnWidth(column, column < widths.size() ? widths[column] : design[column]);
    for (int column : m_settings.windowPlace().hiddenColumns.value_or(kDesignHiddenColumns))
        if (column != FileListModel::ColFile && column != FileListModel::ColStatus &&
            column < m_model->columnCount())
            setColumnShown(column, false);
    // The header's menu shows and hides the columns between the name and
    // the status.
    QHeaderView* header = fileTable->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &MainWindow::showColumnMenu);
}

void MainWindow::showColumnMenu(const QPoint& pos) {
    QMenu menu(this);
    for (int column = FileListModel::ColFile + 1; column < FileListModel::ColStatus; ++column) {
        QAction* action =
            menu.addAction(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!fileTable->isColumnHidden(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool shown) { setColumnShown(column, shown); });
    }
    menu.exec(fileTable->horizontalHeader()->mapToGlobal(pos));
}

void MainWindow::setColumnShown(int column, bool shown) {
    if (!shown && !fileTable->isColumnHidden(column))
        m_shownWidths[column] = fileTable->columnWidth(column);
    fileTable->setColumnHidden(column, !shown);
}

QList<int> MainWindow::hiddenColumns() const {
    QList<int> hidden;
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (fileTable->isColumnHidden(column))
            hidden << column;
    return hidden;
}

void MainWindow::buildRunControls() {
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("ProgressBar1");
    progressBar->setFixedHeight(25);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    // The outcome of the last run, until the list changes.
    runSummaryLabel = new QLabel(this);
    runSummaryLabel->setObjectName("lblRunSummary");
    runSummaryLabel->setTextFormat(Qt::RichText);
    runSummaryLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    runSummaryLabel->setOpenExternalLinks(false);
    runSummaryLabel->setContentsMargins(0, 4, 0, 0);
    runSummaryLabel->hide();
    connect(runSummaryLabel, &QLabel::linkActivated, this, [this] { openOutputFolder(); });

    startButton = MakeButton(this, "btnConvert", "Start");
    QFont bold = font();
    bold.setBold(true);
    startButton->setFont(bold);
    startButton->setEnabled(false); // until files are listed
    stopButton = MakeButton(this, "btnStop", "Stop");
    stopButton->setEnabled(false);
    settingsButton = MakeButton(this, "btnSettings", "Settings");
    addFilesButton = MakeButton(this, "btnAddFiles", "Add");
    addFilesButton->setToolTip("Add new file");
    // The folder scan, which otherwise only the list's menu and Ctrl+Shift+O reach.
    addFolderButton = MakeButton(this, "btnAddFolder", "Add folder...");
    removeButton = MakeButton(this, "btnRemove", "Remove");
    removeButton->setToolTip("Remove selected items");
    removeButton->setEnabled(false);
    clearButton = MakeButton(this, "btnClearAll", "Clear");
    clearButton->setToolTip("Clear all items");
    clearButton->setEnabled(false);
}

void MainWindow::layOut() {
    // The places the design gives at its size: the banner across the top,
    // the list buttons, the list taking whatever room the window gains, the
    // bar, and Start and Stop left with Settings right.
    auto* listButtons = new QHBoxLayout;
    listButtons->setSpacing(6);
    listButtons->addWidget(addFilesButton);
    listButtons->addWidget(addFolderButton);
    listButtons->addWidget(removeButton);
    listButtons->addWidget(clearButton);
    listButtons->addStretch(1);
    auto* runButtons = new QHBoxLayout;
    runButtons->setSpacing(8);
    runButtons->addWidget(startButton);
    runButtons->addWidget(stopButton);
    runButtons->addStretch(1);
    runButtons->addWidget(settingsButton);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 18, 20);
    body->setSpacing(0);
    body->addLayout(listButtons);
    body->addSpacing(18);
    body->addWidget(fileTable, 1);
    body->addSpacing(17);
    body->addWidget(progressBar);
    body->addWidget(runSummaryLabel);
    body->addSpacing(14);
    body->addLayout(runButtons);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(bannerImage);
    window->addWidget(bannerLine);
    window->addLayout(body, 1);

    // Tab order: the list, then the buttons below it, then those above.
    QWidget* order[] = {fileTable,      runSummaryLabel, startButton,     stopButton,
                        settingsButton, addFilesButton,  addFolderButton, removeButton,
                        clearButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::placeWindow() {
    fitButtonsToText();
    fitColumnsToTitles();
    const QSize stored = m_settings.windowPlace().size;
    resize(stored.isValid() ? stored : kDesignSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size()).expandedTo(minimumSizeHint()));
        move(available.center() - rect().center());
    }
}

void MainWindow::retranslate() {
    const auto text = [](const char* key, const char* fallback) {
        return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    addFilesButton->setText(text("Form1.btnAddFiles.Caption", "Add"));
    removeButton->setText(text("Form1.btnRemove.Caption", "Remove"));
    clearButton->setText(text("Form1.btnClearAll.Caption", "Clear"));
    addFolderButton->setText(text("Form1.mnuAddFolder.Caption", "Add folder..."));
    addFilesButton->setToolTip(text("Form1.btnAddFiles.Hint", "Add new files"));
    removeButton->setToolTip(text("Form1.btnRemove.Hint", "Remove selected items"));
    clearButton->setToolTip(text("Form1.btnClearAll.Hint", "Clear all items"));
    startButton->setText(text("Form1.btnConvert.Caption", "Start"));
    stopButton->setText(text("Form1.btnStop.Caption", "Stop"));
    settingsButton->setText(text("Form1.btnSettings.Caption", "Options"));
    m_model->setHeaderData(0, Qt::Horizontal, text("Form1.Lv.Columns[0].Caption", "File"));
    m_model->setHeaderData(1, Qt::Horizontal, text("Form1.Lv.Columns[1].Caption", "Path"));
    m_model->setHeaderData(2, Qt::Horizontal, text("Form1.Lv.Columns[2].Caption", "Size"));
    m_model->setHeaderData(FileListModel::ColLoudness, Qt::Horizontal, Text(Msg::ColumnLoudness));
    m_model->setHeaderData(FileListModel::ColPeak, Qt::Horizontal, Text(Msg::ColumnPeak));
    m_model->setHeaderData(FileListModel::ColChange, Qt::Horizontal, Text(Msg::ColumnChange));
    m_model->setHeaderData(FileListModel::ColStatus, Qt::Horizontal,
                           text("Form1.Lv.Columns[3].Caption", "Status"));
    m_model->recaptionStatuses();
    // In capitals where the script has them, by the language's own rules;
    // a line too long for its room ends in "…" rather than under the bars.
    bannerTagline->setText(bannerTagline->fontMetrics().elidedText(
        InterfaceLocale().toUpper(Text(Msg::BannerTagline)), Qt::ElideRight,
        bannerTagline->width()));
    fileTable->setAccessibleName(Text(Msg::FileListName));
    progressBar->setAccessibleName(Text(Msg::ProgressName));
    if (m_runGoing && !m_waitingPaths.isEmpty())
        showWaitingPaths();
    else if (runSummaryLabel->isVisible())
        showRunSummary();
    if (m_preview)
        m_preview->retranslate();
    fitButtonsToText();
    fitColumnsToTitles();
}

int MainWindow::titleWidth(int column) const {
    const QHeaderView* header = fileTable->horizontalHeader();
    const int margins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return header->fontMetrics().horizontalAdvance(title) + margins;
}

void MainWindow::fitColumnsToTitles() {
    // A column never narrower than its title in this language and font.
    for (int column = 0; column + 1 < m_model->columnCount(); ++column) {
        const int needed = titleWidth(column);
        if (fileTable->columnWidth(column) < needed)
            fileTable->setColumnWidth(column, needed);
    }
    fitStatusColumn();
}

void MainWindow::fitStatusColumn() {
    // Only the list's real width tells: a list not shown yet has none.
    if (!fileTable->isVisible())
        return;
    const int room = fileTable->viewport()->width();
    int others = 0;
    for (int column = 0; column < FileListModel::ColStatus; ++column)
        if (!fileTable->isColumnHidden(column))
            others += fileTable->columnWidth(column);
    int missing = std::max(StatusProgressDelegate::WidestStatusCell(fileTable),
                           titleWidth(FileListModel::ColStatus)) -
                  (room - others);
    // The figures' columns first, the widest first, down to their titles;
    // then the names, which elide in the middle with the whole in the tooltip.
    const int leastName = 2 * titleWidth(FileListModel::ColFile);
    const std::pair<int, int> giving[] = {
        {FileListModel::ColChange, titleWidth(FileListModel::ColChange)},
        {FileListModel::ColLoudness, titleWidth(FileListModel::ColLoudness)},
        {FileListModel::ColPeak, titleWidth(FileListModel::ColPeak)},
        {FileListModel::ColSize, titleWidth(FileListModel::ColSize)},
        {FileListModel::ColPath, leastName},
        {FileListModel::ColFile, leastName},
    };
    for (const auto& [column, least] : giving) {
        if (missing <= 0)
            break;
        if (fileTable->isColumnHidden(column))
            continue;
        const int width = fileTable->columnWidth(column);
        const int given = std::min(missing, width - least);
        if (given <= 0)
            continue;
        fileTable->setColumnWidth(column, width - given);
        missing -= given;
    }
}

void MainWindow::fitButtonsToText() {
    for (QPushButton* button : {addFilesButton, addFolderButton, removeButton, clearButton,
                                startButton, stopButton, settingsButton})
        FitButtonToText(button, kButtonSize);
}

void MainWindow::fitNameColumns() {
    // Names and folders grow their columns up to a share of the list, and
    // never shrink one the user has widened; the status keeps the rest.
    const int room = fileTable->viewport()->width();
    const QAbstractItemView* view = fileTable; // the table's own measure, public here
    const struct {
        int column;
        double share;
    } columns[] = {{FileListModel::ColFile, 0.3}, {FileListModel::ColPath, 0.35}};
    for (const auto& c : columns) {
        if (fileTable->isColumnHidden(c.column))
            continue;
        const int wanted = qMin(view->sizeHintForColumn(c.column), int(room * c.share));
        if (wanted > fileTable->columnWidth(c.column))
            fileTable->setColumnWidth(c.column, wanted);
    }
}
