// The list's row texts in every shipped language at the designed window
// size: the longest status word with its progress ("Converting 100 %") in
// the desktop's font and at 14 pt, the level columns' widest figures and
// the Change column's longest predictions in the desktop's font, must show
// whole in their columns; and a status cell too narrow for its text cuts it
// with "…" on one line.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "engine/run/RowStatus.h"
#include "gui/FileList.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "gui/StatusProgressDelegate.h"
#include "platform/Folders.h"
#include "texts/LevelNumbers.h"
#include "texts/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

void SelectByKeyboard(QComboBox* combo, int index) {
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Every state a row can show, one value each.
const RowStatus kEveryState[] = {
    RowStatus::ready(),       RowStatus::analysing(),
    RowStatus::converting(),  RowStatus::completedToLoudness(12.3, -16),
    RowStatus::stopped(),     RowStatus::failed(RowStatus::Failure::CannotConvert),
    RowStatus::notStarted(),  RowStatus::skipped(),
};

// The texts each column must show whole, in the language selected now:
// the widest figures each can have.
QList<std::pair<int, QString>> LongestTexts() {
    QList<std::pair<int, QString>> texts;
    for (const RowStatus& status : kEveryState)
        texts.append({FileListModel::ColStatus, status.shortText()});
    texts.append({FileListModel::ColStatus, Text(Msg::StatusNotAudio)});
    for (const RowStatus& atWork : {RowStatus::analysing(), RowStatus::converting()})
        texts.append({FileListModel::ColStatus,
                      StatusProgressDelegate::BarText(atWork.shortText(), 100)});

    texts.append({FileListModel::ColLoudness, Text(Msg::LoudnessValue).arg(Level(-23.4, 1))});
    texts.append({FileListModel::ColLoudness, Text(Msg::SilentLevel)});
    texts.append({FileListModel::ColPeak, Text(Msg::TruePeakValue).arg(Level(-12.3, 1))});

    // The cell's forms; their sentences are the tooltips.
    const QString gain = Text(Msg::ChangeGain).arg(SignedLevel(-12.3, 1));
    const QString limited = Text(Msg::ChangeCellLimited).arg(SignedLevel(-12.3, 1));
    for (const QString& change :
         {gain, limited, Text(Msg::MonoNote).arg(gain), Text(Msg::MonoNote).arg(limited),
          Text(Msg::ShortSoundNote).arg(Text(Msg::ChangeGain).arg(SignedLevel(+24.5, 1))),
          Text(Msg::ChangeLossless).arg(SignedLevel(12.0, 1)), Text(Msg::ChangeNone),
          Text(Msg::SilentLevel), Text(Msg::ChangeCellTooQuiet),
          Text(Msg::ChangeMeasured).arg(SignedLevel(-12.3, 1))})
        texts.append({FileListModel::ColChange, change});
    return texts;
}

// Records what the style is asked to draw in the status cells.
class RecordingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ProgressBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option))
                barTexts << bar->text;
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                if (item->index.column() == FileListModel::ColStatus && !item->text.isEmpty())
                    items << *item;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QStringList barTexts;
    mutable QList<QStyleOptionViewItem> items;
};

} // namespace

class RowFitTest : public QObject {
    Q_OBJECT
private slots:
    void rowTextsFitInEveryLanguage_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("desktop font") << 0;
        QTest::newRow("14 pt") << 14;
    }

    void rowTextsFitInEveryLanguage() {
        QFETCH(int, pointSize);
        const QFont desktopFont = QApplication::font();
        if (pointSize > 0) {
            QFont large = desktopFont;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        std::unique_ptr<MainWindow> form;
        SettingsWindow* settings = StartWindows(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTableView* list = form->fileTable;

        QStringList problems;
        QVERIFY2(settings->languageList->count() >= 10, "the ten shipped languages are listed");
        for (int i = 0; i < settings->languageList->count(); ++i) {
            const QString language = settings->languageList->itemText(i);
            SelectByKeyboard(settings->languageList, i);
            QCOMPARE(form->language().file(), GetAppFolder() + "Langs/" + language + ".ini");
            QCoreApplication::processEvents();
            const QFontMetrics metrics(list->font());
            for (const auto& [column, text] : LongestTexts()) {
                // At 14 pt the level columns give way to the status, and
                // their figures are elided with the whole in the tooltip.
                if (pointSize > 0 && column != FileListModel::ColStatus)
                    continue;
                const int room =
                    StatusProgressDelegate::TextRoom(list->columnWidth(column), list);
                const int needed = metrics.horizontalAdvance(text);
                if (needed > room)
                    problems << QString("%1: \"%2\" needs %3 px, column %4 leaves %5")
                                    .arg(language, text)
                                    .arg(needed)
                                    .arg(column)
                                    .arg(room);
            }
        }
        form.reset();
        QApplication::setFont(desktopFont);
        for (const QString& problem : problems)
            qInfo().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QString("%1 texts cut").arg(problems.size())));
    }

    // A status cell narrower than its text: the text is cut with "…" to the
    // cell's room, on the bar and without it, and is never wrapped.
    void narrowStatusCellElidesOnOneLine() {
        const QString folder = MakeTestFolder("narrow");
        QStringList files;
        for (const char* name : {"a.mp3", "b.mp3"}) {
            files << folder + "/" + name;
            QFile(files.last()).open(QIODevice::WriteOnly);
        }
        TestMainWindow form;
        auto* style = new RecordingStyle;
        form.fileTable->setStyle(style);
        form.fileTable->viewport()->setStyle(style);
        form.model()->addFiles(files);
        form.model()->setStatus(0, RowStatus::converting());
        form.model()->setProgress(0, 45);
        form.model()->setStatus(1, RowStatus::notStarted());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Stretched as the last column, the status column is as wide as the
        // room the others leave.
        form.fileTable->horizontalHeader()->setStretchLastSection(false);
        form.fileTable->setColumnWidth(FileListModel::ColStatus, 40);
        const int room = StatusProgressDelegate::TextRoom(40, form.fileTable);
        style->barTexts.clear();
        style->items.clear();
        form.fileTable->viewport()->grab();

        QVERIFY(!style->barTexts.isEmpty());
        const QFontMetrics metrics(form.fileTable->font());
        for (const QString& text : style->barTexts) {
            QVERIFY2(text.endsWith(QChar(0x2026)), qPrintable(text));
            QVERIFY2(metrics.horizontalAdvance(text) <= room, qPrintable(text));
        }
        QVERIFY(!style->items.isEmpty());
        for (const QStyleOptionViewItem& item : style->items) {
            QVERIFY(!(item.features & QStyleOptionViewItem::WrapText));
            QCOMPARE(item.textElideMode, Qt::ElideRight);
        }
        // The cell shows the word, its tooltip and its accessible description
        // the whole sentence and the progress.
        const QModelIndex converting = form.model()->index(0, FileListModel::ColStatus);
        QCOMPARE(converting.data(Qt::DisplayRole).toString(), QString("Converting"));
        QCOMPARE(converting.data(Qt::ToolTipRole).toString(), QString("Converting... 45%"));
        QCOMPARE(converting.data(Qt::AccessibleDescriptionRole).toString(),
                 QString("Converting... 45%"));
    }
};

LOUDMILL_QTEST_MAIN(RowFitTest)
#include "test_row_fit.moc"
