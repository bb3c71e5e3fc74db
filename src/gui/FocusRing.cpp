#include "gui/FocusRing.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <memory>

namespace {

// Wide enough to be seen at a glance at any scale, narrow enough to fit the
// layouts' spacing between controls.
constexpr int kRingWidth = 2;

// The ring's place: QFocusFrame sizes itself around its control by the
// style's focus-frame margins, which many styles leave at 0 or 1.
class RingPlace : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return kRingWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Drawn below its control, so it shows only in the margin around it and
// never covers what the control shows.
class FocusRing : public QFocusFrame {
public:
    FocusRing() {
        auto* place = new RingPlace;
        place->setParent(this);
        setStyle(place);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor colour = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        const QRect outer = rect();
        const QRect inner = outer.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
        QRegion ring(outer);
        ring -= QRegion(inner);
        painter.setClipRegion(ring);
        painter.fillRect(outer, colour);
    }
};

} // namespace

void ShowFocusRing() {
    static const QString kFollower = QStringLiteral("loudmillFocusRing");
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || app->findChild<QObject*>(kFollower, Qt::FindDirectChildrenOnly))
        return;
    auto* follower = new QObject(app);
    follower->setObjectName(kFollower);
    // The ring lives among the focused control's siblings and goes when
    // their window goes; a new one is made for the next window's control.
    auto ring = std::make_shared<QPointer<FocusRing>>();
    QObject::connect(app, &QApplication::focusChanged, follower, [ring](QWidget*, QWidget* now) {
        if (!*ring)
            *ring = new FocusRing;
        (*ring)->setWidget(now);
    });
    if (QWidget* now = QApplication::focusWidget()) {
        *ring = new FocusRing;
        (*ring)->setWidget(now);
    }
}
