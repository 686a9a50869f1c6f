#pragma once

#include <QString>

#include <functional>

namespace quillon {

// The host's log: every line goes to the system log, prefixed with the
// writing class in square brackets. Lines can also be copied to a file
// (QUILLON_HOST_LOG names it in the program) and captured by tests.
class HostLog {
public:
    explicit HostLog(QString className)
        : m_prefix(QLatin1Char('[') + className + QStringLiteral("] ")) {}

    void line(const QString& text) const { write(m_prefix + text); }

    // Thread-safe.
    static void write(const QString& line);
    // An empty path stops the copy.
    static void copyToFile(const QString& path);
    // Every line is also handed to `capture` (empty: none).
    static void setCapture(std::function<void(const QString&)> capture);

private:
    QString m_prefix;
};

}  // namespace quillon
