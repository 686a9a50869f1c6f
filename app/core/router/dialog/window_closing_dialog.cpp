/*
 * Asks whether closing the window hides it or exits, with a row to remember the choice. The check
 * box is the single source for remembering: clicks on the row or its text go through it, and its
 * toggled signal updates m_remember. Both buttons first store the choice if that flag is set, then
 * act through callbacks of the dialog's context.
 */
#include "core/router/dialog/window_closing_dialog.hpp"

#include "core/widget/check_box.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/utils/detached_task.hpp"
#include "core/widget/label.hpp"
#include "gen/translations.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace quillon {

WindowClosingDialog::WindowClosingDialog(const HolderWatch& builder, DialogContext context, std::shared_ptr<DialogAnswer<bool>> answer)
    : AnsweringCard(builder, std::move(context), std::move(answer)) {
    setObjectName(QStringLiteral("windowClosingDialog"));
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("rememberRow"));
    m_row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(kRememberGap);
    auto* box = new CheckBox(QStringLiteral("rememberBox"), m_row);
    box->setRow(m_row);
    m_box = box;
    m_label = new Label(m_row);
    m_label->setObjectName(QStringLiteral("rememberLabel"));
    QFont f = m_label->font();
    f.setPixelSize(kRememberFontSize);
    m_label->setFont(f);
    line->addWidget(m_box);
    line->addWidget(m_label, 1);
    // Row and label both need the filter, as a click on the text is delivered to the label first.
    m_row->installEventFilter(this);
    m_label->installEventFilter(this);
    contentLayout()->addWidget(m_row);
    connect(m_box, &QCheckBox::toggled, this, [this](bool on) { m_remember = on; });

    m_close = addAction(QStringLiteral("windowClosingClose"));
    m_hide = addAction(QStringLiteral("windowClosingHide"), DialogButton::Kind::filled);
    connect(m_close, &QPushButton::clicked, this, &WindowClosingDialog::onClose);
    connect(m_hide, &QPushButton::clicked, this, &WindowClosingDialog::onHide);
    followTexts();
}

// Sets the box rather than m_remember, so the mark on screen and the flag cannot differ.
void WindowClosingDialog::setRemember(bool remember) { m_box->setChecked(remember); }

bool WindowClosingDialog::eventFilter(QObject* watched, QEvent* event) {
    // A click anywhere on the row toggles, like a click on the box.
    if ((watched == m_row || watched == m_label) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setRemember(!m_remember);
        // Consumed here, because a release passed on from the label to its parent row would toggle
        // a second time and undo the first.
        return true;
    }
    return DialogCard::eventFilter(watched, event);
}

// Stores nothing when the box is unchecked, so an earlier stored choice stays as it was.
void WindowClosingDialog::storeIfRemembered(ActionsAtClosing choice) {
    if (!m_remember) return;
    // Not waited for: the settings store finishes its writes before it goes,
    // so an exit right after keeps the choice.
    holders().act(Preferences::actionAtClosing(), [&](auto& setting) { detach(setting.update(choice)); });
}

// Gives no answer through finish; ending the application is left to the callback, when there is
// one.
void WindowClosingDialog::onClose() {
    storeIfRemembered(ActionsAtClosing::exit);
    // The application ends with the dialog open.
    if (context().exitApplication) context().exitApplication();
}

void WindowClosingDialog::onHide() {
    // A second click while the card is closing must not store or hide again.
    if (closing()) return;
    storeIfRemembered(ActionsAtClosing::hide);
    // Copied before finish, so the call below does not depend on the dialog's context once the
    // card has been answered.
    const auto hide = context().hideWindow;
    finish(false);
    if (hide) detach(hide());
}

void WindowClosingDialog::retranslate(const Translations& t) {
    titleLabel()->setText(t.dialogs().windowClosing().alertMessage());
    m_label->setText(t.dialogs().windowClosing().remember());
    m_close->setText(t.common().close());
    m_hide->setText(t.common().hide());
}

}  // namespace quillon
