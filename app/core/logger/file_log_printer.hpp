#pragma once

#include "core/logger/logger.hpp"

#include <memory>
#include <mutex>

namespace spdlog::details {
class file_helper;
}

namespace quillon {

// Writes every record to a log file: "<time> - [I] <logger>: <message>", then
// the error and the stack trace on lines of their own. The file is emptied
// once, when the printer first writes (or is disposed), and then only
// appended to: when someone else empties it meanwhile, the next record lands
// at its start instead of after a gap of zero bytes.
class FileLogPrinter : public LogPrinter {
public:
    explicit FileLogPrinter(QString file);
    ~FileLogPrinter() override;

    const QString& file() const { return m_file; }

    void onLog(const LogRecord& record) override;
    // Closes the file; a printer that never wrote opens (and so empties) it first.
    void dispose();

private:
    bool openOnce();
    void reportFailure(const char* what, const std::exception& e);

    enum class Phase { unopened, open, closed };

    QString m_file;
    std::mutex m_mutex;
    std::unique_ptr<spdlog::details::file_helper> m_sink;
    Phase m_phase = Phase::unopened;
};

}  // namespace quillon
