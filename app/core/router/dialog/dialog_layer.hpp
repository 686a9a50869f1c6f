#pragma once

#include "core/router/dialog/dialog_context.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillon {

class Container;
class DialogCard;
class DialogFrame;
class DialogPresenter;

// The root view's dialog layer, over its content and under the toasts. Each
// dialog opens over the ones already open, modal; the most recent is on
// top. Offers itself to the dialog service while it exists.
class DialogLayer : public QWidget {
    Q_OBJECT

public:
    // `context.container` is filled in here; the window and router parts
    // fall back to hiding this window, quitting, and nothing.
    DialogLayer(Container& container, QWidget* parent, DialogContext context = {});
    ~DialogLayer() override;

    const DialogContext& context() const { return m_context; }
    // Shows the card on top; the layer owns it from now on.
    void push(DialogCard* card);
    // The cards open, bottom first.
    QList<DialogCard*> cards() const;
    DialogCard* top() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeFrame(DialogFrame* frame);
    void restack();

    Container& m_container;
    DialogContext m_context;
    std::shared_ptr<DialogPresenter> m_presenter;
};

}  // namespace quillon
