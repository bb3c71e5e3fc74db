// The main window's controls and their places: the banner with its two
// links, the list, the bar and the buttons, laid out by Qt layouts in the
// desktop's font, and the captions of the language in use.

#include "app/ButtonSize.h"
#include "app/MainWindow.h"
#include "app/ProductInfo.h"
#include "app/StatusProgressDelegate.h"
#include "options/Settings.h"
#include "texts/LanguageText.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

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
constexpr int kDesignColumnWidths[] = {170, 250, 110};

} // namespace

void MainWindow::buildBanner() {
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
}

void MainWindow::buildList() {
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
}

void MainWindow::buildRunControls() {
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
}

void MainWindow::layOut() {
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
