#pragma once

#include "core/widget/holder_watch.hpp"

#include <QWidget>

#include <memory>

namespace quillon {

// A layer of the root view over its content (the dialogs, the toasts). It
// follows its parent's size and offers itself to the holder that opens
// things on it: the holder keeps the offer weakly, so it ends with the
// layer, and the layer keeps that holder through its watch.
class OverlayLayer : public QWidget {
    Q_OBJECT

protected:
    OverlayLayer(const HolderWatch& builder, const QString& name, QWidget* parent);

    // Hands `port` to the holder H through `offer`; the layer owns it.
    template <class H, class P>
    void offerTo(void (H::*offer)(const std::shared_ptr<P>&), std::shared_ptr<P> port) {
        (m_watch.keep<H>().*offer)(port);
        m_port = std::move(port);
    }

    // The layer's way to its holders; what it opens builds on them.
    const HolderWatch& holders() const { return m_watch; }

    // The parent was resized (and once at the start); by default the layer
    // covers it.
    virtual void followParent();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<void> m_port;
    HolderWatch m_watch;
};

}  // namespace quillon
