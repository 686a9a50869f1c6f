#pragma once

#include "core/widget/tween.hpp"

#include <QAbstractButton>

namespace quillon {

class ProgressSpinner;

// The device card's tonal refresh button, 108 by 34: a refresh icon, or a
// spinner while loading, and its text.
class RefreshButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize kSize{108, 34};
    static constexpr int kIconSide = 16;

    explicit RefreshButton(AnimationClock clock, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF iconRect() const;

    bool m_loading = false;
    ProgressSpinner* m_spinner;
};

}  // namespace quillon
