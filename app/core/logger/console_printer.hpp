#pragma once

#include "core/logger/logger.hpp"

#include <QByteArray>

#include <functional>
#include <memory>

namespace quillon {

// Prints every record as one line on standard output:
// "<time> [LEVEL]    [<logger>] <message>", then the stack trace if any.
// The record's error is left to the file and the crash reporter.
class ConsolePrinter : public LogPrinter {
public:
    using Output = std::function<void(const QByteArray& text)>;

    // The one printer the logger uses, writing to standard output.
    static std::shared_ptr<ConsolePrinter> shared();

    explicit ConsolePrinter(Output output) : m_output(std::move(output)) {}

    void onLog(const LogRecord& record) override;

    // "[INFO]" padded with blanks to 10 characters.
    static QString paddedLevel(const LoggerLevel& level);

private:
    Output m_output;
};

}  // namespace quillon
