/*
 * Creates the settings dialog's pages and controls in code and puts them in their design state:
 * texts, default selections and which lists are enabled. Small helpers give each kind of control
 * its parent, object name and position, and buildLayout calls them page by page. No signal is
 * connected and no stored option is read here. The order counts: the font comes before the labels
 * that are measured with it, each page before its controls, and every control before the tab order
 * that links it.
 */
#include "app/SettingsWindow.h"

#include "options/OptionTable.h"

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
    // The width still comes from the base class and so follows the caption; only the height is
    // replaced.
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(kTabHeight);
        return size;
    }
};

class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) {
        // setTabBar is protected in QTabWidget, which is why a subclass is needed. It has to run
        // before the first tab is added, so the constructor is the place for it.
        setTabBar(new FixedHeightTabBar(this));
    }
};

QCheckBox* MakeCheckBox(QWidget* page, const char* name, const QString& text, int x, int y,
                        int width, bool checked = false) {
    auto* box = new QCheckBox(text, page);
    box->setObjectName(name);
    // The width is fixed by the caller and does not follow the text, so it must leave room for
    // longer translations.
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
    // Must follow addItems: an index means nothing in an empty list, and filling an empty list
    // selects its first item by itself. Passing -1 means no selection.
    combo->setCurrentIndex(selected);
    combo->setGeometry(x, y, width, kComboHeight);
    return combo;
}

// A list of an option: its stored value's name, its table's items, its default.
QComboBox* MakeList(QWidget* page, const OptionEntry& entry, int x, int y, int width) {
    // The object name is the name of the stored value, and the lookup of translated list entries
    // builds its keys from object names. Changing valueName thus affects both the stored option
    // and its texts.
    return MakeComboBox(page, entry.valueName, entry.items(), x, y, width, entry.defaultNumber);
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
    // Created without a parent because addTab hands the page over to the tab widget, which then
    // owns it.
    auto* page = new QWidget;
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

} // namespace

void SettingsWindow::buildLayout() {
    setObjectName("FrmSettings");
    setWindowTitle("Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    // Set before any child exists. Children inherit the font, and MakeLabel measures its text with
    // it, so a later change would leave the labels at the wrong size.
    setFont(windowFont);

    auto* strip = new QWidget(this);
    strip->setObjectName("pnlBottom");
    // The strip fills the bottom of the window, from 399 - 56 = 343 down to the lower edge.
    strip->setGeometry(0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(248, 248, 248));
    strip->setPalette(stripPalette);
    // A plain child widget does not paint its own background, so without this the palette colour
    // would not show.
    strip->setAutoFillBackground(true);

    auto* separator = new QFrame(this);
    separator->setObjectName("Bevel1");
    // Two pixels high at 399 - 56 - 2 = 341, directly above the strip.
    separator->setGeometry(0, kClientHeight - kStripHeight - 2, kClientWidth, 2);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    okButton = new QPushButton("OK", strip);
    okButton->setObjectName("btnOK");
    okButton->setGeometry(16, 14, 108, 28);
    // Starts hidden and without text. It sits to the right of the OK button, which ends at 16 +
    // 108 = 124.
    nextRunNote = new QLabel(strip);
    nextRunNote->setObjectName("lblAppliesNextRun");
    nextRunNote->move(140, 21);
    nextRunNote->hide();

    pages = new PageControl(this);
    pages->setObjectName("PageControl1");
    // The pages end at 24 + 297 = 321, which leaves 20 pixels above the separator line.
    pages->setGeometry(16, 24, 617, 297);

    generalPage = AddPage(pages, "tsGeneral", " General ");
    powerOffBox = MakeCheckBox(generalPage, "cbxShutdownPCWhenDone",
                                         "Shutdown computer when done", 21, 18, 497);
    soundBox = MakeCheckBox(generalPage, "cbxPlaySoundWhenDone", "Play a sound when done",
                                        21, 42, 497, true);
    // Captions sit above their lists, so a longer translation never runs
    // into the list.
    filesAtOnceLabel = MakeLabel(generalPage, "lblFilesAtOnce", "Files at once:", 21, 76);
    filesAtOnceList = MakeList(generalPage, OptionEntries::FilesAtOnce, 21, 96, 160);

    outputFolderPage = AddPage(pages, "tsOutputFolder", " Output Folder ");
    outputFolderLabel =
        MakeLabel(outputFolderPage, "lblSelectOutputFolder", "Select output folder:", 21, 20);
    outputFolderEdit = new QLineEdit(outputFolderPage);
    outputFolderEdit->setObjectName("edOutputDir");
    // The row is laid out by hand with gaps of 6: the edit ends at 384, the browse button runs
    // from 390 to 415 and the open button starts at 421. Widening one means moving the others.
    outputFolderEdit->setGeometry(21, 44, 363, 24);
    browseButton = new QPushButton("...", outputFolderPage);
    browseButton->setObjectName("btnBrowse");
    browseButton->setGeometry(390, 43, 25, 25);
    openFolderButton = new QPushButton("Open", outputFolderPage);
    openFolderButton->setObjectName("btnOpenFolder");
    openFolderButton->setGeometry(421, 43, 105, 25);
    sameFolderBox = MakeCheckBox(outputFolderPage, "cbxSameFolderAsOriginal",
                                           "Use same folder as source file", 21, 77, 505);

    outputNamePage = AddPage(pages, "tsOutputName", " Output Name ");
    outputNameLabel = MakeLabel(outputNamePage, "lblSelectOutputName",
                                    "Set output name (without extension):", 21, 20);
    outputNameEdit =
        new QLineEdit(QString::fromUtf8(OptionEntries::NameTemplate.defaultText), outputNamePage);
    outputNameEdit->setObjectName("edOutputName");
    outputNameEdit->setGeometry(21, 44, 502, 24);

    placeholderTable = new QTableWidget(2, 2, outputNamePage);
    placeholderTable->setObjectName("ListView1");
    placeholderTable->setGeometry(21, 80, 502, 64);
    placeholderTable->setHorizontalHeaderLabels({"String", "Replace with"});
    placeholderTable->setColumnWidth(0, 150);
    // The columns add up to 150 + 348 = 498 of the table's 502 pixels; the remaining 4 leave room
    // for the frame.
    placeholderTable->setColumnWidth(1, 348);
    placeholderTable->setShowGrid(true);
    placeholderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    placeholderTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    placeholderTable->setSelectionMode(QAbstractItemView::SingleSelection);
    placeholderTable->setWordWrap(false);
    placeholderTable->setFrameShape(QFrame::StyledPanel);
    placeholderTable->setFrameShadow(QFrame::Plain);
    placeholderTable->verticalHeader()->hide();
    placeholderTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row header is hidden but still sets the row height; in Fixed mode both rows stay at 19
    // pixels.
    placeholderTable->verticalHeader()->setDefaultSectionSize(19);
    placeholderTable->horizontalHeader()->setSectionsClickable(false);
    placeholderTable->horizontalHeader()->setHighlightSections(false);
    placeholderTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first column is the literal text to type into the template, the second its explanation.
    const char* const rows[2][2] = {{"%FILENAME%", "Original source file name"},
                                    {"%DATE%", "Conversion date, example 12-12-2014"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(QString::fromLatin1(rows[row][column]));
            // Leaves out the editable flag, so the cells can be selected but not changed.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The table takes ownership of the item.
            placeholderTable->setItem(row, column, item);
        }
    }

    ifOutputExistsLabel = MakeLabel(outputNamePage, "lblIfOutputExists",
                                    "If the output file already exists:", 21, 160);
    ifOutputExistsList = MakeList(outputNamePage, OptionEntries::IfOutputExists, 21, 182, 272);

    encodingPage = AddPage(pages, "tsAudioEncoding", " Audio Encoding ");
    // A plain label despite its object name: the format has no check box that switches it on or
    // off.
    formatLabel =
        MakeLabel(encodingPage, "cbxChangeAudioCodec", "Change audio codec:", 21, 21);
    formatList = MakeList(encodingPage, OptionEntries::Format, 21, 42, 203);
    bitrateBox = MakeCheckBox(encodingPage, "cbxChangeAudioBitrate",
                                         "Change audio bitrate:", 22, 77, 433);
    bitrateList = MakeList(encodingPage, OptionEntries::Bitrate, 22, 101, 272);
    rateBox =
        MakeCheckBox(encodingPage, "cbxChangeKhz", "Change sampling frequency:", 22, 136, 433);
    rateList = MakeList(encodingPage, OptionEntries::SampleRate, 22, 160, 240);
    // Ticked by default, unlike the bitrate and sampling boxes, so the volume and clip lists can
    // stay enabled.
    volumeBox = MakeCheckBox(encodingPage, "cbxChangeAudioVolume",
                                        "Increase volume:", 22, 196, 280, true);
    volumeList = MakeList(encodingPage, OptionEntries::Volume, 22, 220, 272);
    clipModeLabel = MakeLabel(encodingPage, "lblClipMode", "When the boost would clip:", 316, 200);
    clipModeList = MakeList(encodingPage, OptionEntries::ClipHandling, 316, 220, 272);
    losslessMp3Box =
        MakeCheckBox(encodingPage, "cbxLosslessMp3Boost",
                     "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)", 22, 250, 566);
    // The design states of the boxes above.
    bitrateList->setEnabled(false);
    rateList->setEnabled(false);
    QWidget* focusOrder[] = {bitrateList,
                             rateList,
                             volumeList,
                             formatList,
                             bitrateBox,
                             rateBox,
                             volumeBox,
                             clipModeList,
                             losslessMp3Box};
    // Links each control to the one before it, so nine controls take eight calls, starting at
    // index 1. The calls must run from front to back for the links to form one chain.
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    languagePage = AddPage(pages, "tsLanguage", " Language ");
    // Starts empty and without a selection; the languages are added later.
    languageList = MakeComboBox(languagePage, "cbLang", {}, 22, 24, 201, -1);

    pages->setCurrentWidget(generalPage);
}
