#include "features/home/widget/system_extension_approval_dialog.hpp"

#include "core/widget/widget_task.hpp"
#include "features/common/widget/frame_ticker.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/common/widget/tinted_icon.hpp"
#include "features/home/widget/home_texts.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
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

// The small spinner of the "Готово" button, 16 by 16, stroke 2.
class Spinner : public QWidget {
public:
    Spinner(AnimationClock clock, QWidget* parent)
        : QWidget(parent),
          m_clock(std::move(clock)),
          m_ticker(new FrameTicker(this, [this] { update(); })) {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_ticker->setWanted(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double turn = static_cast<double>(m_clock().count() % 1000) / 1000.0;
        p.setPen(QPen(tc::scheme().onPrimary, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), static_cast<int>(-turn * 360 * 16),
                  270 * 16);
    }

private:
    AnimationClock m_clock;
    FrameTicker* m_ticker;
};

}  // namespace

SystemExtensionApprovalDialog::SystemExtensionApprovalDialog(Container& container, Check check,
                                                             AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_check(check ? std::move(check)
                    : Check([&container] {
                          return container.get<PelmarkCoreService>().checkSystemExtensionEnabled();
                      })),
      m_icon(new QLabel(this)),
      m_noteBox(new QWidget(this)),
      m_noteIcon(new QLabel(m_noteBox)),
      m_noteText(new QLabel(m_noteBox)),
      m_done(new QPushButton(home_texts::approvalDone, this)),
      m_spinner(new Spinner(std::move(clock), m_done)) {
    setObjectName(QStringLiteral("systemExtensionApprovalDialog"));
    m_done->setObjectName(QStringLiteral("approvalDoneButton"));
    m_noteText->setObjectName(QStringLiteral("approvalNote"));
    setMaximumWidth(kMaxWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* title = new QLabel(home_texts::approvalTitle, this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    title->setWordWrap(true);
    auto* text = new QLabel(home_texts::approvalText, this);
    text->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    column->addWidget(m_icon, 0, Qt::AlignLeft);
    column->addWidget(title);
    column->addWidget(text);
    int number = 0;
    for (const QString& step :
         {home_texts::approvalStep1, home_texts::approvalStep2, home_texts::approvalStep3}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(++number, this), 0, Qt::AlignTop);
        auto* label = new QLabel(step, this);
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
    m_noteBox->setAutoFillBackground(false);
    column->addWidget(m_noteBox);

    m_done->setMinimumSize(112, 40);
    m_done->setCursor(Qt::PointingHandCursor);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_done);
    column->addLayout(actions);

    connect(m_done, &QPushButton::clicked, this, &SystemExtensionApprovalDialog::onDonePressed);
    restyle();
}

void SystemExtensionApprovalDialog::onDonePressed() {
    if (m_checking) return;
    m_checking = true;
    m_note = Note::info;
    restyle();
    // Gone while the host is asked: the answer is dropped.
    runFor(this, m_check(), [this](std::optional<bool> enabled) { answered(enabled); });
}

void SystemExtensionApprovalDialog::answered(std::optional<bool> enabled) {
    if (enabled == true) {
        // Checking stays set until the card is gone.
        deleteLater();
        return;
    }
    // A failed call is no approval: say so instead of closing.
    m_note = enabled.has_value() ? Note::notYet : Note::checkFailed;
    m_checking = false;
    restyle();
}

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
    QPalette inkPalette = p;
    inkPalette.setColor(QPalette::WindowText, ink);
    m_noteText->setPalette(inkPalette);
    QFont f = font();
    if (warn) f.setWeight(QFont::Medium);
    m_noteText->setFont(f);

    m_done->setEnabled(!m_checking);
    m_done->setText(m_checking ? QString() : home_texts::approvalDone);
    m_spinner->setVisible(m_checking);
    m_spinner->move((m_done->width() - 16) / 2, (m_done->height() - 16) / 2);
    // A filled button in the primary colour; the sheet is set again when the
    // palette changes, so it never keeps old colours.
    m_done->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                       " padding: 0 22px; font-weight: 600; }"
                       "QPushButton:disabled { background: %3; }")
            .arg(tc::scheme().primary.name(QColor::HexArgb), tc::scheme().onPrimary.name(QColor::HexArgb),
                 tc::withAlpha(tc::scheme().primary, 0.6).name(QColor::HexArgb)));
    update();
}

void SystemExtensionApprovalDialog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void SystemExtensionApprovalDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tc::scheme().surface);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    // The note box behind its icon and text.
    const bool warn = m_note != Note::info;
    p.setBrush(warn ? tc::scheme().errorContainer : tc::scheme().surfaceContainer);
    p.drawRoundedRect(QRectF(m_noteBox->geometry()), 8, 8);
}

}  // namespace quillon
