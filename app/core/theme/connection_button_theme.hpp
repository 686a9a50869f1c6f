#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillon {

// The theme extension of the connection control's two colours, carried by
// both themes.
struct ConnectionButtonTheme {
    QColor idleColor = QColor(0xFF4A4D8B);
    QColor connectedColor = QColor(0xFF44A334);

    // The blend towards `other` at t (0: this, 1: other), channel by channel;
    // without another extension this one stays as it is.
    ConnectionButtonTheme lerp(const std::optional<ConnectionButtonTheme>& other, double t) const {
        if (!other) return *this;
        return {mix(idleColor, other->idleColor, t), mix(connectedColor, other->connectedColor, t)};
    }

    bool operator==(const ConnectionButtonTheme&) const = default;

private:
    static QColor mix(const QColor& a, const QColor& b, double t) {
        const auto channel = [t](int x, int y) {
            return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
        };
        const QRgb p = a.rgba();
        const QRgb q = b.rgba();
        return QColor(channel(qRed(p), qRed(q)), channel(qGreen(p), qGreen(q)),
                      channel(qBlue(p), qBlue(q)), channel(qAlpha(p), qAlpha(q)));
    }
};

}  // namespace quillon
