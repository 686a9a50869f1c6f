#pragma once

#include "core/router/dialog/dialog_card.hpp"
#include "core/widget/dialog_answer.hpp"

#include <array>

class QLabel;

namespace quillon {

// An invisible stop of the keyboard focus that stands for one link: the
// link shows green while it holds the focus, and the release of a select
// key (Select, Enter, Tab) on it opens the link.
class LinkFocusTarget : public QWidget {
    Q_OBJECT

public:
    LinkFocusTarget(const QString& link, QWidget* parent);
    const QString& link() const { return m_link; }

    static bool isSelectKey(int key);

Q_SIGNALS:
    void focusedChanged(bool focused);
    void activated(const QString& link);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString m_link;
};

// The consent to the WARP service's terms: Decline answers false, Agree
// true. Records nothing itself.
class WarpLicenseDialog : public DialogCard {
    Q_OBJECT

public:
    static constexpr int kContentMinWidth = 280;
    static constexpr int kContentMaxWidth = 560;
    static constexpr QRgb kLinkColor = 0x2F6FDB;
    static constexpr QRgb kFocusedLinkColor = 0x2E9D3A;

    WarpLicenseDialog(DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer);

    // The page a link of the description opens.
    static QUrl pageOf(const QString& link);
    bool linkFocused(const QString& link) const;

protected:
    void retranslate(const Translations& t) override;

private:
    void redrawDescription();
    void open(const QString& link);

    std::array<LinkFocusTarget*, 2> m_targets{};
    std::array<bool, 2> m_focused{};
    QLabel* m_description;
    DialogButton* m_decline;
    DialogButton* m_agree;
    DialogAnswerSlot<bool> m_answer;
};

}  // namespace quillon
