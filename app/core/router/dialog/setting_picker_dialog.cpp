/*
 * Builds a scrolling list of radio rows from the request and answers with the index of a newly
 * chosen one. The button group ties rows to indexes: each row's id is its position in the labels.
 * Reset and Cancel close the card without an answer, and only they are retranslated, since title
 * and labels arrive ready in the request.
 */
#include "core/router/dialog/setting_picker_dialog.hpp"

#include "core/widget/radio_row.hpp"

#include "core/utils/detached_task.hpp"
#include "gen/translations.hpp"

#include <QButtonGroup>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillon {

SettingPickerDialog::SettingPickerDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<int>> answer,
                                         SettingPickerRequest request)
    : AnsweringCard(builder, std::move(context), std::move(answer)), m_reset(std::move(request.reset)) {
    setObjectName(QStringLiteral("settingPickerDialog"));
    titleLabel()->setText(request.title);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rows = new QButtonGroup(this);
    m_rows->setExclusive(true);
    for (int i = 0; i < request.labels.size(); ++i) {
        auto* row = new RadioRow(QStringLiteral("pickerRow%1").arg(i), list);
        row->setText(request.labels[i]);
        // The id is what finish later answers, so it must stay equal to the label's index.
        m_rows->addButton(row, i);
        column->addWidget(row);
    }
    // Checked once in the group, or Qt leaves the rows before it Tab stops.
    selectRadioRow(*m_rows, request.selected.value_or(-1));
    auto* scroll = addScrollingBody(list, QStringLiteral("pickerScroll"));
    // As tall as its rows, scrolling when the window is smaller.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 240));
    // Only a change of selection answers: the current row keeps it open.
    connect(m_rows, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change from row 1 to row 3 signals both: 1 unchecked is skipped, 3 checked answers 3.
        // Connected after the initial selection, so that one does not answer.
        if (!checked || closing()) return;
        finish(id);
    });
    m_resetButton = addAction(QStringLiteral("pickerReset"));
    m_cancel = addAction(QStringLiteral("pickerCancel"));
    setDefaultButton(nullptr);
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        // Detached, so the card closes without waiting for the reset to end.
        if (m_reset) detach(m_reset());
        closeCard();
    });
    connect(m_cancel, &QPushButton::clicked, this, &DialogCard::closeCard);
    followTexts();
}

void SettingPickerDialog::retranslate(const Translations& t) {
    m_resetButton->setText(t.common().reset());
    m_cancel->setText(t.common().cancel());
}

}  // namespace quillon
