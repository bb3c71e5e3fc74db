/*
 * Builds the options dialog, whose controls are themselves the current option values. The
 * constructor lays out the controls with their design values, connects the handlers and then loads
 * the stored values, so that loading runs through the same handlers as a user's change. The check
 * boxes, the lists and the name box store each change as it is made, which leaves the OK button
 * nothing to do but close the window. Choosing a language stores its name, points LanguageFile at
 * its file and sets the texts of this window and of the main window again.
 */
#include "options/uFrmSettings.h"

#include "app/Application.h"
#include "app/Unit1.h"
#include "options/OptionStore.h"
#include "platform/Error.h"
#include "texts/LanguageList.h"
#include "texts/LanguageText.h"
#include "util/uFunctions.h"
#include "util/uShell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <optional>
#include <utility>

// The window made last, or nullptr before the first one and after that one is destroyed. It does
// not own the window.
TFrmSettings* FrmSettings = nullptr;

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
        // The width still comes from the style, so a longer translated caption gets a wider tab.
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(kTabHeight);
        return size;
    }
};

// QTabWidget::setTabBar is protected, hence a subclass. The bar has to be replaced before the
// first tab is added, which the constructor guarantees.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) {
        setTabBar(new FixedHeightTabBar(this));
    }
};

// The page becomes the parent and deletes the box. The checked state given here is the design
// value, which stays when nothing usable is stored under the box's name.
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
    // This has to follow addItems: filling an empty box selects its first entry by itself, and -1
    // is then needed to show no selection.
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

// The labels stand at fixed positions outside any layout, so a new text does not resize them
// without adjustSize().
void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

QWidget* AddPage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    // The page is made without a parent; addTab hands it to the tab widget, which owns it from
    // then on.
    pages->addTab(page, caption);
    return page;
}

// Stored values are read only when they exist. A value of the wrong type
// does not stop the loading: the control keeps its design value and the
// remaining options still load.
std::optional<bool> StoredBool(const QString& name) {
    try {
        // RegReadBool answers false for a missing value, which would clear boxes that are on by
        // design, such as the sound one. The existence check keeps the two cases apart.
        if (RegValueExists(HKEY_CURRENT_USER, OptionsKey, name))
            return RegReadBool(HKEY_CURRENT_USER, OptionsKey, name);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

std::optional<int> StoredInteger(const QString& name) {
    try {
        // RegReadInteger answers 1 for a missing value. Without this check an empty store would
        // select the second entry of each list, for example 48 Kbit/s instead of the design
        // bitrate.
        if (RegValueExists(HKEY_CURRENT_USER, OptionsKey, name))
            return RegReadInteger(HKEY_CURRENT_USER, OptionsKey, name);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

std::optional<QString> StoredString(const QString& name) {
    try {
        // A text that is stored but empty comes back as an empty string, not as nothing, so
        // callers that want a default for it must test for that themselves.
        if (RegValueExists(HKEY_CURRENT_USER, OptionsKey, name))
            return RegReadString(HKEY_CURRENT_USER, OptionsKey, name);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

// An index outside the list clears the selection instead of picking a neighbour. The bitrate list
// has 11 entries: 10 selects the last, while 11 or -5 gives -1, which the readers of the option
// take as nothing chosen. The stored number is left as it is, since the lists store only on a
// user's choice.
void SelectIndex(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// A refused write met while loading is reported like any escaped error, and
// the loading goes on, so that the window and the language are still usable.
template <typename Step> void RunStartUpStep(Step step) {
    // A step can write although it only sets a control: the control's change signal calls its
    // handler, the handler stores the value, and a refused write throws back through the setter to
    // here.
    try {
        step();
    } catch (const platform::Error& e) {
        LoudmillApplication::ShowError(e.text());
    }
}

} // namespace

// The order matters. FormCreate needs the controls from BuildLayout, and it needs the handlers
// connected, because the enabling of the folder controls is applied through the check box's
// handler and not by FormCreate itself.
TFrmSettings::TFrmSettings(QWidget* parent) : QDialog(parent) {
    FrmSettings = this;
    BuildLayout();
    ConnectHandlers();
    FormCreate();
}

TFrmSettings::~TFrmSettings() {
    // If another window has been made since, the pointer names that one and must stay.
    if (FrmSettings == this)
        FrmSettings = nullptr;
}

// Places everything by fixed pixel positions and gives each control its design value. The English
// texts are placeholders until SetLanguage replaces them. Each control has its page, the strip or
// the dialog as parent, so none needs deleting by hand.
void TFrmSettings::BuildLayout() {
    setObjectName("FrmSettings");
    setWindowTitle("Options");
    // CustomizeWindowHint turns off the default title bar buttons, so just those named here
    // appear: a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    QFont windowFont = font();
    // A size in pixels keeps the text in proportion to the fixed pixel positions below. The child
    // controls inherit this font from the dialog.
    windowFont.setPixelSize(11);
    setFont(windowFont);

    auto* strip = new QWidget(this);
    strip->setObjectName("pnlBottom");
    strip->setGeometry(0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(248, 248, 248));
    strip->setPalette(stripPalette);
    // A plain child widget does not paint its own background, so without this the palette colour
    // set above would not show.
    strip->setAutoFillBackground(true);

    auto* separator = new QFrame(this);
    separator->setObjectName("Bevel1");
    // The strip starts at 399 - 56 = 343 and this line takes the two pixels above it, from 341.
    // The pages end at 24 + 297 = 321, which leaves 20 pixels between them and the line.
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
    cbxShutdownPCWhenDone_ = MakeCheckBox(tsGeneral, "cbxShutdownPCWhenDone",
                                          "Shutdown computer when done", 21, 18, 497);
    cbxPlaySoundWhenDone_ = MakeCheckBox(tsGeneral, "cbxPlaySoundWhenDone",
                                         "Play a sound when done", 21, 42, 497, true);

    tsOutputFolder = AddPage(PageControl1, "tsOutputFolder", " Output Folder ");
    lblSelectOutputFolder =
        MakeLabel(tsOutputFolder, "lblSelectOutputFolder", "Select output folder:", 21, 20);
    edOutputDir_ = new QLineEdit(tsOutputFolder);
    edOutputDir_->setObjectName("edOutputDir");
    edOutputDir_->setGeometry(21, 44, 363, 24);
    btnBrowse = new QPushButton("...", tsOutputFolder);
    btnBrowse->setObjectName("btnBrowse");
    btnBrowse->setGeometry(390, 43, 25, 25);
    btnOpenFolder = new QPushButton("Open", tsOutputFolder);
    btnOpenFolder->setObjectName("btnOpenFolder");
    btnOpenFolder->setGeometry(421, 43, 105, 25);
    cbxSameFolderAsOriginal_ = MakeCheckBox(tsOutputFolder, "cbxSameFolderAsOriginal",
                                            "Use same folder as source file", 21, 77, 505);

    tsOutputName = AddPage(PageControl1, "tsOutputName", " Output Name ");
    lblSelectOutputName = MakeLabel(tsOutputName, "lblSelectOutputName",
                                    "Set output name (without extension):", 21, 20);
    edOutputName_ = new QLineEdit(OptionDefaults::edOutputName, tsOutputName);
    edOutputName_->setObjectName("edOutputName");
    edOutputName_->setGeometry(21, 44, 502, 24);

    ListView1 = new QTableWidget(2, 2, tsOutputName);
    ListView1->setObjectName("ListView1");
    ListView1->setGeometry(21, 88, 502, 145);
    ListView1->setHorizontalHeaderLabels({"String", "Replace with"});
    // The columns take 150 + 348 = 498 of the table's 502 pixels. A wider column would bring up a
    // horizontal scroll bar.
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
    // The first column holds the placeholders as the user must type them, so it is not translated.
    // SetLanguage replaces the second column by fixed row numbers, so a row added here needs a
    // line there too.
    const char* const rows[2][2] = {{"%FILENAME%", "Original source file name"},
                                    {"%DATE%", "Conversion date, example 12-12-2014"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(QString::fromLatin1(rows[row][column]));
            // Leaving out ItemIsEditable makes the cells read-only on their own account, besides
            // the edit triggers switched off above. setItem passes the item to the table, which
            // deletes it.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            ListView1->setItem(row, column, item);
        }
    }

    tsAudioEncoding = AddPage(PageControl1, "tsAudioEncoding", " Audio Encoding ");
    // Despite its prefix this is a label, not a check box. The format has no on/off state, and its
    // list stays enabled.
    cbxChangeAudioCodec =
        MakeLabel(tsAudioEncoding, "cbxChangeAudioCodec", "Change audio codec:", 21, 21);
    // The numbers in the list names do not follow their order on the page: ComboBox4 is the
    // format, ComboBox2 the bitrate, ComboBox3 the sampling frequency and ComboBox1 the volume.
    // The same names are the keys in the store, so renaming one loses the user's stored choice.
    ComboBox4_ = MakeComboBox(tsAudioEncoding, "ComboBox4", FormatItems(), 21, 42, 203,
                              OptionDefaults::ComboBox4);
    cbxChangeAudioBitrate_ = MakeCheckBox(tsAudioEncoding, "cbxChangeAudioBitrate",
                                          "Change audio bitrate:", 22, 77, 433);
    ComboBox2_ = MakeComboBox(tsAudioEncoding, "ComboBox2", BitrateItems(), 22, 101, 272,
                              OptionDefaults::ComboBox2);
    cbxChangeKhz_ =
        MakeCheckBox(tsAudioEncoding, "cbxChangeKhz", "Change sampling frequency:", 22, 136, 433);
    ComboBox3_ = MakeComboBox(tsAudioEncoding, "ComboBox3", RateItems(), 22, 160, 240,
                              OptionDefaults::ComboBox3);
    cbxChangeAudioVolume_ = MakeCheckBox(tsAudioEncoding, "cbxChangeAudioVolume",
                                         "Increase volume:", 22, 196, 433, true);
    ComboBox1_ = MakeComboBox(tsAudioEncoding, "ComboBox1", VolumeItems(), 22, 220, 179,
                              OptionDefaults::ComboBox1);
    // The design states of the boxes above.
    ComboBox2_->setEnabled(false);
    // ComboBox1_ stays enabled because its check box starts checked.
    ComboBox3_->setEnabled(false);
    QWidget* focusOrder[] = {
        ComboBox2_,    ComboBox3_,           ComboBox1_, ComboBox4_, cbxChangeAudioBitrate_,
        cbxChangeKhz_, cbxChangeAudioVolume_};
    // setTabOrder places its second widget right after its first, so the chain has to be built
    // from the front: seven widgets take six calls, each starting where the last one ended.
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    tsLanguage = AddPage(PageControl1, "tsLanguage", " Language ");
    // Empty for now; FormCreate fills it with the languages found.
    cbLang = MakeComboBox(tsLanguage, "cbLang", {}, 22, 24, 201, -1);

    PageControl1->setCurrentWidget(tsGeneral);
}

// Connected after the design states are set, so that building the window
// stores nothing. Check boxes and the name box react to every change, also
// one made by the start-up sequence; the lists react to the user's choice
// only.
void TFrmSettings::ConnectHandlers() {
    connect(btnOK, &QPushButton::clicked, this, &TFrmSettings::btnOKClick);
    connect(cbxShutdownPCWhenDone_, &QCheckBox::toggled, this,
            &TFrmSettings::cbxShutdownPCWhenDoneClick);
    connect(cbxPlaySoundWhenDone_, &QCheckBox::toggled, this,
            &TFrmSettings::cbxPlaySoundWhenDoneClick);
    connect(cbxSameFolderAsOriginal_, &QCheckBox::toggled, this,
            &TFrmSettings::cbxSameFolderAsOriginalClick);
    connect(cbxChangeAudioBitrate_, &QCheckBox::toggled, this,
            &TFrmSettings::cbxChangeAudioBitrateClick);
    connect(cbxChangeKhz_, &QCheckBox::toggled, this, &TFrmSettings::cbxChangeKhzClick);
    connect(cbxChangeAudioVolume_, &QCheckBox::toggled, this,
            &TFrmSettings::cbxChangeAudioVolumeClick);
    connect(ComboBox4_, &QComboBox::activated, this, &TFrmSettings::ComboBox4Change);
    connect(ComboBox2_, &QComboBox::activated, this, &TFrmSettings::ComboBox2Change);
    connect(ComboBox3_, &QComboBox::activated, this, &TFrmSettings::ComboBox3Change);
    connect(ComboBox1_, &QComboBox::activated, this, &TFrmSettings::ComboBox1Change);
    // textChanged also fires for setText, unlike textEdited, so a stored name loaded by FormCreate
    // passes through the handler as well. The folder box has no such connection; its value is
    // stored by btnBrowseClick.
    connect(edOutputName_, &QLineEdit::textChanged, this, &TFrmSettings::edOutputNameChange);
    connect(btnBrowse, &QPushButton::clicked, this, &TFrmSettings::btnBrowseClick);
    connect(btnOpenFolder, &QPushButton::clicked, this, &TFrmSettings::btnOpenFolderClick);
    connect(cbLang, &QComboBox::activated, this, &TFrmSettings::cbLangChange);
}

// Brings the controls from their design values to the stored ones. A value that is missing or of
// the wrong type leaves its control alone, and each step that may write is guarded separately, so
// a refused write does not hold up the next.
void TFrmSettings::FormCreate() {
    // This must come before SelectLanguage below, which looks for the stored name among these
    // entries.
    LoadLanguageList(GetAppFolder() + "Langs");

    // A stored folder that is gone is not shown, but stays stored: the music
    // folder stands in for this run only.
    const std::optional<QString> storedDir = StoredString("edOutputDir");
    QString outputDir;
    if (storedDir && !storedDir->isEmpty() && QFileInfo(*storedDir).isDir())
        outputDir = *storedDir;
    else
        outputDir = GetSpecialFolder(CSIDL_MYMUSIC);
    // The home folder is the last resort, for a system that names no music folder.
    if (outputDir.isEmpty())
        outputDir = QDir::homePath() + "/";
    edOutputDir_->setText(outputDir);
    if (!QFileInfo(outputDir).isDir())
        QDir().mkpath(outputDir);

    RunStartUpStep([this] {
        // value_or supplies the default for a missing name only; a stored empty name stays empty.
        // Setting a text equal to the one shown emits no signal and so writes nothing.
        edOutputName_->setText(StoredString("edOutputName").value_or(OptionDefaults::edOutputName));
    });

    const std::pair<QComboBox*, const char*> lists[] = {{ComboBox3_, "ComboBox3"},
                                                        {ComboBox2_, "ComboBox2"},
                                                        {ComboBox1_, "ComboBox1"},
                                                        {ComboBox4_, "ComboBox4"}};
    for (const auto& [combo, name] : lists) {
        // Selecting by code does not emit activated, so loading a list writes nothing and needs no
        // guard.
        if (const std::optional<int> index = StoredInteger(name))
            SelectIndex(combo, *index);
    }

    const std::pair<QCheckBox*, const char*> boxes[] = {
        {cbxShutdownPCWhenDone_, "cbxShutdownPCWhenDone"},
        {cbxPlaySoundWhenDone_, "cbxPlaySoundWhenDone"},
        {cbxSameFolderAsOriginal_, "cbxSameFolderAsOriginal"},
        {cbxChangeAudioBitrate_, "cbxChangeAudioBitrate"},
        {cbxChangeKhz_, "cbxChangeKhz"},
        {cbxChangeAudioVolume_, "cbxChangeAudioVolume"}};
    for (const auto& [box, name] : boxes) {
        // toggled fires only on a real change. A stored true for the sound box matches its design
        // state and does nothing, while a stored false unchecks it and runs the handler, which
        // writes false again. The captures copy the pointer and the value out of the structured
        // binding.
        if (const std::optional<bool> checked = StoredBool(name))
            RunStartUpStep([box = box, value = *checked] { box->setChecked(value); });
    }

    RunStartUpStep([this] { SelectLanguage(); });

    // Set here once more for the boxes whose stored state equals the design state or is missing,
    // since their handlers did not run.
    ComboBox1_->setEnabled(cbxChangeAudioVolume_->isChecked());
    ComboBox3_->setEnabled(cbxChangeKhz_->isChecked());
    ComboBox2_->setEnabled(cbxChangeAudioBitrate_->isChecked());
}

// ---- Language ----

QString TFrmSettings::SetLanguageVar(const QString& sKeyName, const QString& sDefault) const {
    // The leading :: picks the free function; without it this method would call itself.
    return ::SetLanguageVar(sKeyName, sDefault);
}

void TFrmSettings::LoadLanguageList(const QString& folder) {
    // The entries serve as both label and file name: cbLangChange adds ".ini" to the chosen one to
    // form the path.
    cbLang->addItems(ListLanguageNames(folder));
}

// Selects the stored language, or the default when none or an empty name is stored, and then
// applies it. The comparison is exact, including case.
void TFrmSettings::SelectLanguage() {
    QString wanted = StoredString("cbLang").value_or(QString());
    if (wanted.isEmpty())
        wanted = OptionDefaults::cbLang;
    // Every equal item is selected in turn, so the last one wins.
    int selected = -1;
    for (int i = 0; i < cbLang->count(); ++i) {
        if (cbLang->itemText(i) == wanted)
            selected = i;
    }
    cbLang->setCurrentIndex(selected);
    // Called by hand because setCurrentIndex does not emit activated, the signal this handler is
    // connected to.
    cbLangChange();
}

void TFrmSettings::cbLangChange() {
    const QString name = cbLang->currentText();
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, "cbLang", name);
    // This has to name the new file before SetLanguage looks up the texts.
    LanguageFile = GetAppFolder() + "Langs/" + name + ".ini";
    SetLanguage();
}

// Looks up each text by its key, with an English fallback, and puts it on its control. It can run
// any number of times, since it replaces whole texts and does not build on the old ones. A new
// control with a visible text needs a line here, or it keeps its design text in every language.
void TFrmSettings::SetLanguage() {
    const auto text = [this](const char* key, const char* fallback) {
        return SetLanguageVar(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    const auto tab = [this](QWidget* page, const QString& caption) {
        // The page's position is looked up rather than written down, so reordering the tabs does
        // not mix up their captions. The spaces pad the caption inside its tab.
        PageControl1->setTabText(PageControl1->indexOf(page), "  " + caption + "  ");
    };

    // Without a main window its part is skipped and this dialog still gets its texts.
    if (TForm1* f = Form1) {
        f->btnAddFiles->setText(text("Form1.btnAddFiles.Caption", "Add"));
        f->btnRemove->setText(text("Form1.btnRemove.Caption", "Remove"));
        f->btnClearAll->setText(text("Form1.btnClearAll.Caption", "Clear"));
        f->btnAddFiles->setToolTip(text("Form1.btnAddFiles.Hint", "Add new files"));
        f->btnRemove->setToolTip(text("Form1.btnRemove.Hint", "Remove selected items"));
        f->btnClearAll->setToolTip(text("Form1.btnClearAll.Hint", "Clear all items"));
        f->btnConvert->setText(text("Form1.btnConvert.Caption", "Start"));
        f->btnStop->setText(text("Form1.btnStop.Caption", "Stop"));
        f->btnSettings->setText(text("Form1.btnSettings.Caption", "Options"));
        // The headings are set through the model, by column number: 0 file, 1 path, 2 size, 3
        // status. These have to match the order of the model's columns.
        QAbstractItemModel* list = f->model();
        list->setHeaderData(0, Qt::Horizontal, text("Form1.Lv.Columns[0].Caption", "File"));
        list->setHeaderData(1, Qt::Horizontal, text("Form1.Lv.Columns[1].Caption", "Path"));
        list->setHeaderData(2, Qt::Horizontal, text("Form1.Lv.Columns[2].Caption", "Size"));
        list->setHeaderData(3, Qt::Horizontal, text("Form1.Lv.Columns[3].Caption", "Status"));
        f->Image2->setToolTip(text("Form1.Image2.Hint", "Follow us on Facebook"));
        f->lblVisitOurWebsite->setToolTip(
            text("Form1.lblVisitOurWebsite.Hint", "Visit our website"));
    }

    // The same key as the main window's Settings button, with its own default.
    setWindowTitle(text("Form1.btnSettings.Caption", "Settings"));
    tab(tsGeneral, text("FrmSettings.tsGeneral.Caption", "General"));
    tab(tsOutputFolder, text("FrmSettings.tsOutputFolder.Caption", "Output Folder"));
    tab(tsOutputName, text("FrmSettings.tsOutputName.Caption", "Output Name"));
    tab(tsAudioEncoding, text("FrmSettings.tsAudioEncoding.Caption", "Audio Encoding"));
    tab(tsLanguage, text("FrmSettings.tsLanguage.Caption", "Language"));
    cbxShutdownPCWhenDone_->setText(
        text("FrmSettings.cbxShutdownPCWhenDone.Caption", "Shutdown computer when done"));
    cbxPlaySoundWhenDone_->setText(
        text("FrmSettings.cbxPlaySoundWhenDone.Caption", "Play a sound when done"));
    // Labels go through SetLabelText so that they grow with a longer translation; buttons and
    // boxes keep their fixed size.
    SetLabelText(lblSelectOutputFolder,
                 text("FrmSettings.lblSelectOutputFolder.Caption", "Select output folder:"));
    btnOpenFolder->setText(text("FrmSettings.btnOpenFolder.Caption", "Open"));
    cbxSameFolderAsOriginal_->setText(
        text("FrmSettings.cbxSameFolderAsOriginal.Caption", "Use same folder as original file"));
    SetLabelText(lblSelectOutputName, text("FrmSettings.lblSelectOutputName.Caption",
                                           "Set output name (without extension):"));
    // The header items and the cells used here exist because BuildLayout made them; SetLanguage
    // relies on that and does not test for nullptr.
    ListView1->horizontalHeaderItem(0)->setText(
        text("FrmSettings.ListView1.Columns[0].Caption", "String"));
    ListView1->horizontalHeaderItem(1)->setText(
        text("FrmSettings.ListView1.Columns[1].Caption", "Replace with"));
    ListView1->item(0, 1)->setText(
        text("FrmSettings.ListView1.Items.Item[0].SubItems[0]", "Original source file name"));
    ListView1->item(1, 1)->setText(text("FrmSettings.ListView1.Items.Item[1].SubItems[0]",
                                        "Conversion date, example 12-12-2014"));
    SetLabelText(cbxChangeAudioCodec,
                 text("FrmSettings.cbxChangeAudioCodec.Caption", "Change audio codec:"));
    cbxChangeAudioBitrate_->setText(
        text("FrmSettings.cbxChangeAudioBitrate.Caption", "Change audio bitrate:"));
    cbxChangeKhz_->setText(text("FrmSettings.cbxChangeKhz.Caption", "Change sampling frequency:"));
    cbxChangeAudioVolume_->setText(
        text("FrmSettings.cbxChangeAudioVolume.Caption", "Increase volume:"));
    btnOK->setText(text("FrmSettings.btnOK.Caption", "OK"));
}

// ---- Options, read from the controls at the moment of use ----

QString TFrmSettings::edOutputDir() const {
    // The text as it stands in the box, which may have been typed: it need not exist or end with a
    // slash.
    return edOutputDir_->text();
}
bool TFrmSettings::cbxSameFolderAsOriginal() const {
    return cbxSameFolderAsOriginal_->isChecked();
}
QString TFrmSettings::edOutputName() const {
    return edOutputName_->text();
}
int TFrmSettings::ComboBox4() const {
    // The position in FormatItems(), or -1 when a stored index lay outside the list. The other
    // list readers below follow the same rule.
    return ComboBox4_->currentIndex();
}
bool TFrmSettings::cbxChangeAudioBitrate() const {
    return cbxChangeAudioBitrate_->isChecked();
}
int TFrmSettings::ComboBox2() const {
    // The position is returned also while the list is disabled. Whether it counts is told by
    // cbxChangeAudioBitrate(), so callers have to ask both.
    return ComboBox2_->currentIndex();
}
bool TFrmSettings::cbxChangeKhz() const {
    return cbxChangeKhz_->isChecked();
}
int TFrmSettings::ComboBox3() const {
    return ComboBox3_->currentIndex();
}
bool TFrmSettings::cbxChangeAudioVolume() const {
    return cbxChangeAudioVolume_->isChecked();
}
int TFrmSettings::ComboBox1() const {
    // A position, not a percentage: 3 stands for the entry "250%".
    return ComboBox1_->currentIndex();
}
bool TFrmSettings::cbxShutdownPCWhenDone() const {
    return cbxShutdownPCWhenDone_->isChecked();
}
bool TFrmSettings::cbxPlaySoundWhenDone() const {
    return cbxPlaySoundWhenDone_->isChecked();
}

// ---- Handlers ----

void TFrmSettings::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFrmSettings::FormShow() {
    // Runs on each showing, so a window that is kept and opened again starts on the first page and
    // not where the user left it.
    PageControl1->setCurrentWidget(tsGeneral);
}

void TFrmSettings::btnOKClick() {
    // Hides the dialog without destroying it, so its controls can go on answering for the options.
    accept();
}

void TFrmSettings::cbxShutdownPCWhenDoneClick() {
    // The name has to equal the one FormCreate reads, otherwise the choice is lost at the next
    // start. The same holds for each handler below.
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxShutdownPCWhenDone",
                 cbxShutdownPCWhenDone_->isChecked());
}

void TFrmSettings::cbxPlaySoundWhenDoneClick() {
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxPlaySoundWhenDone",
                 cbxPlaySoundWhenDone_->isChecked());
}

// The boxes below apply their enabling rule before storing, so that a refused
// write never leaves the controls in a state the box does not explain.
void TFrmSettings::cbxSameFolderAsOriginalClick() {
    SetDestinationEnabled();
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxSameFolderAsOriginal",
                 cbxSameFolderAsOriginal_->isChecked());
}

void TFrmSettings::SetDestinationEnabled() {
    // The folder's own controls apply only while the source's folder is not used. They are
    // disabled, not cleared, so unchecking the box brings the same folder back.
    const bool own = !cbxSameFolderAsOriginal_->isChecked();
    edOutputDir_->setEnabled(own);
    btnBrowse->setEnabled(own);
    btnOpenFolder->setEnabled(own);
}

void TFrmSettings::cbxChangeAudioBitrateClick() {
    // Disabling keeps the selected entry, so checking the box again restores the earlier bitrate.
    ComboBox2_->setEnabled(cbxChangeAudioBitrate_->isChecked());
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxChangeAudioBitrate",
                 cbxChangeAudioBitrate_->isChecked());
}

void TFrmSettings::cbxChangeKhzClick() {
    ComboBox3_->setEnabled(cbxChangeKhz_->isChecked());
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxChangeKhz", cbxChangeKhz_->isChecked());
}

void TFrmSettings::cbxChangeAudioVolumeClick() {
    ComboBox1_->setEnabled(cbxChangeAudioVolume_->isChecked());
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, "cbxChangeAudioVolume",
                 cbxChangeAudioVolume_->isChecked());
}

void TFrmSettings::ComboBox4Change() {
    // Stores the position and not the label, so the entries must keep their order between versions
    // of the list.
    RegWriteInteger(HKEY_CURRENT_USER, OptionsKey, "ComboBox4", ComboBox4_->currentIndex());
}

void TFrmSettings::ComboBox2Change() {
    RegWriteInteger(HKEY_CURRENT_USER, OptionsKey, "ComboBox2", ComboBox2_->currentIndex());
}

void TFrmSettings::ComboBox3Change() {
    RegWriteInteger(HKEY_CURRENT_USER, OptionsKey, "ComboBox3", ComboBox3_->currentIndex());
}

void TFrmSettings::ComboBox1Change() {
    RegWriteInteger(HKEY_CURRENT_USER, OptionsKey, "ComboBox1", ComboBox1_->currentIndex());
}

void TFrmSettings::edOutputNameChange() {
    // Runs on every edit, so typing three letters writes three times, and the store holds whatever
    // the box shows, an empty text included.
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, "edOutputName", edOutputName_->text());
}

void TFrmSettings::btnBrowseClick() {
    const QString prompt = SetLanguageVar("sMex4", "Select a folder");
    QString folder;
    // A cancelled dialog or an empty answer leaves both the box and the store as they were.
    if (!BrowseForFolder(prompt, this, folder) || folder.isEmpty())
        return;
    // Gives the chosen folder one closing slash: "/home/music" becomes "/home/music/", while the
    // root "/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    edOutputDir_->setText(folder);
    // The box is set first, so the chosen folder applies to this run even if the write throws. It
    // is stored explicitly because the box has no change handler.
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, "edOutputDir", folder);
}

void TFrmSettings::btnOpenFolderClick() {
    // Opens what the box shows now, including a typed folder that has not been stored.
    OpenFolder(edOutputDir_->text());
}
