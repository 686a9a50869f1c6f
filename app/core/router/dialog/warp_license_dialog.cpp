#include "core/router/dialog/warp_license_dialog.hpp"

#include "core/router/dialog/dialog_texts.hpp"
#include "core/widget/label.hpp"
#include "gen/translations.hpp"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <tuple>

namespace quillon {

WarpLicenseDialog::WarpLicenseDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer)
    : QuestionCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("warpLicenseDialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // First in the focus chain: the terms, then the privacy policy.
    m_stops = std::make_unique<LinkFocusStops>(
        QStringList{dialog_texts::kWarpTermsLink, dialog_texts::kWarpPrivacyLink}, body,
        [this] { retranslateNow(); }, [this](const QString& link) { open(link); });
    for (std::size_t i = 0; i < m_stops->size(); ++i) column->addWidget(m_stops->at(i));
    m_description = new Label(body);
    m_description->setObjectName(QStringLiteral("warpDescription"));
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::RichText);
    // The focus stops above stand for the links; the label takes none.
    m_description->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_description->setFocusPolicy(Qt::NoFocus);
    connect(m_description, &QLabel::linkActivated, this, &WarpLicenseDialog::open);
    column->addWidget(m_description);
    // The stops' focus rings go round the text, clear of its letters.
    for (std::size_t i = 0; i < m_stops->size(); ++i) m_stops->at(i)->setRingOn(m_description);
    const int room = LinkFocusTarget::kRingRoom;
    m_description->setContentsMargins(room, room, room, room);
    // Room the scroll area has to spare stays under the text.
    column->addStretch(1);
    // The content is laid out between 280 and 560 wide; the card grows with it.
    auto* scroll = addScrollingBody(body, QStringLiteral("warpScroll"), kContentMaxWidth);
    // The focus stops stand for the text; the area takes no focus itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumWidth(kContentMinWidth);
    setMaximumWidth(kContentMaxWidth + 2 * kPadding);

    std::tie(m_decline, m_agree) = addNoYes(QStringLiteral("warpDecline"), QStringLiteral("warpAgree"));
    followTexts();
}

QUrl WarpLicenseDialog::pageOf(const QString& link) {
    if (link == dialog_texts::kWarpTermsLink) return QUrl(dialog_texts::kWarpTermsUrl);
    if (link == dialog_texts::kWarpPrivacyLink) return QUrl(dialog_texts::kWarpPrivacyUrl);
    return {};
}

bool WarpLicenseDialog::linkFocused(const QString& link) const { return m_stops->focused(link); }

void WarpLicenseDialog::open(const QString& link) {
    const QUrl page = pageOf(link);
    if (!page.isEmpty()) openLink(page);
}

void WarpLicenseDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.dialogs().warpLicense().title());
    const auto builder = [](const QString& link) {
        return [link](QString text) { return TextSpan::linked(std::move(text), link); };
    };
    const TextSpan description = t.dialogs().warpLicense().description(
        builder(dialog_texts::kWarpTermsLink), builder(dialog_texts::kWarpPrivacyLink));
    m_description->setText(description.toHtml([this](const QString& link) {
        return QColor(linkFocused(link) ? kFocusedLinkColor : kLinkColor);
    }));
    m_decline->setText(t.common().decline());
    m_agree->setText(t.common().agree());
}

}  // namespace quillon
