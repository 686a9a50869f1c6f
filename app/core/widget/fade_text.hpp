#pragma once

#include "core/theme/app_theme.hpp"
#include "core/widget/tween.hpp"

#include <QWidget>

#include <functional>

namespace quillon {

class FrameTicker;

// A line of text whose changes fade: the new text fades in while the old one
// is either gone at once or fades out over the same time (cross-fade).
class FadeText : public QWidget {
    Q_OBJECT

public:
    // The colour from the scheme of the theme in place.
    using ColorOf = std::function<QColor(const ColorScheme&)>;

    FadeText(AnimationClock clock, std::chrono::milliseconds duration, bool crossFade,
             QWidget* parent = nullptr);

    // The first text shows at once; later changes fade.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setColor(ColorOf color);
    void setAlignment(Qt::Alignment alignment);
    void setWordWrap(bool wrap);
    // Whether a fade is under way.
    bool isFading() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int flags() const;

    AnimationClock m_clock;
    std::chrono::milliseconds m_duration;
    bool m_crossFade;
    QString m_text;
    QString m_old;
    bool m_shown = false;
    Tween m_in = Tween::at(1);
    ColorOf m_color;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_wrap = false;
    FrameTicker* m_ticker;
};

}  // namespace quillon
