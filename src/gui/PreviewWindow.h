#pragma once

// Listening before converting: a small window that makes a listed file's
// preview (FilePreview: its loudest ten seconds as they are and as the
// current options will make them), then plays the original and the result
// one after the other with the program's player; either can be played again.
// Not modal: the list stays usable, and a preview of another row replaces it.

#include "engine/analysis/SourceMeasurement.h"
#include "engine/levels/AlbumLevel.h"
#include "settings/Options.h"

#include <QDialog>

#include <memory>

class FilePreview;
class QLabel;
class QPushButton;

namespace platform {
class SoundPlayer;
}

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Makes the preview of `sourcePath` with `options` and plays it; what was
    // being made or played before stops.
    void preview(const Options& options, const QString& sourcePath,
                 const SourceMeasurement& measured,
                 const std::optional<AlbumLevel>& album = std::nullopt);
    void retranslate();

    QLabel* passageLabel = nullptr;
    QLabel* stateLabel = nullptr;
    QPushButton* originalButton = nullptr;
    QPushButton* resultButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void done(int result) override; // closing stops the sound and the making

private:
    enum class State { Making, PlayingOriginal, PlayingResult, Played, Failed, NoPlayer };
    void play(bool original, bool thenResult);
    void onPreviewMade(bool made);
    void onPlayed(bool played);
    void stopAll();
    void showState();

    std::unique_ptr<FilePreview> m_preview;
    platform::SoundPlayer* m_player = nullptr;
    QString m_fileName;
    State m_state = State::Making;
    bool m_resultNext = false; // the result follows the original
};
