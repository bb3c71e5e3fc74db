// Listening before converting, as the user does it: Ctrl+P on a measured
// row makes its preview and plays the original, then the result, through
// the program's player (a recording stand-in on PATH, no sound card); the
// row menu offers it only for a file measured since it was listed; and with
// no player at all the window says so.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/FileList.h"
#include "gui/MainWindow.h"
#include "gui/PreviewWindow.h"
#include "texts/Messages.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class PreviewWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_savedPath = qgetenv("PATH");
        m_players = MakeTestFolder("players");
    }
    void cleanup() { qputenv("PATH", m_savedPath); }

    void ctrlPPlaysTheOriginalThenTheResult() {
        // Each call appends its arguments and whether the file held sound.
        addPlayer("paplay", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.calls\"\n"
                            "test -s \"$2\" && echo ' sound' >> \"$0.calls\" || echo ' empty' >> "
                            "\"$0.calls\"\n");
        const QString folder = MakeTestFolder("preview-list");
        const QString tone = folder + "/tone.wav";
        QVERIFY(MakeTone(tone, 14));
        OnlyTheTestsPlayers();
        const QString notAudio = folder + "/notes.mp3";
        QFile text(notAudio);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not audio at all\n");
        text.close();

        TestMainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.model()->addFiles({tone, notAudio});
        QTRY_VERIFY_WITH_TIMEOUT(form.canPreview(0), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            form.model()->index(1, FileListModel::ColStatus).data().toString(),
            QString("Not audio"), 30000);

        // The row menu offers it, with its key, only where there is a measurement.
        for (const auto& [row, enabled] : {std::pair{0, true}, std::pair{1, false}}) {
            std::unique_ptr<QMenu> menu(form.makeListMenu(row));
            auto* action = menu->findChild<QAction*>("mnuPreview");
            QVERIFY(action);
            QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
            QCOMPARE(action->isEnabled(), enabled);
        }

        form.activateWindow();
        form.fileTable->setFocus();
        form.fileTable->setCurrentIndex(form.model()->index(0, 0));
        QTRY_VERIFY(form.fileTable->hasFocus());
        QTest::keyClick(form.fileTable, Qt::Key_P, Qt::ControlModifier);
        PreviewWindow* window = form.previewWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Preview: tone.wav"));
        QVERIFY(!window->isModal());
        QTRY_COMPARE_WITH_TIMEOUT(window->stateLabel->text(), Text(Msg::PreviewPlayed), 60000);

        QFile calls(m_players + "/paplay.calls");
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("[--][") && lines[0].contains("original.wav]") &&
                     lines[0].endsWith(" sound"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("[--][") && lines[1].contains("result.wav]") &&
                     lines[1].endsWith(" sound"),
                 qPrintable(lines[1]));

        // Either one again, alone.
        QVERIFY(window->resultButton->isEnabled());
        window->resultButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->stateLabel->text(), Text(Msg::PreviewPlayed), 10000);
        calls.seek(0);
        QCOMPARE(QString::fromUtf8(calls.readAll()).count("result.wav]"), 2);

        // Closed, its files go with the next preview or the program; the
        // list is usable meanwhile (not modal) and a closed window stops.
        window->close();
        QVERIFY(!window->isVisible());
    }

    // No player on PATH: the window says what it needs instead of nothing.
    void withoutAPlayerTheWindowSaysSo() {
        const QString tone = MakeTestFolder("preview-silent") + "/tone.wav";
        QVERIFY(MakeTone(tone, 3));
        OnlyTheTestsPlayers();
        TestMainWindow form;
        form.model()->addFiles({tone});
        QTRY_VERIFY_WITH_TIMEOUT(form.canPreview(0), 30000);
        form.previewRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(form.previewWindow()->stateLabel->text(),
                                  Text(Msg::PreviewNoPlayer), 60000);
        QVERIFY(form.previewWindow()->originalButton->isEnabled());
    }

private:
    // No system player can be reached, only the test's own (the test's
    // tones are made before: they need the system's FFmpeg).
    void OnlyTheTestsPlayers() { qputenv("PATH", QFile::encodeName(m_players)); }

    void addPlayer(const QString& name, const QByteArray& script) {
        QFile file(m_players + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nPATH=/usr/bin:/bin\n" + script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QByteArray m_savedPath;
    QString m_players;
};

LOUDMILL_QTEST_MAIN(PreviewWindowTest)
#include "test_preview_window.moc"
