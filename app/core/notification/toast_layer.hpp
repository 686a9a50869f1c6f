#pragma once

#include "core/model/custom_toast.hpp"
#include "core/utils/task_clock.hpp"
#include "core/widget/overlay_layer.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;

namespace quillon {

// One toast: the kind's colour, an icon, the message, and a close button
// that shows while the pointer is over it.
class ToastCard : public QWidget {
    Q_OBJECT

public:
    ToastCard(const CustomToast& toast, QWidget* parent);

    const CustomToast& toast() const { return m_toast; }
    // The kind's fill and the ink of the text and marks on it, from the
    // theme in place.
    struct Colors {
        QColor fill, ink;
    };
    static Colors colorsOf(AlertType type);

Q_SIGNALS:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ink();

    CustomToast m_toast;
    QLabel* m_message;
    QAbstractButton* m_close;
};

// The root view's toast layer, above its content and its dialogs. Places
// the one toast at the bottom-left corner of its parent, in either text
// direction, and closes it when its time is up on the given clock. Offers
// itself to the notification controller while it exists.
class ToastLayer : public OverlayLayer {
    Q_OBJECT

public:
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 360;

    ToastLayer(const HolderWatch& builder, QWidget* parent,
               std::shared_ptr<TaskClock> clock = TaskClock::system());

    void showToast(const CustomToast& toast);
    void dismissAll();
    // The toast showing, if any.
    ToastCard* current() const { return m_card; }

protected:
    // Bottom-left of the parent, in either direction; only as big as the toast.
    void followParent() override;

private:
    std::shared_ptr<TaskClock> m_clock;
    QPointer<ToastCard> m_card;
    std::shared_ptr<void> m_alarm;
};

}  // namespace quillon
