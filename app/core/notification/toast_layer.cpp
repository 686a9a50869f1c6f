/*
 * Draws the toasts and runs their life. The controller's calls reach the layer through a small
 * overlay object; the layer then builds a card, sets an alarm for its duration and sizes itself to
 * fit it. A click on the close button, the end of the time and the next toast all lead to
 * dismissAll, so the layer takes cards down by one path. Fills and marks look up their colours by
 * kind at each paint, while the message text keeps its colour in a palette that is set again on a
 * theme change.
 */
#include "core/notification/toast_layer.hpp"

#include "core/notification/in_app_notification_controller.hpp"
#include "core/widget/label.hpp"
#include "core/widget/theme_colors.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quillon {

namespace {

constexpr int kRadius = 12;
constexpr int kIconSize = 20;

// The controller's way to the layer; harmless once the layer is gone.
class LayerOverlay : public ToastOverlay {
public:
    explicit LayerOverlay(ToastLayer* layer) : m_layer(layer) {}
    void dismissAll() override {
        if (m_layer) m_layer->dismissAll();
    }
    void showToast(const CustomToast& toast) override {
        if (m_layer) m_layer->showToast(toast);
    }

private:
    // Becomes null when the widget is destroyed, which is what the checks above rely on.
    QPointer<ToastLayer> m_layer;
};

// A round mark of the kind: "i", "!" or a tick.
class ToastIcon : public QWidget {
public:
    ToastIcon(AlertType type, QWidget* parent) : QWidget(parent), m_type(type) {
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side leaves room for the outer half of the 1.6 wide pen, so the 20
        // pixel icon holds an 18 pixel circle.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor ink = ToastCard::colorsOf(m_type).ink;
        p.setPen(QPen(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        const QPointF c = r.center();
        if (m_type == AlertType::success) {
            QPainterPath tick;
            tick.moveTo(c + QPointF(-4.5, 0.2));
            tick.lineTo(c + QPointF(-1.2, 3.4));
            tick.lineTo(c + QPointF(4.6, -3.2));
            p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
            return;
        }
        // "!" for errors, "i" for information: a bar and a dot, mirrored.
        const bool error = m_type == AlertType::error;
        // The round cap makes the single point drawn below a round dot, 1.8 across.
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        // With y growing downwards, the error bar runs from -4.5 to 1.0 with its dot below at 4.0,
        // and the information bar from -0.5 to 4.5 with its dot above at -3.8.
        const double barTop = error ? -4.5 : -0.5, barBottom = error ? 1.0 : 4.5;
        p.drawLine(c + QPointF(0, barTop), c + QPointF(0, barBottom));
        p.drawPoint(c + QPointF(0, error ? 4.0 : -3.8));
    }

private:
    AlertType m_type;
};

// The toast's close button: a cross in the ink on the toast's own colour,
// a veil of the ink under the pointer. Drawn here, so no style sheet pins it.
class ToastCloseButton : public QAbstractButton {
public:
    ToastCloseButton(AlertType type, QWidget* parent) : QAbstractButton(parent), m_type(type) {
        setObjectName(QStringLiteral("toastClose"));
        setCursor(Qt::PointingHandCursor);
        // Has Qt repaint the button when the pointer enters or leaves; without it the veil could
        // appear late or stay behind.
        setAttribute(Qt::WA_Hover);
        setFixedSize(kIconSize + 4, kIconSize + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = ToastCard::colorsOf(m_type).ink;
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme_colors::withAlpha(ink, isDown() ? 0.27 : 0.16));
            p.drawEllipse(QRectF(rect()));
        }
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        constexpr double arm = 4.5;
        p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        p.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }

private:
    AlertType m_type;
};

}  // namespace

ToastCard::ToastCard(const CustomToast& toast, QWidget* parent) : QWidget(parent), m_toast(toast) {
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(10);
    row->addWidget(new ToastIcon(toast.type, this), 0, Qt::AlignTop);
    m_message = new Label(toast.message, this);
    m_message->setObjectName(QStringLiteral("toastMessage"));
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setWeight(QFont::Medium);
    m_message->setFont(font);
    row->addWidget(m_message, 1);
    m_close = new ToastCloseButton(toast.type, this);
    // Keeps its room while hidden, so the text does not reflow on hover.
    QSizePolicy keep = m_close->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_close->setSizePolicy(keep);
    m_close->setVisible(false);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QAbstractButton::clicked, this, &ToastCard::closeClicked);
    // Must come after the label is made, since it writes to the label's palette.
    ink();
}

// Changes the palette of the label and not of the card, so the PaletteChange that leads here is
// not raised on the card again.
void ToastCard::ink() {
    QPalette text = m_message->palette();
    text.setColor(QPalette::WindowText, colorsOf(m_toast.type).ink);
    m_message->setPalette(text);
}

ToastCard::Colors ToastCard::colorsOf(AlertType type) {
    const ThemeData& theme = theme_colors::theme();
    const ColorScheme& s = theme.scheme;
    switch (type) {
        case AlertType::error:
            return {s.error, s.onError};
        case AlertType::success:
            return {theme.success(), theme.onSuccess()};
        case AlertType::info:
            // Information shares the primary colours below with any value outside the enumerators.
            break;
    }
    return {s.primary, s.onPrimary};
}

void ToastCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorsOf(m_toast.type).fill);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void ToastCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A theme change: the message takes the new kind's ink.
    if (event->type() == QEvent::PaletteChange) ink();
}

void ToastCard::enterEvent(QEnterEvent* event) {
    m_close->setVisible(true);
    QWidget::enterEvent(event);
}

void ToastCard::leaveEvent(QEvent* event) {
    m_close->setVisible(false);
    QWidget::leaveEvent(event);
}

ToastLayer::ToastLayer(const HolderWatch& builder, QWidget* parent, std::shared_ptr<TaskClock> clock)
    : OverlayLayer(builder, QStringLiteral("toastLayer"), parent), m_clock(std::move(clock)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The layer is wrapped because setOverlay takes a shared pointer, while a child widget is
    // owned by its parent.
    offerTo(&InAppNotificationController::setOverlay,
            std::static_pointer_cast<ToastOverlay>(std::make_shared<LayerOverlay>(this)));
}

void ToastLayer::showToast(const CustomToast& toast) {
    dismissAll();
    auto* card = new ToastCard(toast, this);
    m_card = card;
    connect(card, &ToastCard::closeClicked, this, [this, card] {
        // A replaced card lives on until its deferred deletion, so the comparison keeps a late
        // click on it from closing its successor.
        if (m_card == card) dismissAll();
    });
    QPointer<ToastCard> shown(card);
    // The callback holds a QPointer, not a bare one: for a card deleted or replaced in the
    // meantime the test fails and the toast now showing stays.
    m_alarm = m_clock->schedule(toast.duration, [this, shown] {
        if (shown && m_card == shown) dismissAll();
    });
    card->show();
    // Needs m_card to be set already, as it returns early without a card; placing the layer before
    // showing it avoids a frame at the old position.
    followParent();
    QWidget::show();
    raise();
}

void ToastLayer::dismissAll() {
    m_alarm.reset();
    if (m_card) {
        m_card->hide();
        // Deletion is deferred because this can run inside the card's own closeClicked signal,
        // where deleting it at once would destroy the sender during its call.
        m_card->deleteLater();
        // Cleared by hand, since the QPointer would only become null once the deferred deletion
        // has run, and current() must give none from here on.
        m_card = nullptr;
    }
    QWidget::hide();
}

void ToastLayer::followParent() {
    auto* host = parentWidget();
    if (!m_card || !host) return;
    // A parent 300 wide gives 268, one 1000 wide is capped at 360, and one 100 wide still gets the
    // minimum of 120.
    const int width = std::max(120, std::min(kMaxWidth, host->width() - 2 * kMargin));
    // The wrapped message makes the height depend on the width; heightForWidth gives -1 when a
    // layout has no such dependence, and the size hint serves then.
    const int height = m_card->heightForWidth(width) > 0 ? m_card->heightForWidth(width)
                                                         : m_card->sizeHint().height();
    // Bottom-left in both text directions: the position is absolute.
    setGeometry(kMargin, host->height() - kMargin - height, width, height);
    // Relative to the layer, which has just been given the same size, so the card fills it
    // exactly.
    m_card->setGeometry(0, 0, width, height);
}

}  // namespace quillon
