#include "core/router/dialog/dialog_frame.hpp"

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/focus_stops.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quillon {

DialogFrame::DialogFrame(DialogCard* card, QWidget* layer) : QWidget(layer), m_card(card) {
    setObjectName(QStringLiteral("dialogBarrier"));
    // Focus lands here only by code: Tab from the card never stops on it.
    setFocusPolicy(Qt::ClickFocus);
    card->setParent(this);
    card->show();
    connect(card, &DialogCard::closeRequested, this, &DialogFrame::ended);
    connect(card, &QObject::destroyed, this, &DialogFrame::ended);
}

DialogFrame::~DialogFrame() {
    // The card goes with this frame: that is no news to the layer.
    if (m_card) disconnect(m_card, nullptr, this, nullptr);
}

QList<QWidget*> DialogFrame::stops() const {
    QList<QWidget*> stops;
    if (!m_card) return stops;
    for (QWidget* w = m_card->nextInFocusChain(); w && w != m_card; w = w->nextInFocusChain())
        if (isStop(w)) stops << w;
    return stops;
}

bool DialogFrame::isStop(const QWidget* w) const {
    // Shown once the window is: a card opened while the window is hidden
    // (in the tray) has its stops all the same.
    return w && m_card && m_card->isAncestorOf(w) && isShownFocusStop(w);
}

void DialogFrame::takeFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) return;
    // Where it was when a dialog over this one took it; else what Enter
    // presses, so the ring says it from the first frame; else the first stop.
    QWidget* to = m_card ? m_card->focusWidget() : nullptr;
    if (!isStop(to) && m_card && isStop(m_card->defaultButton())) to = m_card->defaultButton();
    if (!isStop(to)) {
        const auto all = stops();
        to = all.isEmpty() ? this : all.first();
    }
    to->setFocus(Qt::OtherFocusReason);
    bringIntoView(to);
}

bool DialogFrame::focusNextPrevChild(bool next) {
    // Hidden, it is closing: the focus is not to be kept here (Qt asks
    // while hiding, and would keep pointing at the frame once it is gone).
    if (!isVisible()) return false;
    // Every focus move asked for inside the card ends here (widgets hand it
    // to their parent): the card's own chain, round and round.
    if (!m_card) return true;
    const QList<QWidget*> all = stops();
    if (all.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const qsizetype at = all.indexOf(QApplication::focusWidget());
    qsizetype to;
    if (at < 0)
        to = next ? 0 : all.size() - 1;
    else
        to = (at + (next ? 1 : all.size() - 1)) % all.size();
    all[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DialogFrame::placeCard() {
    if (!m_card) return;
    const QSize room = size() - QSize(2 * kMargin, 2 * kMargin);
    const int width = std::clamp(m_card->sizeHint().width(), std::min(m_card->minimumWidth(), room.width()),
                                 std::max(1, std::min(m_card->maximumWidth(), room.width())));
    const int wanted = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    const int height = std::max(1, std::min(wanted, room.height()));
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kBarrier));
}

void DialogFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_card && !m_card->geometry().contains(event->position().toPoint())) m_card->dismiss();
}

void DialogFrame::keyPressEvent(QKeyEvent* event) {
    if (!m_card) return;
    switch (event->key()) {
        case Qt::Key_Escape:
            m_card->dismiss();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A held key's repeats press nothing: the press that opened
            // this dialog, still held, must not answer it.
            if (!event->isAutoRepeat()) m_card->activateDefault();
            break;
        default:
            break;
    }
    // Whatever the card did not take stops here.
    event->accept();
}

void DialogFrame::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

}  // namespace quillon
