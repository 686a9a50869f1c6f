#pragma once

#include <QPointer>
#include <QWidget>

namespace quillon {

class DialogCard;

// One open dialog over the window: a dimming barrier that takes every click
// (a click outside the card dismisses it) and the card centred on it. It is
// modal for the keyboard too: Tab and Shift+Tab cycle inside the card, and no
// key goes on to what lies under the barrier.
class DialogFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMargin = 24;
    static constexpr QRgb kBarrier = 0x8A000000;  // black at 54 %

    DialogFrame(DialogCard* card, QWidget* layer);
    ~DialogFrame() override;

    DialogCard* card() const { return m_card; }
    void placeCard();
    // Gives the card the keyboard focus, unless it already is inside it:
    // back where it was, or on the action Enter presses, or on the first
    // stop; on the frame itself when the card has none.
    void takeFocus();

Q_SIGNALS:
    // The card asked to close, or was deleted.
    void ended();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The card's Tab stops, in order.
    QList<QWidget*> stops() const;
    bool isStop(const QWidget* w) const;

    QPointer<DialogCard> m_card;
};

}  // namespace quillon
