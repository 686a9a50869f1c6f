/*
 * Draws one text and fades to the next when it changes. setText keeps the outgoing text and starts
 * a tween on the given clock; the ticker then asks for repaints, and paintEvent reads the tween's
 * value as the opacity. The size hints follow the new text at once.
 */
#include "core/widget/fade_text.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/theme_colors.hpp"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace quillon {

FadeText::FadeText(AnimationClock clock, std::chrono::milliseconds duration, bool crossFade,
                   QWidget* parent)
    : QWidget(parent),
      m_clock(std::move(clock)),
      m_duration(duration),
      m_crossFade(crossFade),
      m_color([](const ColorScheme& s) { return s.onSurface; }),
      m_ticker(new FrameTicker(this, [this] {
          // Asks for a repaint before testing for the end, so the last tick still draws the final
          // opacity.
          update();
          if (!isFading()) m_ticker->setWanted(false);
      })) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FadeText::setText(const QString& text) {
    if (m_shown && text == m_text) return;
    m_old = m_shown ? m_text : QString();
    m_text = text;
    // The first text starts no fade. A change during a fade starts over from 0, with the text that
    // was coming in as the old one.
    if (m_shown) {
        m_in = Tween{0, 1, m_clock(), m_duration, QEasingCurve::Linear};
        m_ticker->setWanted(true);
    }
    m_shown = true;
    updateGeometry();
    update();
}

void FadeText::setColor(ColorOf color) {
    m_color = std::move(color);
    update();
}

void FadeText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void FadeText::setWordWrap(bool wrap) {
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

bool FadeText::isFading() const { return m_in.running(m_clock()); }

int FadeText::flags() const {
    // Placed by the layout's direction; the text keeps its own when drawn.
    return static_cast<int>(QStyle::visualAlignment(layoutDirection(), m_alignment)) |
           (m_wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize FadeText::sizeHint() const {
    const QFontMetrics fm(font());
    if (!m_wrap) return QSize(fm.horizontalAdvance(m_text) + 2, fm.height());
    // At least 200, else half the single-line width: a text 1000 wide asks for 500.
    const int width = std::max(200, fm.horizontalAdvance(m_text) / 2);
    return QSize(width, heightForWidth(width));
}

QSize FadeText::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // An unwrapped text may shrink to 120 and is then elided; one 50 wide keeps its 52.
    return QSize(m_wrap ? 60 : std::min(fm.horizontalAdvance(m_text) + 2, 120), fm.height());
}

int FadeText::heightForWidth(int width) const {
    const QFontMetrics fm(font());
    // Painting uses the same flags, so the measured line breaks match the drawn ones.
    return fm.boundingRect(QRect(0, 0, width, 100000), flags(), m_text).height();
}

void FadeText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void FadeText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color(theme_colors::scheme()));
    const double in = m_in.value(m_clock());
    const auto draw = [&](const QString& text, double opacity) {
        if (opacity <= 0 || text.isEmpty()) return;
        p.setOpacity(opacity);
        p.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        const QString shown =
            m_wrap ? text : p.fontMetrics().elidedText(text, Qt::ElideRight, width());
        p.drawText(rect(), flags(), shown);
    };
    // At 0.25 the old text is drawn at 0.75; without cross-fade it vanishes at once.
    if (m_crossFade) draw(m_old, 1 - in);
    draw(m_text, in);
}

}  // namespace quillon
