#pragma once

#include "core/utils/wakeup.hpp"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace quillon {

// The one answer of an open dialog. The dialog service waits for it; the
// dialog's card gives it from its buttons. A card that goes away without
// answering answers none, so a flow waiting for a dialog never hangs (a
// signal of the card itself would never fire once it is deleted).
template <class T>
class DialogAnswer : public std::enable_shared_from_this<DialogAnswer<T>> {
public:
    static std::shared_ptr<DialogAnswer> make() { return std::shared_ptr<DialogAnswer>(new DialogAnswer()); }

    // The first answer counts; later ones are ignored.
    void answer(std::optional<T> value) {
        if (m_event->fired()) return;
        m_value = std::move(value);
        m_event->fire();
    }
    void dismiss() { answer(std::nullopt); }
    bool answered() const { return m_event->fired(); }

    // Resumes on a later turn of the loop, after the card closed.
    QCoro::Task<std::optional<T>> result() {
        auto self = this->shared_from_this();
        co_await *self->m_event;
        co_return self->m_value;
    }

private:
    DialogAnswer() = default;
    std::shared_ptr<Wakeup> m_event = Wakeup::make();
    std::optional<T> m_value;
};

// The card's end of an answer: answers none when the card goes unanswered.
template <class T>
class DialogAnswerSlot {
public:
    explicit DialogAnswerSlot(std::shared_ptr<DialogAnswer<T>> answer) : m_answer(std::move(answer)) {}
    ~DialogAnswerSlot() {
        if (m_answer) m_answer->dismiss();
    }
    DialogAnswerSlot(const DialogAnswerSlot&) = delete;
    DialogAnswerSlot& operator=(const DialogAnswerSlot&) = delete;

    void answer(std::optional<T> value) {
        if (m_answer) m_answer->answer(std::move(value));
    }
    bool answered() const { return !m_answer || m_answer->answered(); }

private:
    std::shared_ptr<DialogAnswer<T>> m_answer;
};

}  // namespace quillon
