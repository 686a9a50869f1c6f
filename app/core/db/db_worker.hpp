#pragma once

#include "core/db/connection.hpp"
#include "core/model/failure.hpp"

#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quillon {

// The one thread that holds the database connection. Jobs run on it one at
// a time, in the order they were posted. The connection is opened before
// the first job; when opening fails, that error is kept and handed to every
// job, and opening is not tried again.
//
// It also keeps the watched queries: after a job during which a change to
// a table was committed, every watcher that reads the table runs again, once.
// Changes that were rolled back reach nobody.
class DbWorker {
public:
    // Gives an open, migrated connection, or throws.
    using Opener = std::function<Connection()>;
    // Gets the connection, or null and the opening error. Must not throw.
    using Job = std::function<void(const Connection* connection, const Failure* openError)>;

    explicit DbWorker(Opener opener);
    // Runs the jobs already posted, then ends the thread and closes the
    // connection.
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    void post(Job job);
    // Registers a watcher of `tables` and runs it once; from then on it runs
    // after each committed change to one of them.
    void addWatcher(quint64 id, QSet<QString> tables, Job refresh);
    void removeWatcher(quint64 id);

private:
    struct Watcher {
        QSet<QString> tables;
        Job refresh;
    };

    void loop();
    void run(const Job& job);
    void open();
    void notifyWatchers();

    static void onUpdate(void* self, int operation, const char* database, const char* table,
                         long long rowId);
    static int onCommit(void* self);
    static void onRollback(void* self);
    void afterStep();

    Opener m_opener;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;

    // Touched on the worker thread only.
    std::optional<Connection> m_connection;
    std::optional<Failure> m_openError;
    bool m_opened = false;
    QSet<QString> m_changed;     // changed in the open transaction
    QSet<QString> m_committing;  // in a COMMIT that has not finished yet
    QSet<QString> m_committed;   // committed since the watchers last ran
    std::map<quint64, Watcher> m_watchers;
};

}  // namespace quillon
