/*
 * Builds the settings dialog's controls in code and sizes them to their text. buildLayout() makes
 * the tab pages one after another, keeps the controls in members, stacks each page in a column and
 * adds the strip with OK and Cancel below. It ends with fitToText(), which turns the designed
 * widths into minimums that grow with captions, list items and font. fitToText() reads those
 * members, so it can run only once they are all made. No signals are connected here; the code sets
 * only starting states and geometry.
 */
#include "gui/SettingsWindow.h"

#include "gui/ButtonSize.h"
#include "settings/OptionTable.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>

#include <utility>

// The settings window's controls, laid out by Qt layouts in the desktop's
// font. At the default font the pages look as designed; a longer caption or
// a larger font widens the control that holds it, and the window with it.

namespace {

// The design's sizes are the least a control gets.
constexpr int kCodecListWidth = 203;
// Shared by four lists: the one for existing output files, bitrate, volume and clip mode. A change
// here moves the least width of them all.
constexpr int kWideListWidth = 272;
constexpr int kRateListWidth = 240;
constexpr int kFilesAtOnceListWidth = 160;
constexpr int kLanguageListWidth = 201;

// Room between a caption and the control it names, and between groups.
constexpr int kCaptionGap = 6;
// Pages adjust this by a few pixels where a gap should look looser or tighter: + 4 gives 16, - 2
// gives 10, - 4 gives 8.
constexpr int kGroupGap = 12;

// The page becomes the box's parent and deletes it, so callers keep plain pointers. The box starts
// unchecked unless `checked` is given.
QCheckBox* MakeCheckBox(QWidget* page, const char* name, const QString& text,
                        bool checked = false) {
    auto* box = new QCheckBox(text, page);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// The items go in before the index is set, because an index with no item behind it selects
// nothing. Passing -1 leaves the list without a selection, which is also the only fitting value
// for an empty list.
QComboBox* MakeComboBox(QWidget* page, const char* name, const QStringList& items, int selected) {
    auto* combo = new QComboBox(page);
    combo->setObjectName(name);
    combo->setEditable(false);
    combo->addItems(items);
    combo->setCurrentIndex(selected);
    // The list's size follows its longest item when the language changes
    // the items.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// A list of an option: its stored value's name, its table's items, its default.
QComboBox* MakeList(QWidget* page, const OptionEntry& entry) {
    return MakeComboBox(page, entry.valueName, entry.items(), entry.defaultNumber);
}

// The name is the Qt object name, by which findChild() and style sheets can reach the label; the
// text can change without affecting either.
QLabel* MakeLabel(QWidget* page, const char* name, const QString& text) {
    auto* label = new QLabel(text, page);
    label->setObjectName(name);
    return label;
}

// The page is made without a parent because addTab() takes it over and the tab widget then owns
// it. Tabs appear in the order of these calls.
QWidget* AddPage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

// Every page's controls in one column from the top left; the room the
// window gains is left empty below them.
QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(21, 18, 21, 18);
    // With no spacing of its own, the column has exactly the gaps its addSpacing() calls ask for;
    // the style's default would otherwise come on top of them.
    layout->setSpacing(0);
    return layout;
}

// A caption above the control it names, so that a longer translation never
// runs into it. Lists keep their own width; the rest take the page's.
void AddCaptioned(QBoxLayout* layout, QWidget* caption, QWidget* control) {
    // Adds no gap after the control, so the caller puts one before the next group. The caption may
    // be any widget: on the encoding page check boxes serve as captions too.
    layout->addWidget(caption);
    layout->addSpacing(kCaptionGap);
    if (qobject_cast<QComboBox*>(control))
        layout->addWidget(control, 0, Qt::AlignLeft);
    else
        layout->addWidget(control);
}

} // namespace

// Call it once per window: it makes every control anew, and a widget accepts only one top layout.
// Controls are created page by page first and placed afterwards, so creation order gives the
// default Tab order and the layouts only decide position.
void SettingsWindow::buildLayout() {
    setObjectName("FrmSettings");
    setWindowTitle("Options");
    // CustomizeWindowHint switches off the default title bar buttons, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    pages = new QTabWidget(this);
    pages->setObjectName("PageControl1");
    // Every tab in view with its whole caption: the window widens instead.
    pages->setUsesScrollButtons(false);
    pages->setElideMode(Qt::ElideNone);

    generalPage = AddPage(pages, "tsGeneral", " General ");
    powerOffBox = MakeCheckBox(generalPage, "cbxShutdownPCWhenDone", "Shutdown computer when done");
    soundBox = MakeCheckBox(generalPage, "cbxPlaySoundWhenDone", "Play a sound when done", true);
    filesAtOnceLabel = MakeLabel(generalPage, "lblFilesAtOnce", "Files at once:");
    filesAtOnceList = MakeList(generalPage, OptionEntries::FilesAtOnce);
    {
        QVBoxLayout* layout = PageLayout(generalPage);
        layout->addWidget(powerOffBox);
        layout->addSpacing(kCaptionGap);
        layout->addWidget(soundBox);
        layout->addSpacing(kGroupGap + 4);
        AddCaptioned(layout, filesAtOnceLabel, filesAtOnceList);
        // The stretch takes the spare height. Without it the layout would spread that height among
        // the controls and the column would not stay at the top.
        layout->addStretch(1);
    }

    outputFolderPage = AddPage(pages, "tsOutputFolder", " Output Folder ");
    outputFolderLabel =
        MakeLabel(outputFolderPage, "lblSelectOutputFolder", "Select output folder:");
    outputFolderEdit = new QLineEdit(outputFolderPage);
    outputFolderEdit->setObjectName("edOutputDir");
    browseButton = new QPushButton("...", outputFolderPage);
    browseButton->setObjectName("btnBrowse");
    openFolderButton = new QPushButton("Open", outputFolderPage);
    openFolderButton->setObjectName("btnOpenFolder");
    sameFolderBox =
        MakeCheckBox(outputFolderPage, "cbxSameFolderAsOriginal", "Use same folder as source file");
    {
        QVBoxLayout* layout = PageLayout(outputFolderPage);
        auto* folderRow = new QHBoxLayout;
        folderRow->setSpacing(6);
        // The stretch factor of 1 gives the path field all the spare width, while the two buttons
        // keep the widths set in fitToText().
        folderRow->addWidget(outputFolderEdit, 1);
        folderRow->addWidget(browseButton);
        folderRow->addWidget(openFolderButton);
        layout->addWidget(outputFolderLabel);
        layout->addSpacing(kCaptionGap);
        layout->addLayout(folderRow);
        layout->addSpacing(kGroupGap - 2);
        layout->addWidget(sameFolderBox);
        layout->addStretch(1);
    }

    outputNamePage = AddPage(pages, "tsOutputName", " Output Name ");
    outputNameLabel =
        MakeLabel(outputNamePage, "lblSelectOutputName", "Set output name (without extension):");
    // The field starts with the option table's default template, read as UTF-8 so that characters
    // beyond ASCII survive.
    outputNameEdit =
        new QLineEdit(QString::fromUtf8(OptionEntries::NameTemplate.defaultText), outputNamePage);
    outputNameEdit->setObjectName("edOutputName");

    // The size of 2 by 2 has to match the `rows` array and both loops below; another placeholder
    // means changing all of them.
    placeholderTable = new QTableWidget(2, 2, outputNamePage);
    placeholderTable->setObjectName("ListView1");
    placeholderTable->setHorizontalHeaderLabels({"String", "Replace with"});
    placeholderTable->setShowGrid(true);
    placeholderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    placeholderTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    placeholderTable->setSelectionMode(QAbstractItemView::SingleSelection);
    placeholderTable->setWordWrap(false);
    placeholderTable->setFrameShape(QFrame::StyledPanel);
    placeholderTable->setFrameShadow(QFrame::Plain);
    placeholderTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, a cut row or column could not be scrolled to by them, so
    // fitToText() has to make the table large enough for everything.
    placeholderTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeholderTable->verticalHeader()->hide();
    placeholderTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    placeholderTable->horizontalHeader()->setSectionsClickable(false);
    placeholderTable->horizontalHeader()->setHighlightSections(false);
    placeholderTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column takes whatever the first leaves. That is why fitToText() sets a width for
    // column 0 only and secures column 1 through the table's minimum width.
    placeholderTable->horizontalHeader()->setStretchLastSection(true);
    const char* const rows[2][2] = {{"%FILENAME%", "Original source file name"},
                                    {"%DATE%", "Conversion date"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(QString::fromLatin1(rows[row][column]));
            // ItemIsEditable is left out, so the cells can be selected but not changed. setItem()
            // then hands the item to the table, which deletes it.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            placeholderTable->setItem(row, column, item);
        }
    }

    ifOutputExistsLabel =
        MakeLabel(outputNamePage, "lblIfOutputExists", "If the output file already exists:");
    ifOutputExistsList = MakeList(outputNamePage, OptionEntries::IfOutputExists);
    {
        QVBoxLayout* layout = PageLayout(outputNamePage);
        AddCaptioned(layout, outputNameLabel, outputNameEdit);
        layout->addSpacing(kGroupGap);
        layout->addWidget(placeholderTable);
        layout->addSpacing(kGroupGap + 4);
        AddCaptioned(layout, ifOutputExistsLabel, ifOutputExistsList);
        layout->addStretch(1);
    }

    encodingPage = AddPage(pages, "tsAudioEncoding", " Audio Encoding ");
    // A QLabel, though its object name starts like those of the check boxes: a findChild() by this
    // name must ask for a label. The codec list has no box beside it and starts enabled.
    formatLabel = MakeLabel(encodingPage, "cbxChangeAudioCodec", "Change audio codec:");
    formatList = MakeList(encodingPage, OptionEntries::Format);
    // This box and rateBox start unchecked, and their lists are disabled below to match; volumeBox
    // starts checked and its list stays enabled. Change a starting state in both places, or box
    // and list will disagree when the window is built.
    bitrateBox = MakeCheckBox(encodingPage, "cbxChangeAudioBitrate", "Change audio bitrate:");
    bitrateList = MakeList(encodingPage, OptionEntries::Bitrate);
    rateBox = MakeCheckBox(encodingPage, "cbxChangeKhz", "Change sampling frequency:");
    rateList = MakeList(encodingPage, OptionEntries::SampleRate);
    volumeBox = MakeCheckBox(encodingPage, "cbxChangeAudioVolume", "Increase volume:", true);
    volumeList = MakeList(encodingPage, OptionEntries::Volume);
    clipModeLabel = MakeLabel(encodingPage, "lblClipMode", "When the boost would clip:");
    clipModeList = MakeList(encodingPage, OptionEntries::ClipHandling);
    losslessMp3Box = MakeCheckBox(encodingPage, "cbxLosslessMp3Boost",
                                  "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)");
    evenVoicesBox =
        MakeCheckBox(encodingPage, "cbxEvenVoices", "Even out voices (lectures, meetings, memos)");
    albumModeBox = MakeCheckBox(encodingPage, "cbxAlbumMode",
                                "Album mode (one gain for the files of a folder)");
    {
        QVBoxLayout* layout = PageLayout(encodingPage);
        AddCaptioned(layout, formatLabel, formatList);
        layout->addSpacing(kGroupGap);
        AddCaptioned(layout, bitrateBox, bitrateList);
        layout->addSpacing(kGroupGap);
        AddCaptioned(layout, rateBox, rateList);
        layout->addSpacing(kGroupGap);
        // How to boost sits beside the boost, in a column of its own.
        auto* boost = new QGridLayout;
        boost->setHorizontalSpacing(22);
        boost->setVerticalSpacing(kCaptionGap);
        // Captions go in row 0 and lists in row 1, so both lists start at the same height even
        // when one caption is taller.
        boost->addWidget(volumeBox, 0, 0);
        boost->addWidget(volumeList, 1, 0, Qt::AlignLeft);
        boost->addWidget(clipModeLabel, 0, 1);
        boost->addWidget(clipModeList, 1, 1, Qt::AlignLeft);
        // Column 2 is empty and takes the spare width, which keeps the two real columns together
        // at the left.
        boost->setColumnStretch(2, 1);
        layout->addLayout(boost);
        layout->addSpacing(kGroupGap - 4);
        layout->addWidget(losslessMp3Box);
        layout->addWidget(evenVoicesBox);
        layout->addWidget(albumModeBox);
        layout->addStretch(1);
    }
    // The design states of the boxes above.
    bitrateList->setEnabled(false);
    rateList->setEnabled(false);
    // Tab goes through the lists first and the boxes after them, which differs from the order of
    // creation. Each setTabOrder() call places the second widget after the first, so the 11
    // entries are chained by 10 calls. Disabled controls are skipped: in the starting state the
    // chain begins in effect at volumeList. A control added to this page needs its place here.
    QWidget* focusOrder[] = {bitrateList, rateList,  volumeList,   formatList,    bitrateBox,
                             rateBox,     volumeBox, clipModeList, losslessMp3Box,
                             evenVoicesBox, albumModeBox};
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    languagePage = AddPage(pages, "tsLanguage", " Language ");
    // Starts with no items and nothing selected. The minimum width worked out at the end of this
    // method is therefore that of an empty list; once items are added, fitToText() has to run
    // again to count them.
    languageList = MakeComboBox(languagePage, "cbLang", {}, -1);
    {
        QVBoxLayout* layout = PageLayout(languagePage);
        // Replaces the margins PageLayout() has just set, for this page only.
        layout->setContentsMargins(22, 24, 22, 18);
        layout->addWidget(languageList, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }

    // The strip along the bottom: the note shown during a run, and OK and
    // Cancel where the desktop puts a dialog's buttons.
    auto* separator = new QFrame(this);
    separator->setObjectName("Bevel1");
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedHeight(2);

    auto* strip = new QWidget(this);
    strip->setObjectName("pnlBottom");
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(248, 248, 248));
    strip->setPalette(stripPalette);
    // A plain child widget does not paint its background by itself; without this the palette
    // colour set above would not show.
    strip->setAutoFillBackground(true);
    // The role passed with each button decides where the box places it and whether a click raises
    // accepted() or rejected().
    buttons = new QDialogButtonBox(strip);
    okButton = new QPushButton("OK", strip);
    okButton->setObjectName("btnOK");
    // Our own buttons: their captions are the language file's.
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    cancelButton = new QPushButton("Cancel", strip);
    cancelButton->setObjectName("btnCancel");
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    nextRunNote = new QLabel(strip);
    nextRunNote->setObjectName("lblAppliesNextRun");
    // Hidden explicitly, so showing the window does not show the note along with it. While hidden
    // it takes no room in the strip.
    nextRunNote->hide();
    {
        auto* layout = new QHBoxLayout(strip);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(16);
        layout->addWidget(nextRunNote);
        // Pushes the buttons to the right edge whether or not the note is shown at the left.
        layout->addStretch(1);
        layout->addWidget(buttons);
    }

    // This inner layout exists to give the tabs their margins; the window's own are zero so that
    // the separator and the strip reach the edges.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 24, 18, 20);
    body->addWidget(pages);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    // The stretch of 1 sends added height to the tab pages, leaving the strip as tall as its
    // contents need.
    window->addLayout(body, 1);
    window->addWidget(separator);
    window->addWidget(strip);

    pages->setCurrentWidget(generalPage);
    fitToText();
}

// Computes everything from the present font, captions and items, so it can be repeated after a
// change to any of them. The minimums pass up through the layouts, which is how a long text widens
// the whole window.
void SettingsWindow::fitToText() {
    // A list is as wide as drawn, or as its longest item needs; without the
    // explicit least a layout could squeeze it below that item.
    const std::pair<QComboBox*, int> lists[] = {{filesAtOnceList, kFilesAtOnceListWidth},
                                                {ifOutputExistsList, kWideListWidth},
                                                {formatList, kCodecListWidth},
                                                {bitrateList, kWideListWidth},
                                                {rateList, kRateListWidth},
                                                {volumeList, kWideListWidth},
                                                {clipModeList, kWideListWidth},
                                                {languageList, kLanguageListWidth}};
    // For example, rateList is designed at 240: a size hint of 190 leaves the minimum at 240, a
    // hint of 310 raises it to 310.
    for (const auto& [list, designed] : lists)
        list->setMinimumWidth(qMax(designed, list->sizeHint().width()));

    FitButtonToText(okButton, QSize(108, 28));
    FitButtonToText(cancelButton, QSize(108, 28));
    FitButtonToText(openFolderButton, QSize(105, 25));
    // The browse button stays as narrow as drawn while "..." fits.
    const QSize browse = QSize(25, 25).expandedTo(TextButtonSize(browseButton));
    // expandedTo() takes the larger of each dimension, so a text needing 31 by 22 gives 31 by 25.
    // The width is fixed, the height only a minimum.
    browseButton->setFixedWidth(browse.width());
    browseButton->setMinimumHeight(browse.height());

    // Rows as tall as the font needs; the placeholders' column as wide as
    // its widest entry; the table as tall as its two rows, and wide enough
    // that no description is cut.
    QTableWidget* table = placeholderTable;
    // A font 12 pixels high gives 18, so the floor of 19 applies; one 17 pixels high gives rows of
    // 23.
    const int rowHeight = qMax(19, table->fontMetrics().height() + 6);
    // The vertical header is hidden but still sets the height of the rows.
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Fit to the contents first, then apply the floor of 150; the other way round, the fitting
    // would undo the floor.
    table->resizeColumnToContents(0);
    table->setColumnWidth(0, qMax(150, table->columnWidth(0)));
    // Column 1 stretches, so its current width tells what room it has, not what it needs. The need
    // is measured instead, starting from the header's caption, which may be wider than every
    // description.
    int descriptions = table->horizontalHeader()->sectionSizeHint(1);
    QStyleOptionViewItem option;
    option.initFrom(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, 1);
        // One more for the grid line.
        descriptions =
            qMax(descriptions, table->itemDelegate()->sizeHint(option, index).width() + 1);
    }
    const int frame = 2 * table->frameWidth();
    // With columns of 150 and 180 and a one-pixel frame on each side, the minimum is 332.
    table->setMinimumWidth(table->columnWidth(0) + descriptions + frame);
    // Header, rows and frame add up exactly: 24 + 2 * 23 + 2 gives 72. The height is fixed, so
    // spare page height goes to the stretch below.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          table->rowCount() * rowHeight + frame);
}
