#include "features/window/notifier/window_notifier.hpp"

#include "core/preferences/general_preferences.hpp"

namespace quillon {

namespace {

QString enabled(bool on) { return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

QString sizeText(QSizeF s) { return QStringLiteral("Size(%1, %2)").arg(s.width()).arg(s.height()); }

QString pointText(QPointF p) { return QStringLiteral("Offset(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

WindowNotifier::WindowNotifier(Container& c, std::shared_ptr<WindowControl> window)
    : AsyncNotifier(c), m_window(std::move(window)) {}

QString WindowNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("restoring");
    if (state().hasError()) return state().error().toString();
    return QStringLiteral("restored");
}

Fallible<bool> WindowNotifier::build() {
    co_await initWindowState();
    co_return true;
}

QCoro::Task<> WindowNotifier::initWindowState() {
    auto& c = container();
    const bool maximized = Preferences::windowMaximized().get(c).state();
    logger().debug(QStringLiteral("window state. maximized: %1")
                       .arg(maximized ? QStringLiteral("true") : QStringLiteral("false")));
    const QSizeF size = Preferences::windowSize().get(c).state();
    logger().debug(QStringLiteral("window state. size: ") + sizeText(size));
    const std::optional<QPointF> position = Preferences::windowPosition().get(c).state();
    const bool usable = position && checkWindowVisivility(*position, size);
    logger().debug(QStringLiteral("window state. position: ") +
                   (usable ? pointText(*position) : QStringLiteral("centered")));
    const bool silent = Preferences::silentStart().get(c).state();
    logger().debug(QStringLiteral("window state. silent start: ") + enabled(silent));

    m_window->prepare(size, !usable, minimumSize);
    if (usable) {
        m_window->setPosition(*position);
        logger().debug(QStringLiteral("restoring window to position: ") + pointText(*position));
    } else {
        logger().debug(QStringLiteral("no previous position found, centering window"));
    }
    if (maximized) {
        m_window->maximize();
        logger().debug(QStringLiteral("restoring window to maximized state"));
    }
    if (silent) {
        logger().debug(QStringLiteral("silent start, remain hidden accessible via tray"));
        co_return;
    }
    co_await show(false);
    logger().debug(QStringLiteral("showing app window on start"));
}

bool WindowNotifier::checkWindowVisivility(QPointF position, QSizeF size) const {
    const double left = position.x(), top = position.y();
    const double right = left + size.width(), bottom = top + size.height();
    for (const auto& display : m_window->displays()) {
        if (!display.visiblePosition || !display.visibleSize) continue;
        const QPointF v = *display.visiblePosition;
        const QSizeF s = *display.visibleSize;
        // Written so that a comparison with a value that is not a number fails.
        if (left >= v.x() - visibilityMargin && top >= v.y() - visibilityMargin &&
            right <= v.x() + s.width() + visibilityMargin &&
            bottom <= v.y() + s.height() + visibilityMargin)
            return true;
    }
    return false;
}

QCoro::Task<> WindowNotifier::show(bool focus) {
    m_window->show(focus);
    m_window->setSkipTaskbar(false);
    co_return;
}

QCoro::Task<> WindowNotifier::hide() {
    m_window->hide();
    m_window->setSkipTaskbar(true);
    co_return;
}

QCoro::Task<> WindowNotifier::showOrHide() {
    if (m_window->isVisible())
        co_await hide();
    else
        co_await show(true);
}

}  // namespace quillon
