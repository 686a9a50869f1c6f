/*
 * Adds a no and a yes button in that order and wires each to finish the card with its own answer,
 * leaving their texts to the caller.
 */
#include "core/router/dialog/question_card.hpp"

namespace quillon {

std::pair<DialogButton*, DialogButton*> QuestionCard::addNoYes(const QString& noName, const QString& yesName) {
    auto* no = addAction(noName);
    auto* yes = addAction(yesName);
    connect(no, &QPushButton::clicked, this, [this] { finish(false); });
    connect(yes, &QPushButton::clicked, this, [this] { finish(true); });
    return {no, yes};
}

}  // namespace quillon
