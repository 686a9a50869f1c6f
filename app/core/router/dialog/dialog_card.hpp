#pragma once

#include "core/router/dialog/dialog_button.hpp"
#include "core/router/dialog/dialog_context.hpp"
#include "core/widget/dialog_answer.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/label.hpp"

#include <QFrame>
#include <QScrollArea>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QUrl;

namespace quillon {

class Translations;

// The card of one open dialog: a title, the content and a row of actions.
// It closes itself (only itself) with its answer; a click outside or Escape
// dismisses it, Enter presses its default action.
class DialogCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 280;
    static constexpr int kMaxWidth = 560;
    static constexpr int kPadding = 24;
    static constexpr int kRadius = 28;

    DialogCard(const HolderWatch& builder, DialogContext context, QWidget* parent = nullptr);

    // Closed without an answer (outside click, Escape).
    virtual void dismiss() { closeCard(); }
    // Presses the default action, when there is one.
    void activateDefault();
    QAbstractButton* defaultButton() const { return m_default; }

    // Takes the card off the screen; it is deleted on a later turn.
    void closeCard();
    bool closing() const { return m_closing; }

Q_SIGNALS:
    void closeRequested();

protected:
    // Subclasses build their content, then call followTexts() last.
    void setTitleShown(bool shown);
    Label* titleLabel() const { return m_title; }
    QVBoxLayout* contentLayout() const { return m_content; }
    // Puts `body` into the content in a scroll area that is `width` wide
    // where the window has the room, narrower (its text wrapping) where not;
    // without a width, as wide as the body.
    QScrollArea* addScrollingBody(QWidget* body, const QString& objectName,
                                  std::optional<int> width = std::nullopt);
    DialogButton* addAction(const QString& objectName, DialogButton::Kind kind = DialogButton::Kind::text);
    void setDefaultButton(QAbstractButton* button) { m_default = button; }

    // Draws the texts now and again whenever the language changes.
    void followTexts();
    // Draws them again now, for a change of the card's own.
    void retranslateNow() {
        if (m_retranslate) m_retranslate();
    }
    virtual void retranslate(const Translations& t) = 0;

    const DialogContext& context() const { return m_context; }
    // The card's way to its holders.
    const HolderWatch& holders() const { return m_watch; }
    // Opens a web page in the browser, not waiting; failures are logged.
    void openLink(const QUrl& url);

    void paintEvent(QPaintEvent* event) override;

private:
    DialogContext m_context;
    Label* m_title;
    QVBoxLayout* m_content;
    QHBoxLayout* m_actions;
    QPointer<QAbstractButton> m_default;
    bool m_closing = false;
    std::function<void()> m_retranslate;
    HolderWatch m_watch;
};

// A card that gives its dialog's one answer: `finish` answers and closes;
// a card closed any other way answers none.
template <class T>
class AnsweringCard : public DialogCard {
protected:
    AnsweringCard(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<T>> answer)
        : DialogCard(builder, std::move(context)), m_answer(std::move(answer)) {}

    void finish(std::optional<T> value) {
        m_answer.answer(std::move(value));
        closeCard();
    }

private:
    DialogAnswerSlot<T> m_answer;
};

}  // namespace quillon
