/*
 * Paints two loudness curves over a shared time axis, with a grid, an optional target line and a
 * legend. setLevels() replaces the data and asks for a repaint; paintEvent() works out the whole
 * layout anew from that data, the palette and the font. The grid, the target and the curves go
 * through the same level-to-height mapping, so they stay aligned whatever the widget's size.
 */
#include "gui/LevelPicture.h"

#include "texts/LevelNumbers.h"
#include "texts/Messages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The levels shown: from the quietest that still matters to full scale.
constexpr float kFloorLufs = -60.0f;
constexpr float kTopLufs = 0.0f;
constexpr float kGridStepLu = 10.0f;

// Minutes are not folded into hours: 3725 seconds give "62:05".
QString Clock(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

LevelPicture::LevelPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("levelPicture");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void LevelPicture::setLevels(std::vector<float> before, std::vector<float> after,
                             std::optional<int> targetLufs) {
    m_before = std::move(before);
    m_after = std::move(after);
    m_target = targetLufs;
    setAccessibleDescription(Text(Msg::PictureTitle));
    update();
}

QSize LevelPicture::sizeHint() const {
    return {480, fontMetrics().height() * 9};
}

QSize LevelPicture::minimumSizeHint() const {
    return {240, fontMetrics().height() * 6};
}

void LevelPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QFontMetrics metrics = fontMetrics();
    painter.fillRect(rect(), colours.base());

    const QString title = Text(Msg::PictureTitle);
    const int line = metrics.height();
    const int left = metrics.horizontalAdvance(Level(kFloorLufs, 0)) + line / 2;
    // One and a half text lines stay free above the plot for the title, and as much below it for
    // the times and the legend.
    const QRect plot(left, line + line / 2, width() - left - line / 2, height() - 3 * line);
    // Too small for a readable plot: only the background is painted.
    if (plot.width() < 20 || plot.height() < 20)
        return;
    // Higher levels lie nearer the top: with the plot's top at 30 and a height of 120, -20 LUFS
    // lands at 30 + 20 / 60 * 120 = 70. Clamping puts values off the scale, a target included, on
    // its edge.
    const auto y = [&plot](float lufs) {
        const float clamped = std::clamp(lufs, kFloorLufs, kTopLufs);
        return plot.top() + (kTopLufs - clamped) / (kTopLufs - kFloorLufs) * plot.height();
    };
    // The longer curve sets the axis, so a shorter one ends early instead of being stretched. The
    // minimum of 1 covers two empty curves.
    const std::size_t seconds = std::max<std::size_t>({m_before.size(), m_after.size(), 1});
    // The last value sits on the right edge: of 5 values, index 4 maps to 4 / 4 of the width. A
    // single value would divide by zero without the inner minimum, and lands on the left edge.
    const auto x = [&plot, seconds](std::size_t second) {
        return plot.left() + double(second) / double(std::max<std::size_t>(seconds - 1, 1)) *
                                 plot.width();
    };

    // The grid, its levels on the left, the length under it.
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(QRect(0, 0, width(), line), Qt::AlignHCenter, title);
    QColor grid = colours.color(QPalette::Mid);
    // Steps of 10 are exact in float, so the loop reaches the floor itself and draws seven lines,
    // 0 to -60.
    for (float lufs = kTopLufs; lufs >= kFloorLufs; lufs -= kGridStepLu) {
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y(lufs)), QPointF(plot.right(), y(lufs)));
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QRectF(0, y(lufs) - line / 2.0, left - line / 4.0, line),
                         Qt::AlignRight | Qt::AlignVCenter, Level(lufs, 0));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), line), Qt::AlignLeft,
                     Clock(0));
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), line), Qt::AlignRight,
                     Clock(int(seconds)));

    // The target, dashed.
    if (m_target) {
        QPen dashed(colours.color(QPalette::Text), 1, Qt::DashLine);
        painter.setPen(dashed);
        painter.drawLine(QPointF(plot.left(), y(float(*m_target))),
                         QPointF(plot.right(), y(float(*m_target))));
    }

    // The first value after a gap only moves the pen, so a visible stretch needs at least two
    // neighbouring values.
    const auto curve = [&](const std::vector<float>& values, const QColor& colour, qreal width) {
        QPainterPath path;
        bool drawing = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Silence breaks the line rather than diving to the floor.
            if (!std::isfinite(values[i]) || values[i] < kFloorLufs) {
                drawing = false;
                continue;
            }
            const QPointF point(x(i), y(values[i]));
            if (drawing)
                path.lineTo(point);
            else
                path.moveTo(point);
            drawing = true;
        }
        painter.setPen(QPen(colour, width));
        painter.drawPath(path);
    };
    QColor before = colours.color(QPalette::Text);
    before.setAlphaF(0.45);
    curve(m_before, before, 1.5);
    // Painted last, so it stays on top where the two curves meet.
    curve(m_after, colours.color(QPalette::Highlight), 2.0);

    // The legend under the length, each word in its curve's colour.
    std::vector<std::pair<QString, QColor>> legend;
    if (!m_before.empty())
        legend.emplace_back(Text(Msg::PictureBefore), before);
    if (!m_after.empty())
        legend.emplace_back(Text(Msg::PictureAfter), colours.color(QPalette::Highlight));
    if (m_target)
        legend.emplace_back(Text(Msg::PictureTarget).arg(Level(*m_target, 0)),
                            colours.color(QPalette::Text));
    // The legend shares its row with the times, so it starts to the right of the "0:00" drawn
    // there.
    int at = plot.left() + metrics.horizontalAdvance(Clock(0)) + line;
    for (const auto& [word, colour] : legend) {
        painter.setPen(colour);
        // Drawing at a point places the baseline, not the top; adding the ascent lines the words
        // up with the times, which are drawn into a rectangle.
        painter.drawText(QPoint(at, plot.bottom() + 2 + metrics.ascent()), word);
        at += metrics.horizontalAdvance(word) + line;
    }
}
