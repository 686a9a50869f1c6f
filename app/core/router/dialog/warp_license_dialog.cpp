#include "core/router/dialog/warp_license_dialog.hpp"

#include "core/router/dialog/dialog_texts.hpp"
#include "gen/translations.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

LinkFocusTarget::LinkFocusTarget(const QString& link, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName(QStringLiteral("focus-") + link);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(0);
}

bool LinkFocusTarget::isSelectKey(int key) {
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

void LinkFocusTarget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Q_EMIT focusedChanged(true);
}

void LinkFocusTarget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Q_EMIT focusedChanged(false);
}

void LinkFocusTarget::keyPressEvent(QKeyEvent* event) {
    // Held here so the dialog's Enter does not agree for the user: only the
    // release acts.
    if (isSelectKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LinkFocusTarget::keyReleaseEvent(QKeyEvent* event) {
    if (isSelectKey(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        Q_EMIT activated(m_link);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

WarpLicenseDialog::WarpLicenseDialog(DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer)
    : DialogCard(std::move(context)), m_answer(std::move(answer)) {
    setObjectName(QStringLiteral("warpLicenseDialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // First in the focus chain: the terms, then the privacy policy.
    const QString links[] = {dialog_texts::kWarpTermsLink, dialog_texts::kWarpPrivacyLink};
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        auto* target = new LinkFocusTarget(links[i], body);
        m_targets[i] = target;
        column->addWidget(target);
        connect(target, &LinkFocusTarget::focusedChanged, this, [this, i](bool focused) {
            m_focused[i] = focused;
            redrawDescription();
        });
        connect(target, &LinkFocusTarget::activated, this, &WarpLicenseDialog::open);
    }
    m_description = new QLabel(body);
    m_description->setObjectName(QStringLiteral("warpDescription"));
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::RichText);
    // The focus stops above stand for the links; the label takes none.
    m_description->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_description->setFocusPolicy(Qt::NoFocus);
    connect(m_description, &QLabel::linkActivated, this, &WarpLicenseDialog::open);
    column->addWidget(m_description);
    // The content is laid out between 280 and 560 wide; the card grows with it.
    auto* scroll = addScrollingBody(body, QStringLiteral("warpScroll"), kContentMaxWidth);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumWidth(kContentMinWidth);
    setMaximumWidth(kContentMaxWidth + 2 * kPadding);

    m_decline = addAction(QStringLiteral("warpDecline"));
    m_agree = addAction(QStringLiteral("warpAgree"));
    connect(m_decline, &QPushButton::clicked, this, [this] {
        m_answer.answer(false);
        closeCard();
    });
    connect(m_agree, &QPushButton::clicked, this, [this] {
        m_answer.answer(true);
        closeCard();
    });
    followTexts();
}

QUrl WarpLicenseDialog::pageOf(const QString& link) {
    if (link == dialog_texts::kWarpTermsLink) return QUrl(dialog_texts::kWarpTermsUrl);
    if (link == dialog_texts::kWarpPrivacyLink) return QUrl(dialog_texts::kWarpPrivacyUrl);
    return {};
}

bool WarpLicenseDialog::linkFocused(const QString& link) const {
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i]->link() == link) return m_focused[i];
    return false;
}

void WarpLicenseDialog::open(const QString& link) {
    const QUrl page = pageOf(link);
    if (!page.isEmpty()) openLink(page);
}

void WarpLicenseDialog::redrawDescription() {
    const auto t = texts();
    if (t) retranslate(*t);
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
