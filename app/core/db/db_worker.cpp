/*
 * Runs posted jobs on one thread and reruns the watchers whose tables were changed. A table name
 * moves from m_changed to m_committing in the commit hook, then to m_committed once the statement
 * has finished, and run passes it to the watchers after the job. A rollback clears the first two
 * sets. The mutex guards the queue and the stop flag, while the connection and the watchers stay
 * on the worker thread.
 */
#include "core/db/db_worker.hpp"

#include "core/db/sqlite_api.hpp"

namespace quillon {

DbWorker::DbWorker(Opener opener) : m_opener(std::move(opener)) {}

DbWorker::~DbWorker() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void DbWorker::post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Started by the first job: nothing runs before the first statement.
        if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

void DbWorker::addWatcher(quint64 id, QSet<QString> tables, Job refresh) {
    // Registration and first run share one job, so no change made by another job falls between
    // them. A second call with the same id replaces the earlier watcher.
    post([this, id, tables = std::move(tables), refresh = std::move(refresh)](
             const Connection* c, const Failure* error) {
        m_watchers[id] = Watcher{tables, refresh};
        refresh(c, error);
    });
}

void DbWorker::removeWatcher(quint64 id) {
    post([this, id](const Connection*, const Failure*) { m_watchers.erase(id); });
}

void DbWorker::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Waking with an empty queue means stopping; jobs still queued at that point run
            // first.
            if (m_jobs.empty()) break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        run(job);
    }
    m_watchers.clear();
    m_connection.reset();
}

void DbWorker::run(const Job& job) {
    if (!m_opened) open();
    job(m_connection ? &*m_connection : nullptr, m_openError ? &*m_openError : nullptr);
    notifyWatchers();
}

void DbWorker::open() {
    // Set before the attempt, so the next job does not repeat a failed opening.
    m_opened = true;
    try {
        m_connection.emplace(m_opener());
    } catch (...) {
        m_openError = currentFailure().first;
        return;
    }
    sqlite3* db = m_connection->handle();
    // The hooks go on after the opener has returned, so its own writes wake no watcher.
    sqlite().update_hook(db, &DbWorker::onUpdate, this);
    sqlite().commit_hook(db, &DbWorker::onCommit, this);
    sqlite().rollback_hook(db, &DbWorker::onRollback, this);
    m_connection->setStepObserver([this] { afterStep(); });
}

void DbWorker::notifyWatchers() {
    if (m_committed.isEmpty() || !m_connection || m_connection->inTransaction()) return;
    const QSet<QString> tables = std::exchange(m_committed, {});
    for (const auto& [id, watcher] : m_watchers)
        if (watcher.tables.intersects(tables)) watcher.refresh(&*m_connection, nullptr);
}

void DbWorker::onUpdate(void* self, int, const char*, const char* table, long long) {
    static_cast<DbWorker*>(self)->m_changed.insert(QString::fromUtf8(table));
}

// The commit hook runs before the COMMIT is done, and a COMMIT can still
// fail and roll back; the changes count as committed only once the statement
// has finished with the connection back in autocommit.
int DbWorker::onCommit(void* self) {
    auto* worker = static_cast<DbWorker*>(self);
    worker->m_committing.unite(worker->m_changed);
    worker->m_changed.clear();
    // A nonzero result would make SQLite turn the COMMIT into a rollback.
    return 0;
}

void DbWorker::onRollback(void* self) {
    auto* worker = static_cast<DbWorker*>(self);
    worker->m_changed.clear();
    worker->m_committing.clear();
}

void DbWorker::afterStep() {
    if (m_committing.isEmpty() || m_connection->inTransaction()) return;
    m_committed.unite(m_committing);
    m_committing.clear();
}

}  // namespace quillon
