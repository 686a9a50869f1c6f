/*
 * Builds the notice with its "don't show again" box, a row leading to the settings and a
 * cancel/connect pair. The box mirrors a stored preference: it is filled from it at the start, a
 * click writes to it, and the box is read again after the write. The checkbox works apart from the
 * answer, so a change to it stays even if the user then cancels.
 */
#include "core/router/dialog/experimental_feature_notice_dialog.hpp"

#include "core/widget/check_box.hpp"

#include "core/router/dialog/dialog_texts.hpp"
#include "core/widget/widget_task.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/widget/label.hpp"
#include "gen/translations.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace quillon {

ExperimentalFeatureNoticeDialog::ExperimentalFeatureNoticeDialog(const HolderWatch& builder, DialogContext context,
                                                                 std::shared_ptr<DialogAnswer<bool>> answer)
    : QuestionCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("experimentalFeatureNoticeDialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_message = new Label(body);
    m_message->setObjectName(QStringLiteral("experimentalMessage"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addSpacing(8);
    m_disable = new CheckBox(QStringLiteral("experimentalDisable"), body);
    column->addWidget(m_disable);
    m_settings = new QPushButton(body);
    m_settings->setObjectName(QStringLiteral("experimentalSettings"));
    m_settings->setFlat(true);
    m_settings->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_settings, 0, Qt::AlignLeading);
    addScrollingBody(body, QStringLiteral("experimentalScroll"), kBodyWidth);

    // Fills the box from the preference before the user sees it.
    showStored();
    // clicked, not toggled: only the user's change is written.
    connect(m_disable, &QCheckBox::clicked, this, [this](bool on) {
        holders().act(DialogNotifier::disableExperimentalFeatureNotice(), [&](auto& setting) {
            // A refused write leaves the box as the setting is.
            runFor(this, setting.update(on), [this] { showStored(); });
        });
    });
    // The callback is copied first, since finish() closes this card. The card is answered before
    // the route changes, and the closing() check keeps another click from navigating twice.
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (closing()) return;
        const auto go = this->context().goNamed;
        finish(false);
        if (go) go(dialog_texts::kSettingsRouteName);
    });
    // Both buttons must exist before followTexts(), because retranslate() uses every widget
    // pointer of this card without a check.
    std::tie(m_cancel, m_connect) = addNoYes(QStringLiteral("experimentalCancel"), QStringLiteral("experimentalConnect"));
    followTexts();
}

QString ExperimentalFeatureNoticeDialog::cancelLabel() {
    // Looked up in Qt's own translation catalogue; with no translation loaded it gives "CANCEL".
    return QCoreApplication::translate("QPlatformTheme", "Cancel").toUpper();
}

// setChecked() does not emit clicked, so setting the box here never writes the preference back.
void ExperimentalFeatureNoticeDialog::showStored() {
    holders().act(DialogNotifier::disableExperimentalFeatureNotice(),
                  [this](const auto& setting) { m_disable->setChecked(setting.state()); });
}

void ExperimentalFeatureNoticeDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.dialogs().experimentalNotice().title());
    m_message->setText(t.dialogs().experimentalNotice().msg());
    m_disable->setText(t.dialogs().experimentalNotice().disable());
    // The chevron after the title points in the reading direction, so it is mirrored for
    // right-to-left layouts.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_settings->setText(QStringLiteral("⚙  ") + t.pages().settings().title() +
                        (rtl ? QStringLiteral("  ‹") : QStringLiteral("  ›")));
    m_cancel->setText(cancelLabel());
    m_connect->setText(t.connection().connect());
}

}  // namespace quillon
