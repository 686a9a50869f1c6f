#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QTemporaryDir>
#include <QVariant>

#include <QCoroTask>

#include "core/state/flow.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>

// Readable QString values in GoogleTest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
// Its type and value, maps and lists element by element (GoogleTest would
// print the raw bytes).
inline void PrintTo(const QVariant& v, std::ostream* os) {
    QString text;
    QDebug(&text).nospace() << v;
    *os << text.toStdString();
}
QT_END_NAMESPACE

namespace quillon::test {

// Runs the event loop until the task is done and gives its result; an
// exception of the task is raised here (waitFor alone would lose it).
template <class T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<std::optional<T>> {
        try {
            co_return std::optional<T>(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
            co_return std::nullopt;
        }
    };
    auto result = QCoro::waitFor(guarded(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<> t, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

// The same for a holder's flow.
template <class T, auto F>
T await(BasicFlow<T, F>&& flow) {
    return await(std::move(flow).task());
}

// Runs the event loop until `done` holds or the time is up; gives `done()`.
bool spinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for a while (lets queued work and zero timers run).
void spin(std::chrono::milliseconds time = std::chrono::milliseconds(0));

// The permission bits of a file or folder (0600, 0700, ...); -1 when missing.
int modeOf(const QString& path);

// A throw-away home for one test: QUILLON_HOME points into it while it lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

}  // namespace quillon::test
