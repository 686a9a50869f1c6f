#include "core/logger/file_log_printer.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <spdlog/common.h>
#include <spdlog/details/file_helper.h>

#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace quillon {

FileLogPrinter::FileLogPrinter(QString file)
    : m_file(std::move(file)), m_sink(std::make_unique<spdlog::details::file_helper>()) {}

FileLogPrinter::~FileLogPrinter() {
    std::lock_guard lock(m_mutex);
    m_sink->close();
}

bool FileLogPrinter::openOnce() {
    if (m_phase == Phase::unopened) {
        m_phase = Phase::closed;  // one attempt per run, failed or not
        try {
            // The file exists with its private mode before the sink opens it
            // (the sink would create it after the umask). It truncates, then
            // appends.
            const QString why = platform::OwnerOnlyFiles::createFile(m_file);
            if (!why.isEmpty()) throw std::runtime_error(why.toStdString());
            m_sink->open(QFile::encodeName(m_file).toStdString(), true);
            m_phase = Phase::open;
        } catch (const std::exception& e) {
            reportFailure("open", e);
        }
    }
    return m_phase == Phase::open;
}

void FileLogPrinter::reportFailure(const char* what, const std::exception& e) {
    // Not through the logger: that would come back here. The console goes on.
    std::fprintf(stderr, "could not %s %s: %s\n", what, QFile::encodeName(m_file).constData(),
                 e.what());
    std::fflush(stderr);
}

void FileLogPrinter::onLog(const LogRecord& record) {
    QString text = logTimeOfDay(record.time) + QStringLiteral(" - [") + record.level.name.left(1) +
                   QStringLiteral("] ") + record.loggerName + QStringLiteral(": ") +
                   record.message + QLatin1Char('\n');
    if (record.error) text += asLines(record.error->toString());
    if (!record.stackTrace.isEmpty()) text += asLines(record.stackTrace);
    const QByteArray bytes = text.toUtf8();

    std::lock_guard lock(m_mutex);
    if (!openOnce()) return;
    try {
        spdlog::memory_buf_t buf;
        buf.append(bytes.constData(), bytes.constData() + bytes.size());
        m_sink->write(buf);
        // Readers (and a crash) see each record as soon as it is logged.
        m_sink->flush();
    } catch (const std::exception& e) {
        reportFailure("write", e);
        m_sink->close();
        m_phase = Phase::closed;
    }
}

void FileLogPrinter::dispose() {
    std::lock_guard lock(m_mutex);
    openOnce();
    m_sink->close();
    m_phase = Phase::closed;
}

}  // namespace quillon
