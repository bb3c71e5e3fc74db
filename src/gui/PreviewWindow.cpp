/*
 * Has a preview made of one file, then plays the original passage and the result one after the
 * other. preview() drops the earlier preview and starts a new one, whose finished signal leads to
 * onPreviewMade() and the first play(). The player's ended signal leads to onPlayed(), which goes
 * on to the result or settles in a resting state. m_state decides the status line and whether the
 * play buttons work, so a change of it has to be followed by showState().
 */
#include "gui/PreviewWindow.h"

#include "engine/outputs/WorkFolder.h"
#include "engine/run/FilePreview.h"
#include "platform/SoundPlayer.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A place in the file as minutes and seconds, "1:05".
QString Clock(double seconds) {
    // Rounded before it is split, so that seconds carry into minutes: 59.6 becomes 60 and reads
    // 1:00, not 0:60.
    const int whole = int(std::lround(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPreview");
    setModal(false);
    m_player = new platform::SoundPlayer(this);
    connect(m_player, &platform::SoundPlayer::ended, this, &PreviewWindow::onPlayed);

    passageLabel = new QLabel(this);
    passageLabel->setObjectName("lblPassage");
    stateLabel = new QLabel(this);
    stateLabel->setObjectName("lblState");
    stateLabel->setWordWrap(true);
    originalButton = new QPushButton(this);
    originalButton->setObjectName("btnPlayOriginal");
    resultButton = new QPushButton(this);
    resultButton->setObjectName("btnPlayResult");
    connect(originalButton, &QPushButton::clicked, this, [this] { play(true, false); });
    connect(resultButton, &QPushButton::clicked, this, [this] { play(false, false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    closeButton = buttons->button(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* players = new QHBoxLayout;
    players->addWidget(originalButton);
    players->addWidget(resultButton);
    players->addStretch(1);
    // Room for the longest state in two lines, so the window neither jumps
    // nor cuts a line as the states follow one another.
    const int lineWidth = fontMetrics().averageCharWidth() * 50;
    passageLabel->setMinimumWidth(lineWidth);
    stateLabel->setMinimumWidth(lineWidth);
    stateLabel->setMinimumHeight(2 * fontMetrics().lineSpacing());
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(passageLabel);
    layout->addWidget(stateLabel);
    layout->addLayout(players);
    layout->addStretch(1);
    layout->addWidget(buttons);
    retranslate();
}

PreviewWindow::~PreviewWindow() {
    // The player is a child of this window and still exists here; children are deleted later, in
    // the base class destructor.
    stopAll();
}

void PreviewWindow::preview(const Options& options, const QString& sourcePath,
                            const SourceMeasurement& measured,
                            const std::optional<AlbumLevel>& album) {
    stopAll();
    m_fileName = QFileInfo(sourcePath).fileName();
    m_preview = std::make_unique<FilePreview>(options, sourcePath, measured, WorkFolder(), album);
    // Connected before start(), so that a preview that ends very early is not missed.
    connect(m_preview.get(), &FilePreview::finished, this, &PreviewWindow::onPreviewMade);
    m_state = State::Making;
    // Puts the new file's name and passage in place and, through showState(), turns the play
    // buttons off until the preview is made.
    retranslate();
    m_preview->start();
}

// Rebuilds the texts from the stored state, so it can run in any state. Before the first preview
// the passage line stays empty.
void PreviewWindow::retranslate() {
    setWindowTitle(Text(Msg::PreviewTitle).arg(m_fileName));
    // The details window's Close, in the interface language.
    closeButton->setText(TranslatedText(QStringLiteral("FrmFileDetails.btnClose.Caption"),
                                        QStringLiteral("Close")));
    originalButton->setText(Text(Msg::PreviewPlayOriginal));
    resultButton->setText(Text(Msg::PreviewPlayResult));
    if (m_preview) {
        const PreviewSpan& span = m_preview->span();
        // Length, start and end are rounded separately and may differ by a second: a start of 10.4
        // with a length of 10.2 shows 10, 0:10 and 0:21.
        passageLabel->setText(Text(Msg::PreviewPassage)
                                  .arg(InterfaceLocale().toString(int(std::lround(span.seconds))),
                                       Clock(span.startSeconds),
                                       Clock(span.startSeconds + span.seconds)));
    }
    showState();
}

void PreviewWindow::showState() {
    // The buttons also work while something plays and after NoPlayer, so the user can switch sides
    // or try again.
    const bool ready = m_state != State::Making && m_state != State::Failed;
    originalButton->setEnabled(ready);
    resultButton->setEnabled(ready);
    switch (m_state) {
    case State::Making:
        stateLabel->setText(Text(Msg::PreviewMaking));
        break;
    case State::PlayingOriginal:
        stateLabel->setText(Text(Msg::PreviewPlayingOriginal));
        break;
    case State::PlayingResult:
        stateLabel->setText(Text(Msg::PreviewPlayingResult));
        break;
    case State::Played:
        stateLabel->setText(Text(Msg::PreviewPlayed));
        break;
    case State::Failed:
        stateLabel->setText(Text(Msg::PreviewFailed));
        break;
    case State::NoPlayer:
        stateLabel->setText(Text(Msg::PreviewNoPlayer));
        break;
    }
    // A longer text in a longer language takes a third line: the window
    // grows to hold it rather than cut it.
    const int width = std::max(stateLabel->width(), stateLabel->minimumWidth());
    // Reckoned afresh for each state, so a long text does not hold the minimum height up for the
    // shorter ones after it.
    stateLabel->setMinimumHeight(
        std::max(2 * fontMetrics().lineSpacing(), stateLabel->heightForWidth(width)));
}

void PreviewWindow::onPreviewMade(bool made) {
    if (!made) {
        m_state = State::Failed;
        showState();
        return;
    }
    // Heard one after the other, the difference is plain.
    play(true, true);
}

void PreviewWindow::play(bool original, bool thenResult) {
    // There is no preview before the first call of preview() and none after the window has closed.
    if (!m_preview)
        return;
    // Written on each call, so pressing a button during the automatic sequence also cancels the
    // result that was to follow.
    m_resultNext = thenResult;
    m_state = original ? State::PlayingOriginal : State::PlayingResult;
    showState();
    m_player->play(original ? m_preview->originalWav() : m_preview->resultWav());
}

void PreviewWindow::onPlayed(bool played) {
    // A failure of the original ends the sequence too: the result is not tried by itself.
    if (!played) {
        m_state = State::NoPlayer;
        showState();
        return;
    }
    // The state still names what has just ended. After play(true, true) this starts the result,
    // and the end of that arrives as PlayingResult and falls through to Played.
    if (m_state == State::PlayingOriginal && m_resultNext) {
        play(false, false);
        return;
    }
    m_state = State::Played;
    showState();
}

void PreviewWindow::stopAll() {
    // The sound stops before the preview that supplied it is destroyed.
    m_player->stop();
    m_preview.reset();
}

// accept(), reject(), Escape and the title bar's close all pass through done(), so this one
// override covers them.
void PreviewWindow::done(int result) {
    stopAll();
    QDialog::done(result);
}
