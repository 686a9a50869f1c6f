#include "core/router/dialog/dialog_frame.hpp"

#include "core/router/dialog/dialog_card.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quillon {

DialogFrame::DialogFrame(DialogCard* card, QWidget* layer) : QWidget(layer), m_card(card) {
    setObjectName(QStringLiteral("dialogBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    card->setParent(this);
    card->show();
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
            m_card->activateDefault();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

}  // namespace quillon
