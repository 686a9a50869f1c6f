/*
 * Builds an alert from a title and content that are fixed at construction; only the OK button's
 * text follows the language. OK answers true through finish().
 */
#include "core/router/dialog/custom_alert_dialog.hpp"

#include "gen/translations.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillon {

CustomAlertDialog::CustomAlertDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer,
                                     std::optional<QString> title, QString content)
    : AnsweringCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("customAlertDialog"));
    // Only a missing title hides the label; an empty string leaves it visible.
    setTitleShown(title.has_value());
    if (title) titleLabel()->setText(*title);
    auto* body = new QLabel(content);
    body->setObjectName(QStringLiteral("alertBody"));
    body->setWordWrap(true);
    // Keeps markup characters in the content visible as typed instead of letting the label detect
    // rich text.
    body->setTextFormat(Qt::PlainText);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Failure texts are mostly technical: left to right in every language,
    // unless the text itself is in a right-to-left script.
    const Qt::LayoutDirection direction = body->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    body->setLayoutDirection(direction);
    // Qt mirrors AlignLeft by layout direction, so right-to-left text still starts at its own
    // leading edge.
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = addScrollingBody(body, QStringLiteral("alertScroll"), kBodyWidth);
    // The scroll area gets the same direction, which puts its vertical scroll bar on the matching
    // side, whatever the direction of the card around it.
    scroll->setLayoutDirection(direction);
    m_ok = addAction(QStringLiteral("alertOk"));
    connect(m_ok, &QPushButton::clicked, this, [this] {
        finish(true);
    });
    followTexts();
}

void CustomAlertDialog::retranslate(const Translations& t) { m_ok->setText(t.common().ok()); }

}  // namespace quillon
