#pragma once

#include "core/logger/logger.hpp"

#include <QCoroTask>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quillon {

// Fans every record out to the console and to the named printers ("app" for
// app.log, "analytics" for the crash reporter), and drives what is printed
// where during start-up:
//   preInit  - console only, every level;
//   init     - console and app.log, every level;
//   postInit - console and app.log, info and above.
class LoggerController : public LogPrinter, public InfraLogger {
public:
    using Printers = std::vector<std::pair<QString, std::shared_ptr<LogPrinter>>>;

    LoggerController(std::shared_ptr<LogPrinter> console, Printers printers);

    static void preInit();
    static void init(const QString& logFile);
    static QCoro::Task<> postInit();

    // The controller made by init, or null before it.
    static std::shared_ptr<LoggerController> instance();

    void onLog(const LogRecord& record) override;

    // Puts the printer under "analytics" unless one is there already.
    void addPrinter(std::shared_ptr<LogPrinter> printer);
    // Removes the named printer, closing it first when it writes a file.
    void removePrinter(const QString& name);

    Printers printers() const;

private:
    std::shared_ptr<LogPrinter> m_console;
    mutable std::mutex m_mutex;
    Printers m_printers;
};

}  // namespace quillon
