#include "app/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

// The settings window's controls, placed as designed: fixed positions and
// sizes, so every translation is checked against the same layout.

namespace {

constexpr int kClientWidth = 651;
constexpr int kClientHeight = 399;
constexpr int kStripHeight = 56;
constexpr int kComboHeight = 22;
constexpr int kTabHeight = 22;

// Tabs of a fixed height, whatever the style would make of the font.
class FixedHeightTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(kTabHeight);
        return size;
    }
};

class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) {
        setTabBar(new FixedHeightTabBar(this));
    }
};

QCheckBox* MakeCheckBox(QWidget* page, const char* name, const QString& text, int x, int y,
                        int width, bool checked = false) {
    auto* box = new QCheckBox(text, page);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 17);
    box->setChecked(checked);
    return box;
}

QComboBox* MakeComboBox(QWidget* page, const char* name, const QStringList& items, int x, int y,
                        int width, int selected) {
    auto* combo = new QComboBox(page);
    combo->setObjectName(name);
    combo->setEditable(false);
    combo->addItems(items);
    combo->setCurrentIndex(selected);
    combo->setGeometry(x, y, width, kComboHeight);
    return combo;
}

// A label sizes itself to its text, so a longer translation is never cut.
QLabel* MakeLabel(QWidget* page, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, page);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QWidget* AddPage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

} // namespace

void TFrmSettings::BuildLayout() {
    setObjectName("FrmSettings");
    setWindowTitle("Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    auto* strip = new QWidget(this);
    strip->setObjectName("pnlBottom");
    strip->setGeometry(0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(248, 248, 248));
    strip->setPalette(stripPalette);
    strip->setAutoFillBackground(true);

    auto* separator = new QFrame(this);
    separator->setObjectName("Bevel1");
    separator->setGeometry(0, kClientHeight - kStripHeight - 2, kClientWidth, 2);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    btnOK = new QPushButton("OK", strip);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(16, 14, 108, 28);

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(16, 24, 617, 297);

    tsGeneral = AddPage(PageControl1, "tsGeneral", " General ");
    cbxShutdownPCWhenDone = MakeCheckBox(tsGeneral, "cbxShutdownPCWhenDone",
                                         "Shutdown computer when done", 21, 18, 497);
    cbxPlaySoundWhenDone = MakeCheckBox(tsGeneral, "cbxPlaySoundWhenDone", "Play a sound when done",
                                        21, 42, 497, true);
    // Captions sit above their lists, so a longer translation never runs
    // into the list.
    lblFilesAtOnce = MakeLabel(tsGeneral, "lblFilesAtOnce", "Files at once:", 21, 76);
    cbFilesAtOnce = MakeComboBox(tsGeneral, "cbFilesAtOnce", Labels(FilesAtOnceList()), 21, 96, 160,
                                 OptionEntries::FilesAtOnce.defaultNumber);

    tsOutputFolder = AddPage(PageControl1, "tsOutputFolder", " Output Folder ");
    lblSelectOutputFolder =
        MakeLabel(tsOutputFolder, "lblSelectOutputFolder", "Select output folder:", 21, 20);
    edOutputDir = new QLineEdit(tsOutputFolder);
    edOutputDir->setObjectName("edOutputDir");
    edOutputDir->setGeometry(21, 44, 363, 24);
    btnBrowse = new QPushButton("...", tsOutputFolder);
    btnBrowse->setObjectName("btnBrowse");
    btnBrowse->setGeometry(390, 43, 25, 25);
    btnOpenFolder = new QPushButton("Open", tsOutputFolder);
    btnOpenFolder->setObjectName("btnOpenFolder");
    btnOpenFolder->setGeometry(421, 43, 105, 25);
    cbxSameFolderAsOriginal = MakeCheckBox(tsOutputFolder, "cbxSameFolderAsOriginal",
                                           "Use same folder as source file", 21, 77, 505);

    tsOutputName = AddPage(PageControl1, "tsOutputName", " Output Name ");
    lblSelectOutputName = MakeLabel(tsOutputName, "lblSelectOutputName",
                                    "Set output name (without extension):", 21, 20);
    edOutputName =
        new QLineEdit(QString::fromUtf8(OptionEntries::NameTemplate.defaultText), tsOutputName);
    edOutputName->setObjectName("edOutputName");
    edOutputName->setGeometry(21, 44, 502, 24);

    ListView1 = new QTableWidget(2, 2, tsOutputName);
    ListView1->setObjectName("ListView1");
    ListView1->setGeometry(21, 88, 502, 145);
    ListView1->setHorizontalHeaderLabels({"String", "Replace with"});
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 348);
    ListView1->setShowGrid(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setWordWrap(false);
    ListView1->setFrameShape(QFrame::StyledPanel);
    ListView1->setFrameShadow(QFrame::Plain);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(19);
    ListView1->horizontalHeader()->setSectionsClickable(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const char* const rows[2][2] = {{"%FILENAME%", "Original source file name"},
                                    {"%DATE%", "Conversion date, example 12-12-2014"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(QString::fromLatin1(rows[row][column]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            ListView1->setItem(row, column, item);
        }
    }

    tsAudioEncoding = AddPage(PageControl1, "tsAudioEncoding", " Audio Encoding ");
    cbxChangeAudioCodec =
        MakeLabel(tsAudioEncoding, "cbxChangeAudioCodec", "Change audio codec:", 21, 21);
    ComboBox4 = MakeComboBox(tsAudioEncoding, "ComboBox4", Labels(FormatList()), 21, 42, 203,
                             OptionEntries::Format.defaultNumber);
    cbxChangeAudioBitrate = MakeCheckBox(tsAudioEncoding, "cbxChangeAudioBitrate",
                                         "Change audio bitrate:", 22, 77, 433);
    ComboBox2 = MakeComboBox(tsAudioEncoding, "ComboBox2", Labels(BitrateList()), 22, 101, 272,
                             OptionEntries::Bitrate.defaultNumber);
    cbxChangeKhz =
        MakeCheckBox(tsAudioEncoding, "cbxChangeKhz", "Change sampling frequency:", 22, 136, 433);
    ComboBox3 = MakeComboBox(tsAudioEncoding, "ComboBox3", Labels(RateList()), 22, 160, 240,
                             OptionEntries::SampleRate.defaultNumber);
    cbxChangeAudioVolume = MakeCheckBox(tsAudioEncoding, "cbxChangeAudioVolume",
                                        "Increase volume:", 22, 196, 280, true);
    ComboBox1 = MakeComboBox(tsAudioEncoding, "ComboBox1", Labels(VolumeList()), 22, 220, 272,
                             OptionEntries::Volume.defaultNumber);
    lblClipMode = MakeLabel(tsAudioEncoding, "lblClipMode", "When the boost would clip:", 316, 200);
    cbClipMode = MakeComboBox(tsAudioEncoding, "cbClipMode", Labels(ClipModeList()), 316, 220, 272,
                              OptionEntries::ClipHandling.defaultNumber);
    cbxLosslessMp3Boost =
        MakeCheckBox(tsAudioEncoding, "cbxLosslessMp3Boost",
                     "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)", 22, 250, 566);
    // The design states of the boxes above.
    ComboBox2->setEnabled(false);
    ComboBox3->setEnabled(false);
    QWidget* focusOrder[] = {ComboBox2,
                             ComboBox3,
                             ComboBox1,
                             ComboBox4,
                             cbxChangeAudioBitrate,
                             cbxChangeKhz,
                             cbxChangeAudioVolume,
                             cbClipMode,
                             cbxLosslessMp3Boost};
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    tsLanguage = AddPage(PageControl1, "tsLanguage", " Language ");
    cbLang = MakeComboBox(tsLanguage, "cbLang", {}, 22, 24, 201, -1);

    PageControl1->setCurrentWidget(tsGeneral);
}
