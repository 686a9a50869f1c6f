/*
 * Shows the steps for approving the system extension and closes once the host confirms it. A press
 * on the button starts a check through onDonePressed, and its result comes back to answered, which
 * closes the card or picks a warning. Two fields, m_checking and m_note, hold the whole state;
 * after changing them the code calls restyle, which brings the note, the button and the spinner in
 * line, while paintEvent picks the note box's colour from the same m_note.
 */
#include "features/home/widget/system_extension_approval_dialog.hpp"

#include "core/widget/label.hpp"
#include "core/widget/progress_spinner.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "core/widget/widget_task.hpp"
#include "features/home/widget/home_texts.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillon {

namespace tc = theme_colors;

namespace {

// A filled circle, 22 across, with the step's number.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), m_number(number) {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colours are read at each paint, so the circle keeps none that a theme change could
        // leave stale.
        p.setBrush(tc::scheme().primary);
        p.drawEllipse(QRectF(rect()));
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        p.setFont(f);
        p.setPen(tc::scheme().onPrimary);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

}  // namespace

SystemExtensionApprovalDialog::SystemExtensionApprovalDialog(const HolderWatch& builder, Check check,
                                                             AnimationClock clock, QWidget* parent)
    : DialogCard(builder, DialogContext{}, parent),
      m_check(std::move(check)),
      m_icon(new QLabel(this)),
      m_noteBox(new QWidget(this)),
      m_noteIcon(new QLabel(m_noteBox)),
      m_noteText(new Label(m_noteBox)),
      m_done(addAction(QStringLiteral("approvalDoneButton"), DialogButton::Kind::filled)),
      m_spinner(new ProgressSpinner(16, 2, &ColorScheme::onPrimary, std::move(clock), m_done)) {
    setObjectName(QStringLiteral("systemExtensionApprovalDialog"));
    m_noteText->setObjectName(QStringLiteral("approvalNote"));
    setMaximumWidth(kMaxWidth);
    // The card lays out a title of its own below the shield icon, so the base's title is switched
    // off.
    setTitleShown(false);

    auto* title = new Label(home_texts::approvalTitle, this);
    title->setObjectName(QStringLiteral("approvalTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    title->setWordWrap(true);
    auto* text = new Label(home_texts::approvalText, this);
    text->setObjectName(QStringLiteral("approvalText"));
    text->setWordWrap(true);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    contentLayout()->addLayout(column);
    column->addWidget(m_icon, 0, Qt::AlignLeft);
    column->addWidget(title);
    column->addWidget(text);
    int number = 0;
    for (const QString& step :
         {home_texts::approvalStep1, home_texts::approvalStep2, home_texts::approvalStep3}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // Counted up before use, so the circles and the object names run from 1 to 3.
        auto* circle = new StepNumber(++number, this);
        circle->setObjectName(QStringLiteral("approvalStepNumber%1").arg(number));
        row->addWidget(circle, 0, Qt::AlignTop);
        auto* label = new Label(step, this);
        label->setObjectName(QStringLiteral("approvalStep%1").arg(number));
        label->setWordWrap(true);
        row->addWidget(label, 1, Qt::AlignTop);
        column->addLayout(row);
    }
    auto* note = new QHBoxLayout(m_noteBox);
    note->setContentsMargins(12, 10, 12, 10);
    note->setSpacing(10);
    note->addWidget(m_noteIcon, 0, Qt::AlignTop);
    note->addWidget(m_noteText, 1);
    m_noteText->setWordWrap(true);
    // The box itself paints nothing: paintEvent draws its rounded background.
    m_noteBox->setAutoFillBackground(false);
    column->addWidget(m_noteBox);

    m_done->setText(home_texts::approvalDone);
    // Keeps the button's size when restyle empties its caption for the spinner.
    m_done->setMinimumSize(112, 40);
    m_spinner->hide();

    connect(m_done, &QPushButton::clicked, this, &SystemExtensionApprovalDialog::onDonePressed);
    restyle();
}

// Starts one check at a time. The note goes back to the neutral text first, so a warning from an
// earlier try does not stand beside the running spinner.
void SystemExtensionApprovalDialog::onDonePressed() {
    if (m_checking) return;
    m_checking = true;
    m_note = Note::info;
    restyle();
    // Gone while the host is asked: the answer is dropped.
    const auto then = [this](std::optional<bool> enabled) { answered(enabled); };
    if (m_check) {
        runFor(this, m_check(), then);
        return;
    }
    // Reached when no check was handed in. The inner function refers to the local one above, so it
    // has to run before this method returns.
    holders().act<PelmarkCoreService>(
        [&](PelmarkCoreService& core) { runFor(this, core.checkSystemExtensionEnabled(), then); });
}

// Takes three outcomes: true closes the card, false gives the "not yet" note, and no value means
// the call failed. The comparison with true matters, because a plain test of the optional would
// also pass for an answer of false.
void SystemExtensionApprovalDialog::answered(std::optional<bool> enabled) {
    if (enabled == true) {
        // Checking stays set until the card is gone.
        closeCard();
        return;
    }
    // A failed call is no approval: say so instead of closing.
    m_note = enabled.has_value() ? Note::notYet : Note::checkFailed;
    // Cleared before restyle, which then enables the button and gives back its caption for another
    // try.
    m_checking = false;
    restyle();
}

// Derives the card's changing look from m_note, m_checking and the scheme, so it can be called at
// any time and as often as needed. The constructor, both steps of the check and a palette change
// use it.
void SystemExtensionApprovalDialog::restyle() {
    const QPalette p = palette();
    const qreal ratio = devicePixelRatioF();
    m_icon->setPixmap(tintedIcon(QStringLiteral("shield"), tc::scheme().primary, 40, ratio));
    const bool warn = m_note != Note::info;
    const QColor ink = warn ? tc::scheme().onErrorContainer : tc::scheme().onSurfaceVariant;
    m_noteIcon->setPixmap(
        tintedIcon(warn ? QStringLiteral("error") : QStringLiteral("info"), ink, 18, ratio));
    m_noteText->setText(m_note == Note::info     ? home_texts::approvalInfo
                        : m_note == Note::notYet ? home_texts::approvalNotYet
                                                 : home_texts::approvalCheckFailed);
    // Set on the note's label alone, so the card's own palette stays as it is and no new palette
    // event comes back here.
    QPalette inkPalette = p;
    inkPalette.setColor(QPalette::WindowText, ink);
    m_noteText->setPalette(inkPalette);
    QFont f = font();
    if (warn) f.setWeight(QFont::Medium);
    m_noteText->setFont(f);

    m_done->setEnabled(!m_checking);
    m_done->setText(m_checking ? QString() : home_texts::approvalDone);
    m_spinner->setVisible(m_checking);
    // The spinner is the button's child and in no layout, so it is centred by hand: 16 across in a
    // button of 112 by 40 lands at 48, 12. Doing it on each call picks up the button's current
    // size when a check begins.
    m_spinner->move((m_done->width() - m_spinner->width()) / 2, (m_done->height() - m_spinner->height()) / 2);
    update();
}

void SystemExtensionApprovalDialog::changeEvent(QEvent* event) {
    DialogCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void SystemExtensionApprovalDialog::paintEvent(QPaintEvent* event) {
    DialogCard::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The note box behind its icon and text.
    const bool warn = m_note != Note::info;
    // Drawn after the base has painted the card, so it lies on the card's surface; the icon and
    // text are child widgets and come on top. The warning colours pair with the ink that restyle
    // chose.
    p.setBrush(warn ? tc::scheme().errorContainer : tc::scheme().surfaceContainer);
    p.drawRoundedRect(QRectF(m_noteBox->geometry()), 8, 8);
}

}  // namespace quillon
