/*
 * Shows one radio row per closing action and answers with the action whose row becomes checked.
 * The enum value serves as the button id, which links the rows, the preselected action, the answer
 * and the translated texts.
 */
#include "core/router/dialog/actions_at_closing_dialog.hpp"

#include "core/widget/radio_row.hpp"

#include "gen/translations.hpp"

#include <QButtonGroup>
#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

namespace {
// The order of the rows on screen.
constexpr ActionsAtClosing kRows[] = {ActionsAtClosing::ask, ActionsAtClosing::hide, ActionsAtClosing::exit};
}

ActionsAtClosingDialog::ActionsAtClosingDialog(const HolderWatch& builder, DialogContext context,
                                               std::shared_ptr<DialogAnswer<ActionsAtClosing>> answer,
                                               ActionsAtClosing current)
    : AnsweringCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("actionsAtClosingDialog"));
    m_rows = new QButtonGroup(this);
    for (auto action : kRows) {
        auto* row = new RadioRow(QStringLiteral("actionAtClosing_") + toString(action), this);
        m_rows->addButton(row, static_cast<int>(action));
        contentLayout()->addWidget(row);
    }
    // Selected before the signal is connected; otherwise showing the current choice would already
    // answer the dialog.
    selectRadioRow(*m_rows, static_cast<int>(current));
    connect(m_rows, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change of row toggles two buttons, the old one off and the new one on; only the second
        // is an answer.
        if (!checked || closing()) return;
        finish(static_cast<ActionsAtClosing>(id));
    });
    // No row may be pressed by Enter, so activateDefault() does nothing here.
    setDefaultButton(nullptr);
    followTexts();
}

void ActionsAtClosingDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.pages().settings().general().actionAtClosing());
    for (auto action : kRows) m_rows->button(static_cast<int>(action))->setText(present(action, t));
}

}  // namespace quillon
