/*
 * Makes itself the logger's root printer and passes records on to the console and a list of named
 * printers. Start-up calls preInit, init and postInit in that order; postInit needs the instance
 * that init stores. The list has its own mutex, held for reading or changing it but not while
 * printing.
 */
#include "core/logger/logger_controller.hpp"

#include "core/logger/console_printer.hpp"
#include "core/logger/file_log_printer.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillon {

namespace {

const QString kAnalytics = QStringLiteral("analytics");

std::mutex g_instanceMutex;
std::shared_ptr<LoggerController> g_instance;

}  // namespace

LoggerController::LoggerController(std::shared_ptr<LogPrinter> console, Printers printers)
    : m_console(std::move(console)), m_printers(std::move(printers)) {}

void LoggerController::preInit() { Logger::setRoot(ConsolePrinter::shared(), LoggerLevel::all); }

void LoggerController::init(const QString& logFile) {
    auto controller = std::make_shared<LoggerController>(
        ConsolePrinter::shared(), Printers{{QStringLiteral("app"), std::make_shared<FileLogPrinter>(logFile)}});
    {
        std::lock_guard lock(g_instanceMutex);
        g_instance = controller;
    }
    Logger::setRoot(std::move(controller), LoggerLevel::all);
}

QCoro::Task<> LoggerController::postInit() {
    auto controller = instance();
    // Thrown inside a coroutine, so the error reaches whoever awaits the task.
    if (!controller) throw std::logic_error("LoggerController::init was not called");
    Logger::setRoot(std::move(controller), LoggerLevel::info);
    co_return;
}

std::shared_ptr<LoggerController> LoggerController::instance() {
    std::lock_guard lock(g_instanceMutex);
    return g_instance;
}

// Gives a copy, so onLog can go through it without the lock and a printer may log or change the
// list meanwhile.
LoggerController::Printers LoggerController::printers() const {
    std::lock_guard lock(m_mutex);
    return m_printers;
}

void LoggerController::onLog(const LogRecord& record) {
    m_console->onLog(record);
    for (const auto& [name, printer] : printers()) printer->onLog(record);
}

void LoggerController::addPrinter(std::shared_ptr<LogPrinter> printer) {
    // Logged before the lock is taken: the record comes back through onLog to printers(), which
    // locks the same non-recursive mutex and would deadlock.
    logger().debug(QStringLiteral("adding [%1] printer").arg(kAnalytics));
    std::lock_guard lock(m_mutex);
    // If the name is taken, the printer passed in is not added and the present one stays.
    if (std::ranges::none_of(m_printers, [](const auto& entry) { return entry.first == kAnalytics; }))
        m_printers.emplace_back(kAnalytics, std::move(printer));
}

void LoggerController::removePrinter(const QString& name) {
    logger().debug(QStringLiteral("removing [%1] printer").arg(name));
    std::shared_ptr<LogPrinter> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::ranges::find_if(m_printers, [&](const auto& entry) { return entry.first == name; });
        if (it == m_printers.end()) return;
        // Moved out so that closing the file below happens after the lock is released.
        removed = std::move(it->second);
        m_printers.erase(it);
    }
    if (auto* file = dynamic_cast<FileLogPrinter*>(removed.get())) file->dispose();
}

}  // namespace quillon
