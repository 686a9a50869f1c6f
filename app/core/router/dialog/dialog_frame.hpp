#pragma once

#include <QPointer>
#include <QWidget>

namespace quillon {

class DialogCard;

// One open dialog over the window: a dimming barrier that takes every click
// (a click outside the card dismisses it) and the card centred on it.
class DialogFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMargin = 24;
    static constexpr QRgb kBarrier = 0x8A000000;  // black at 54 %

    DialogFrame(DialogCard* card, QWidget* layer);

    DialogCard* card() const { return m_card; }
    void placeCard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<DialogCard> m_card;
};

}  // namespace quillon
