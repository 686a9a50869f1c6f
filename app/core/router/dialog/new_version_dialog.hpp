#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"
#include "core/router/dialog/dialog_presenter.hpp"

class QLabel;

namespace quillon {

// The offer of a newer release: Ignore (when allowed) stores the release as
// ignored and then closes this dialog; Later closes it; Update now opens the
// release's page and leaves it open.
class NewVersionDialog : public AnsweringCard<bool> {
    Q_OBJECT

public:
    NewVersionDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                     NewVersionRequest request);

    // Only an https address with a host may go to the browser.
    static bool isSafeReleaseUrl(const QUrl& url);

protected:
    void retranslate(const Translations& t) override;

private:
    void onIgnore();
    void onUpdateNow();

    NewVersionRequest m_request;
    QLabel* m_message;
    QLabel* m_current;
    QLabel* m_new;
    DialogButton* m_ignore = nullptr;
    DialogButton* m_later;
    DialogButton* m_updateNow;
    bool m_ignoring = false;
};

}  // namespace quillon
