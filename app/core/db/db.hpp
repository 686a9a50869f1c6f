#pragma once

#include "core/db/connection.hpp"
#include "core/db/db_migrator.hpp"
#include "core/db/db_worker.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace quillon {

// The process's one database, `db.sqlite` in the database directory. The
// file is opened (created, or upgraded to the current schema) by the first
// statement, on the database worker; all SQL runs there, one job at a time.
// Results come back to the calling (UI) thread.
class Db : public Holder {
    Q_OBJECT

public:
    static constexpr int schemaVersion = DbMigrator::schemaVersion;
    static constexpr const char* fileName = "db.sqlite";

    // The file in the database directory of the application directories.
    explicit Db(Container& container);
    // The file in `directory`; for tests and benchmarks.
    Db(Container& container, QString directory);
    // Finishes the work already sent and closes the file, then hands every
    // result still on its way to its waiter and ends every watch, before it
    // returns: nothing is left waiting on a database that is gone.
    ~Db() override;

    // Runs `work` on the worker. Errors thrown by it (or by opening the
    // file) come back as the failure.
    template <class T>
    Fallible<T> run(std::function<T(const Connection&)> work) {
        return submit<T>(std::move(work), false);
    }
    // The same inside one transaction: committed when `work` returns,
    // rolled back as a whole when it throws.
    template <class T>
    Fallible<T> transaction(std::function<T(const Connection&)> work) {
        return submit<T>(std::move(work), true);
    }
    // A watched query: each listener gets the result of `query` at once and
    // again after every committed change to one of `tables`, even when the
    // result is the same. An error of the query is an error event.
    template <class T>
    Stream<T> watch(QStringList tables, std::function<T(const Connection&)> query);

    // Opens (creating with mode 0600 when missing) and migrates the file in
    // `directory`; throws. What the worker runs before the first statement.
    static Connection openFile(const QString& directory);

private:
    // One statement's result: made on the worker, handed to its waiter on
    // this thread.
    template <class T>
    struct Pending {
        std::mutex mutex;
        std::optional<Result<T>> result;
        std::shared_ptr<Wakeup> ready = Wakeup::make();
    };

    static Failure closed() { return PlainError{QStringLiteral("the database is closed")}; }
    template <class T>
    static Result<T> perform(const Connection* c, const Failure* openError,
                             const std::function<T(const Connection&)>& work, bool inTransaction);
    template <class T>
    static Fallible<T> awaitPending(std::shared_ptr<Pending<T>> pending);
    template <class T>
    Fallible<T> submit(std::function<T(const Connection&)> work, bool inTransaction);
    void handOver(quint64 call);

    std::unique_ptr<DbWorker> m_worker;
    quint64 m_lastWatcher = 0;
    quint64 m_lastCall = 0;
    // What resumes the waiter of each result not handed over yet, and what
    // ends each live watch; run when the database goes.
    std::map<quint64, std::function<void()>> m_waiting;
    std::map<quint64, std::function<void()>> m_watches;
};

template <class T>
Result<T> Db::perform(const Connection* c, const Failure* openError,
                      const std::function<T(const Connection&)>& work, bool inTransaction) {
    if (openError) return fail(*openError);
    try {
        std::optional<Transaction> tx;
        if (inTransaction) tx.emplace(*c);
        if constexpr (std::is_void_v<T>) {
            work(*c);
            if (tx) tx->commit();
            return {};
        } else {
            T value = work(*c);
            if (tx) tx->commit();
            return value;
        }
    } catch (...) {
        return fail(currentFailure().first);
    }
}

template <class T>
Fallible<T> Db::awaitPending(std::shared_ptr<Pending<T>> pending) {
    const auto ready = pending->ready;
    co_await *ready;
    std::optional<Result<T>> result;
    {
        std::lock_guard lock(pending->mutex);
        result = std::move(pending->result);
    }
    if (!result) co_return fail(closed());
    co_return std::move(*result);
}

template <class T>
Fallible<T> Db::submit(std::function<T(const Connection&)> work, bool inTransaction) {
    auto pending = std::make_shared<Pending<T>>();
    if (!m_worker) {
        pending->ready->fireNow();
        return awaitPending<T>(std::move(pending));
    }
    const quint64 call = ++m_lastCall;
    m_waiting.emplace(call, [ready = pending->ready] { ready->fireNow(); });
    m_worker->post([this, call, pending, work = std::move(work), inTransaction](const Connection* c,
                                                                                const Failure* error) {
        Result<T> result = perform<T>(c, error, work, inTransaction);
        {
            std::lock_guard lock(pending->mutex);
            pending->result = std::move(result);
        }
        // The worker ends before the database does, so `this` is alive here.
        QMetaObject::invokeMethod(this, [this, call] { handOver(call); }, Qt::QueuedConnection);
    });
    return awaitPending<T>(std::move(pending));
}

template <class T>
Stream<T> Db::watch(QStringList tables, std::function<T(const Connection&)> query) {
    QPointer<Db> self(this);
    const QSet<QString> tableSet(tables.begin(), tables.end());
    return Stream<T>([self, tableSet, query](StreamSink<T> sink) -> Subscription {
        if (!self || !self->m_worker) {
            if (sink.error) sink.error(closed(), {});
            return {};
        }
        Db* db = self.data();
        // Read and written on this thread only.
        auto live = std::make_shared<bool>(true);
        const quint64 id = ++db->m_lastWatcher;
        db->m_watches.emplace(id, [live, done = sink.done] {
            *live = false;
            if (done) done();
        });
        db->m_worker->addWatcher(
            id, tableSet, [db, live, sink, query](const Connection* c, const Failure* error) {
                Result<T> result = perform<T>(c, error, query, false);
                QMetaObject::invokeMethod(
                    db,
                    [live, sink, result = std::move(result)] {
                        if (!*live) return;
                        if (result) {
                            if (sink.data) sink.data(*result);
                        } else if (sink.error) {
                            sink.error(result.error(), {});
                        }
                    },
                    Qt::QueuedConnection);
            });
        return Subscription([self, live, id] {
            *live = false;
            if (self && self->m_watches.erase(id) && self->m_worker) self->m_worker->removeWatcher(id);
        });
    });
}

}  // namespace quillon
