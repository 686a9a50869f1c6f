/*
 * Formats a record as text and passes it to an output function, which for the shared printer
 * writes to standard output.
 */
#include "core/logger/console_printer.hpp"

#include <cstdio>
#include <mutex>

namespace quillon {

std::shared_ptr<ConsolePrinter> ConsolePrinter::shared() {
    static const auto printer = std::make_shared<ConsolePrinter>([](const QByteArray& text) {
        static std::mutex mutex;  // whole lines, also from worker threads
        std::lock_guard lock(mutex);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
    });
    return printer;
}

QString ConsolePrinter::paddedLevel(const LoggerLevel& level) {
    // "[INFO]" gets four blanks and "[WARNING]" one; a longer name is not cut.
    return (QLatin1Char('[') + level.name.toUpper() + QLatin1Char(']')).leftJustified(10, QLatin1Char(' '));
}

void ConsolePrinter::onLog(const LogRecord& record) {
    const QString line = logTimeOfDay(record.time) + QLatin1Char(' ') + paddedLevel(record.level) +
                         QStringLiteral(" [") + record.loggerName + QStringLiteral("] ") + record.message +
                         QLatin1Char('\n');
    // Line and trace are two calls, each locked on its own in shared(); the logger's root lock
    // keeps the pair together.
    m_output(line.toUtf8());
    if (!record.stackTrace.isEmpty()) m_output(asLines(record.stackTrace).toUtf8());
}

}  // namespace quillon
