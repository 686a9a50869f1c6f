/*
 * Stacks dialog cards over a root view and routes each answer back to whoever asked. A presenter
 * call makes a card, pushes it and waits on an answer object shared with that card. push wraps the
 * card in a full-size frame, and the frame's ended signal leads to closeFrame. The open cards are
 * not listed anywhere: cards() reads them from the child frames, so child order is stacking order.
 * The focus is recorded when the first card opens and given back when the last one closes.
 */
#include "core/router/dialog/dialog_layer.hpp"

#include "core/logger/logger.hpp"
#include "core/router/dialog/actions_at_closing_dialog.hpp"
#include "core/router/dialog/confirmation_dialog.hpp"
#include "core/router/dialog/custom_alert_dialog.hpp"
#include "core/router/dialog/dialog_frame.hpp"
#include "core/router/dialog/dialog_texts.hpp"
#include "core/router/dialog/experimental_feature_notice_dialog.hpp"
#include "core/router/dialog/new_version_dialog.hpp"
#include "core/router/dialog/no_active_profile_dialog.hpp"
#include "core/router/dialog/setting_picker_dialog.hpp"
#include "core/router/dialog/warp_license_dialog.hpp"
#include "core/router/dialog/window_closing_dialog.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/widget/focus_stops.hpp"

#include <QApplication>

namespace quillon {

namespace {

// The dialog service's way to the layer: each call opens a card and waits
// for that card's own answer. Once the layer is gone it answers none.
class LayerPresenter : public DialogPresenter {
public:
    // Held as a QPointer, so it reads null once the layer is destroyed, which open() checks before
    // it makes a card.
    explicit LayerPresenter(DialogLayer* layer) : m_layer(layer) {}

    QCoro::Task<> showAlert(std::optional<QString> title, QString body) override {
        co_await open<bool, CustomAlertDialog>(std::move(title), std::move(body));
    }
    QCoro::Task<bool> showWarpLicense() override {
        const auto answer = co_await open<bool, WarpLicenseDialog>();
        co_return answer.value_or(false);
    }
    QCoro::Task<> showWindowClosing() override { co_await open<bool, WindowClosingDialog>(); }
    QCoro::Task<> showNewVersion(NewVersionRequest request) override {
        co_await open<bool, NewVersionDialog>(std::move(request));
    }
    // The optional is passed on as it is, so a dismissal (none) stays distinct from an answer of
    // false; the dialog service decides what none means.
    QCoro::Task<std::optional<bool>> showExperimentalFeatureNotice() override {
        return open<bool, ExperimentalFeatureNoticeDialog>();
    }
    QCoro::Task<> showNoActiveProfile() override { co_await open<bool, NoActiveProfileDialog>(); }
    QCoro::Task<std::optional<bool>> showConfirmation() override {
        return open<bool, ConfirmationDialog>(dialog_texts::kSignOutTitle, dialog_texts::kSignOutMessage);
    }
    QCoro::Task<std::optional<int>> showSettingPicker(SettingPickerRequest request) override {
        return open<int, SettingPickerDialog>(std::move(request));
    }
    QCoro::Task<std::optional<ActionsAtClosing>> showActionAtClosing(ActionsAtClosing current) override {
        return open<ActionsAtClosing, ActionsAtClosingDialog>(current);
    }

private:
    // The arguments are taken by value because this is a coroutine: they live in its frame and are
    // then moved into the card.
    template <class T, class Card, class... Args>
    QCoro::Task<std::optional<T>> open(Args... args) {
        if (!m_layer) co_return std::nullopt;
        auto answer = DialogAnswer<T>::make();
        // The last use of the layer here. The wait below needs only the answer, which this
        // coroutine keeps alive through its own shared pointer.
        m_layer->push(m_layer->holders().make<Card>(m_layer->context(), answer, std::move(args)...));
        co_return co_await answer->result();
    }

    QPointer<DialogLayer> m_layer;
};

}  // namespace

DialogLayer::DialogLayer(const HolderWatch& builder, QWidget* parent, DialogContext context)
    : OverlayLayer(builder, QStringLiteral("dialogLayer"), parent), m_context(std::move(context)) {
    // Each callback left empty gets a fallback, so none in m_context is empty after this
    // constructor. This one tracks the layer weakly and does nothing once it is gone.
    if (!m_context.hideWindow)
        m_context.hideWindow = [w = QPointer<QWidget>(this)]() -> QCoro::Task<> {
            if (w) w->window()->hide();
            co_return;
        };
    if (!m_context.exitApplication) m_context.exitApplication = [] { QCoreApplication::quit(); };
    if (!m_context.goNamed)
        m_context.goNamed = [](const QString& name) {
            Logger::named(QStringLiteral("DialogLayer")).debug(QStringLiteral("no router for [%1]").arg(name));
        };
    offerTo(&DialogNotifier::setPresenter,
            std::static_pointer_cast<DialogPresenter>(std::make_shared<LayerPresenter>(this)));
}

// Climbs from the view itself and looks only at direct children on each level, so the nearest
// enclosing layer wins. A null view gives null.
DialogLayer* DialogLayer::of(const QWidget* view) {
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* layer = w->findChild<DialogLayer*>(QString(), Qt::FindDirectChildrenOnly)) return layer;
    return nullptr;
}

void DialogLayer::push(DialogCard* card) {
    // Only the first card records the focus. For a later one the focus is already inside a dialog,
    // and recording it would lose the control to go back to.
    if (!top()) {
        m_focusBefore.clear();
        // The window's own focus: the application has none while the window
        // is hidden (in the tray), and the control that had it keeps it.
        QWidget* had = parentWidget() ? parentWidget()->window()->focusWidget() : QApplication::focusWidget();
        for (QWidget* w = had; w && w != parentWidget(); w = w->parentWidget())
            m_focusBefore << w;
        if (parentWidget()) m_focusBefore << parentWidget();
    }
    // The frame becomes the card's parent. It must be a child of the layer before restack(), which
    // shows the layer only if it finds an open card.
    auto* frame = new DialogFrame(card, this);
    frame->setGeometry(rect());
    connect(frame, &DialogFrame::ended, this, [this, frame] { closeFrame(frame); });
    frame->show();
    frame->raise();
    frame->placeCard();
    restack();
    frame->takeFocus();
}

void DialogLayer::closeFrame(DialogFrame* frame) {
    // One frame can report its end twice, by the card's close request and by its destruction. The
    // parent, cleared below, tells the second report from the first.
    if (frame->parentWidget() != this) return;  // already closed
    // Only this card's frame goes; the ones under it stay as they are.
    frame->hide();
    // Without a parent the frame no longer counts in cards(), so restack() and top() below see
    // only what remains.
    frame->setParent(nullptr);
    // Deferred, because the frame may still be emitting the signal that led here.
    frame->deleteLater();
    restack();
    // If a lower card closed, the top frame usually holds the focus already and takeFocus() leaves
    // it alone.
    if (auto* next = top())
        static_cast<DialogFrame*>(next->parentWidget())->takeFocus();
    else
        restoreFocus();
}

void DialogLayer::restoreFocus() {
    // The control that opened the card may be gone with its page, or have
    // handed its focus to a parent while it was disabled: then the first
    // stop of what holds it now.
    for (const QPointer<QWidget>& w : std::exchange(m_focusBefore, {})) {
        // isVisibleTo ignores whether the window itself is shown, so a control still counts while
        // the window is hidden. Deleted widgets read as null and are skipped.
        if (!w || !(w->isWindow() || w->isVisibleTo(w->window()))) continue;
        if (focusIfStop(w) || focusFirstStop(w)) return;
    }
}

// With no card open the layer is hidden, so that it does not cover the content below.
void DialogLayer::restack() {
    const bool any = top() != nullptr;
    setVisible(any);
    if (!any) return;
    // Must come before the toasts are raised, or the dialogs would end up above them.
    raise();
    // Toasts stay above dialogs.
    if (auto* host = parentWidget())
        if (auto* toasts = host->findChild<QWidget*>(QStringLiteral("toastLayer"), Qt::FindDirectChildrenOnly))
            toasts->raise();
}

QList<DialogCard*> DialogLayer::cards() const {
    QList<DialogCard*> open;
    // A frame can outlast its card or hold one that is already closing; neither counts as open.
    for (auto* frame : findChildren<DialogFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (frame->card() && !frame->card()->closing()) open << frame->card();
    return open;
}

DialogCard* DialogLayer::top() const {
    const auto open = cards();
    return open.isEmpty() ? nullptr : open.last();
}

// Every frame is resized, the covered ones too; each recentres its card in its own resize event.
void DialogLayer::followParent() {
    OverlayLayer::followParent();
    for (auto* frame : findChildren<DialogFrame*>(QString(), Qt::FindDirectChildrenOnly))
        frame->setGeometry(rect());
}

}  // namespace quillon
