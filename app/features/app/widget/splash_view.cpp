#include "features/app/widget/splash_view.hpp"

#include "features/app/widget/splash_texts.hpp"

#include <QBoxLayout>
#include <QLabel>

namespace quillon {

SplashView::SplashView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("splashFailure"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    // Across the window's width, in the middle of its height: a wrapped label
    // placed by alignment gets its own narrow hint instead.
    layout->addStretch(1);
    layout->addWidget(m_message);
    layout->addStretch(1);
}

void SplashView::showFailure(const QString& logFile) {
    const QString where =
        logFile.isEmpty() ? splash_texts::logOnConsole : splash_texts::logAt.arg(logFile);
    m_message->setText(splash_texts::failed + QLatin1Char('\n') + where);
    m_message->show();
}

}  // namespace quillon
