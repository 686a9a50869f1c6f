#pragma once

#include "core/router/dialog/question_card.hpp"
#include "core/widget/dialog_answer.hpp"
#include "core/widget/link_focus_stops.hpp"

#include <memory>

class QLabel;

namespace quillon {

// The consent to the WARP service's terms: Decline answers false, Agree
// true. Records nothing itself.
class WarpLicenseDialog : public QuestionCard {
    Q_OBJECT

public:
    static constexpr int kContentMinWidth = 280;
    static constexpr int kContentMaxWidth = 560;
    static constexpr QRgb kLinkColor = 0x2F6FDB;
    static constexpr QRgb kFocusedLinkColor = 0x2E9D3A;

    WarpLicenseDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer);

    // The page a link of the description opens.
    static QUrl pageOf(const QString& link);
    bool linkFocused(const QString& link) const;

protected:
    void retranslate(const Translations& t) override;

private:
    void open(const QString& link);

    std::unique_ptr<LinkFocusStops> m_stops;
    QLabel* m_description;
    DialogButton* m_decline;
    DialogButton* m_agree;
};

}  // namespace quillon
