#pragma once

#include "core/router/dialog/dialog_context.hpp"
#include "core/widget/overlay_layer.hpp"

#include <QPointer>
#include <QWidget>

namespace quillon {

class DialogCard;
class DialogFrame;

// The root view's dialog layer, over its content and under the toasts. Each
// dialog opens over the ones already open, modal for the mouse and the
// keyboard; the most recent is on top. Offers itself to the dialog service
// while it exists.
class DialogLayer : public OverlayLayer {
    Q_OBJECT

public:
    // The window and router parts of `context` fall back to hiding this
    // window, quitting, and nothing.
    DialogLayer(const HolderWatch& builder, QWidget* parent, DialogContext context = {});

    // The layer of the root view that holds `view`, if any: a screen that
    // opens a card of its own puts it here.
    static DialogLayer* of(const QWidget* view);
    using OverlayLayer::holders;

    const DialogContext& context() const { return m_context; }
    // Shows the card on top; the layer owns it from now on.
    void push(DialogCard* card);
    // The cards open, bottom first.
    QList<DialogCard*> cards() const;
    DialogCard* top() const;

protected:
    void followParent() override;

private:
    void closeFrame(DialogFrame* frame);
    void restack();

    DialogContext m_context;
    void restoreFocus();

    // Where the focus was before the first card opened, and the widgets
    // round it, innermost first: it goes back to the nearest stop of them
    // that is still shown.
    QList<QPointer<QWidget>> m_focusBefore;
};

}  // namespace quillon
