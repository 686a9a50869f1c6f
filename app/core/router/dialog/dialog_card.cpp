/*
 * Lays out the shared frame of a dialog: title, content that takes the spare height, and a row of
 * actions. A subclass fills these in its constructor and then calls followTexts(), which calls
 * back into its retranslate(). Closing goes through closeCard(), which only emits closeRequested
 * and leaves removing the card to whoever listens.
 */
#include "core/router/dialog/dialog_card.hpp"

#include "core/widget/open_page.hpp"
#include "core/widget/scroll_body.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/theme_colors.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

DialogCard::DialogCard(const HolderWatch& builder, DialogContext context, QWidget* parent)
    : QFrame(parent), m_context(std::move(context)), m_watch(this, builder) {
    setObjectName(QStringLiteral("dialogCard"));
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 4);
    column->setSpacing(16);
    m_title = new Label(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    m_content = new QVBoxLayout();
    m_content->setSpacing(0);
    column->addLayout(m_content, 1);
    m_actions = new QHBoxLayout();
    m_actions->setSpacing(8);
    // Added before any button, so the actions gather at the trailing edge in the order they are
    // added.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

void DialogCard::setTitleShown(bool shown) { m_title->setVisible(shown); }

DialogButton* DialogCard::addAction(const QString& objectName, DialogButton::Kind kind) {
    auto* button = new DialogButton(objectName, kind, this);
    m_actions->addWidget(button);
    // The last action is the one Enter presses, unless a card says otherwise.
    m_default = button;
    return button;
}

void DialogCard::activateDefault() {
    // The default is held by a QPointer, so a button deleted earlier reads as null here.
    if (m_default && m_default->isEnabled() && !m_closing) m_default->click();
}

void DialogCard::closeCard() {
    if (m_closing) return;
    // Set before the signal, so a listener that calls closeCard() again does not emit a second
    // request.
    m_closing = true;
    Q_EMIT closeRequested();
}

void DialogCard::followTexts() {
    // Must run after the subclass has created its widgets, because retranslate() sets their texts.
    // The namespace is spelled out because this method hides the free function of the same name.
    m_retranslate = quillon::followTexts(m_watch, [this](const Translations& t) { retranslate(t); });
}

void DialogCard::openLink(const QUrl& url) { openPage(this, m_watch, url); }

void DialogCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme_colors::scheme().surface);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

namespace {

// Asks for its full width but takes less: a fixed width would be clipped in
// a narrow window.
class BodyScroll : public QScrollArea {
public:
    BodyScroll(std::optional<int> width, QWidget* parent) : QScrollArea(parent), m_width(width) {}
    // Only the width is replaced by the requested one; the height stays the scroll area's own.
    QSize sizeHint() const override {
        const QSize own = QScrollArea::sizeHint();
        return {m_width.value_or(own.width()), own.height()};
    }
    // As tall as the wrapped body at the width it gets, so the card leaves
    // no empty band under it; a short window still scrolls it.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        // The frame is taken off the width and added to the height: with a 1 pixel frame and width
        // 468, the body is measured at 466 and 2 is added to its height. The body must exist,
        // which hasHeightForWidth() checks.
        return widget()->heightForWidth(width - 2 * frameWidth()) + 2 * frameWidth();
    }

private:
    std::optional<int> m_width;
};

}  // namespace

QScrollArea* DialogCard::addScrollingBody(QWidget* body, const QString& objectName, std::optional<int> width) {
    auto* scroll = new BodyScroll(width, this);
    // The size hint asks for this width and the maximum stops the layout from going beyond it; no
    // minimum is set, so it can shrink.
    if (width) scroll->setMaximumWidth(*width);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollBody(scroll, objectName, body);
    m_content->addWidget(scroll);
    return scroll;
}

}  // namespace quillon
