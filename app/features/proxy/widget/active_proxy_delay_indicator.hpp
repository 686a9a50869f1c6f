#pragma once

#include "core/state/holder.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/tween.hpp"

#include "pelmarkcore/core_interface/outbound_group.hpp"

#include <QAbstractButton>

#include <optional>

class QLabel;

namespace quillon {

class InteractionWash;
class ShimmerSkeleton;
class Translations;

// What the indicator shows for the active proxy's delay.
struct DelayView {
    enum class Kind { testing, timeout, result };
    // Above this a delay is a time-out; the limit itself is a delay.
    static constexpr int kTimeoutAbove = 65000;

    Kind kind;
    QString text;  // empty while testing: a placeholder bar stands there
    QString accessibleName;
    bool operator==(const DelayView&) const = default;

    // None (nothing shown, no space taken) unless the state is data.
    static std::optional<DelayView> of(const AsyncValue<OutboundInfo>& state,
                                       const Translations& t);
};

// The home screen's delay of the active proxy; a click starts a URL test.
// While the delay is being tested a shimmering bar stands in its place; a
// time-out shows in the theme's error colour. Texts follow the chosen
// catalogue, in English until it is loaded. The whole row is one rounded
// tap area, as wide as its content.
class ActiveProxyDelayIndicator : public QAbstractButton {
    Q_OBJECT

public:
    explicit ActiveProxyDelayIndicator(const HolderWatch& holders, QWidget* parent = nullptr,
                                       AnimationClock clock = steadyAnimationClock());

    static constexpr int kRadius = 8;

    const std::optional<DelayView>& shown() const { return m_view; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw(const Translations& t);
    void recolor();

    AsyncValue<OutboundInfo> m_proxy;
    std::optional<DelayView> m_view;
    QLabel* m_icon;
    QLabel* m_delay;
    ShimmerSkeleton* m_skeleton;
    InteractionWash* m_wash;
    HolderWatch m_watch;
};

}  // namespace quillon
