// What a screen reader is told: every window's accessibility tree, as the
// desktop's bridge reads it, names every control a user can reach, in the
// words of its caption, in English and in another language.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include "gui/PowerOffCountdown.h"
#include "gui/ScanFolderWindow.h"
#include "gui/SettingsWindow.h"
#include "platform/UserStore.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// The roles a user acts on or reads a value from.
bool IsInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// The name a reader speaks: the interface's own, else that of the label
// it is labelled by. A list's current item is its value, never its name.
QString SpokenName(QAccessibleInterface* iface) {
    QString name = iface->text(QAccessible::Name).trimmed();
    if (iface->role() == QAccessible::ComboBox && name == iface->text(QAccessible::Value))
        name.clear();
    if (name.isEmpty()) {
        for (const auto& relation : iface->relations(QAccessible::Label)) {
            if (!relation.first->text(QAccessible::Name).trimmed().isEmpty())
                return relation.first->text(QAccessible::Name).trimmed();
        }
    }
    return name;
}

// Every interactive interface under `root` without a spoken name, as
// "role objectName".
void CollectUnnamed(QAccessibleInterface* iface, QStringList& unnamed, QStringList& named,
                    int depth = 0) {
    if (!iface || !iface->isValid() || depth > 30)
        return;
    // A table's cells and headers are its content, not controls of their own.
    const bool container = iface->role() == QAccessible::Table;
    if (IsInteractive(iface->role()) && !iface->state().invisible) {
        const QString what = QString::number(int(iface->role())) + ' ' +
                             (iface->object() ? iface->object()->objectName() : QString());
        const QString name = SpokenName(iface);
        if (name.isEmpty() || name == QLatin1String("...") || name == QString(QChar(0x2026)))
            unnamed << what;
        else
            named << what + '=' + name;
    }
    if (container)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        CollectUnnamed(iface->child(i), unnamed, named, depth + 1);
}

// Walks one window; for a window with pages, every page in turn.
QStringList UnnamedControls(QWidget* window, QStringList* named = nullptr) {
    QStringList unnamed, seen;
    const auto walk = [&] {
        CollectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed, seen);
    };
    if (auto* pages = window->findChild<QTabWidget*>()) {
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            walk();
        }
        pages->setCurrentIndex(0);
    } else {
        walk();
    }
    unnamed.removeDuplicates();
    if (named)
        *named = seen;
    return unnamed;
}

QString NameOf(QWidget* widget) {
    return SpokenName(QAccessible::queryAccessibleInterface(widget));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;

private slots:
    void init() {
        // Each case starts from the built-in options and language.
        m_main.reset();
        QFile::remove(platform::UserStore::defaultPath());
        StartWindows(m_main);
    }
    void cleanup() { m_main.reset(); }

    // No window has an interactive control without a name, in English and
    // in German, and the names come from the captions.
    void everyControlOfEveryWindowIsNamed_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Deutsch") << "Deutsch";
    }
    void everyControlOfEveryWindowIsNamed() {
        QFETCH(QString, language);
        SettingsWindow* settings = m_main->settingsWindow();
        settings->languageList->setCurrentIndex(settings->languageList->findText(language));
        settings->applyChosenLanguage();
        PowerOffCountdown countdown(m_main.get());
        QWidget* windows[] = {m_main.get(), settings, m_main->scanFolderWindow(),
                              m_main->detailsWindow(), &countdown};
        for (QWidget* window : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QStringList named;
            const QStringList unnamed = UnnamedControls(window, &named);
            QVERIFY2(unnamed.isEmpty(),
                     qPrintable(window->objectName() + ": " + unnamed.join(", ")));
            QVERIFY2(!named.isEmpty(), qPrintable(window->objectName()));
            window->hide();
        }
        settings->languageList->setCurrentIndex(settings->languageList->findText("English"));
        settings->applyChosenLanguage();
    }

    // The names a user hears for the controls the window had left unnamed
    // or named after their values.
    void namesComeFromTheCaptions() {
        SettingsWindow* s = m_main->settingsWindow();
        s->show();
        s->pages->setCurrentWidget(s->encodingPage);
        QCOMPARE(NameOf(s->formatList), QString("Change audio codec:"));
        QCOMPARE(NameOf(s->volumeList), QString("Increase volume:"));
        QCOMPARE(NameOf(s->bitrateList), QString("Change audio bitrate:"));
        s->pages->setCurrentWidget(s->languagePage);
        QCOMPARE(NameOf(s->languageList), QString("Language"));
        s->pages->setCurrentWidget(s->outputFolderPage);
        QCOMPARE(NameOf(s->outputFolderEdit), QString("Select output folder:"));
        QCOMPARE(NameOf(s->browseButton), QString("Select a folder"));
        s->hide();
        m_main->show();
        QCOMPARE(NameOf(m_main->fileTable), QString("Files to convert"));
        QCOMPARE(NameOf(m_main->progressBar), QString("Conversion progress"));
    }
};

LOUDMILL_QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
