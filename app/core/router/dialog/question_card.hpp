#pragma once

#include "core/router/dialog/dialog_card.hpp"

#include <utility>

namespace quillon {

// A card that asks yes or no: its actions end with a no, answering false,
// and a yes, answering true, which Enter presses unless yes loses
// something (the card then sets no as its default).
class QuestionCard : public AnsweringCard<bool> {
protected:
    using AnsweringCard::AnsweringCard;

    // Adds the two actions, no then yes; after the content, so Tab reaches
    // them last. Gives (no, yes).
    std::pair<DialogButton*, DialogButton*> addNoYes(const QString& noName, const QString& yesName);
};

}  // namespace quillon
