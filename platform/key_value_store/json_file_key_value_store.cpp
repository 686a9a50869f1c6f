/*
 * Keeps settings in a JSON file, with one copy in memory that answers reads and a second owned by
 * a writer on its own thread. A change is queued to the writer, which applies it to its copy,
 * saves the whole file and reports through a future; after a success the reading copy takes the
 * change over. Loading happens in the constructor before the writer starts, and unreadable content
 * is kept under another name. The destructor lets queued changes finish before it stops the
 * thread.
 */
#include "key_value_store/json_file_key_value_store.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <QCoroFuture>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace quillon::platform {

using json = nlohmann::json;

namespace {

constexpr auto kText = "string";
constexpr auto kBool = "bool";
constexpr auto kInt = "int";
constexpr auto kDouble = "double";

// Stores the type name beside the value, because JSON alone would not keep a whole-numbered double
// apart from an integer. A qint64 of 5 becomes an object with type "int" and value 5.
json encodeValue(const StoredValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return {{"type", kText}, {"value", v.toStdString()}};
            } else if constexpr (std::is_same_v<V, bool>) {
                return {{"type", kBool}, {"value", v}};
            } else if constexpr (std::is_same_v<V, qint64>) {
                return {{"type", kInt}, {"value", static_cast<std::int64_t>(v)}};
            } else {
                // JSON has no NaN or infinities; they travel as text.
                if (std::isnan(v)) return {{"type", kDouble}, {"value", "nan"}};
                if (std::isinf(v)) return {{"type", kDouble}, {"value", v > 0 ? "inf" : "-inf"}};
                return {{"type", kDouble}, {"value", v}};
            }
        },
        value);
}

// Gives nothing when a field is missing or the value does not fit its type name, so that the
// caller can drop this entry and keep the rest.
std::optional<StoredValue> decodeValue(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto type = entry.find("type");
    const auto value = entry.find("value");
    if (type == entry.end() || value == entry.end() || !type->is_string()) return std::nullopt;
    const auto& kind = type->get_ref<const std::string&>();
    if (kind == kText && value->is_string())
        return StoredValue(QString::fromStdString(value->get<std::string>()));
    if (kind == kBool && value->is_boolean()) return StoredValue(value->get<bool>());
    if (kind == kInt && value->is_number_integer()) {
        // The parser holds non-negative integers as unsigned. 9223372036854775808 is one above the
        // qint64 maximum and would turn negative in the cast, so it is refused.
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return StoredValue(static_cast<qint64>(value->get<std::int64_t>()));
    }
    if (kind == kDouble) {
        // Accepts integers too, so a double written as 3 in the file loads as 3.0.
        if (value->is_number()) return StoredValue(value->get<double>());
        if (value->is_string()) {
            const auto& s = value->get_ref<const std::string&>();
            if (s == "nan") return StoredValue(std::numeric_limits<double>::quiet_NaN());
            if (s == "inf") return StoredValue(std::numeric_limits<double>::infinity());
            if (s == "-inf") return StoredValue(-std::numeric_limits<double>::infinity());
        }
    }
    return std::nullopt;
}

QString backupPathFor(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QStringLiteral(".corrupt-") + stamp;
    // The stamp counts whole seconds, so two backups can ask for the same name; the later one gets
    // -1, then -2 and so on.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate =
            path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Settings can hold sign-in data: only the owner may read them.
bool writeFile(const QString& path, const QByteArray& bytes) {
    OwnerOnlySaveFile file(path);
    return file.open() && file.device().write(bytes) == bytes.size() && file.commit();
}

}  // namespace

QByteArray JsonFileKeyValueStore::encode(const Values& values) {
    json out = json::object();
    for (const auto& [key, value] : values) out[key.toStdString()] = encodeValue(value);
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw here.
    return QByteArray::fromStdString(out.dump(2, ' ', false, json::error_handler_t::replace) +
                                     "\n");
}

// Throws runtime_error when the text as a whole is unusable. A single bad entry is skipped, and
// its name goes to dropped if the caller passed a list.
JsonFileKeyValueStore::Values JsonFileKeyValueStore::decode(const QByteArray& text,
                                                            QStringList* dropped) {
    json doc;
    try {
        doc = json::parse(text.constBegin(), text.constEnd());
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object()) throw std::runtime_error("not a JSON object");
    Values values;
    for (const auto& [key, entry] : doc.items()) {
        const QString name = QString::fromStdString(key);
        if (auto value = decodeValue(entry))
            values.emplace(name, std::move(*value));
        else if (dropped)
            dropped->append(name);
    }
    return values;
}

// Owns the on-disk copy of the values. Changes are applied in the order they
// were asked for; those that queue up while the file is being written go to
// disk together in the next write.
class JsonFileKeyValueStore::Writer : public QObject {
public:
    Writer(QString path, Values values) : m_path(std::move(path)), m_values(std::move(values)) {}

    // Adds a change and returns a future for its outcome. Only the call that finds the queue empty
    // posts a flush: three changes made before it runs cause one flush and one write at most.
    QFuture<bool> enqueue(QString key, std::optional<StoredValue> value) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            first = m_queue.empty();
            m_queue.push_back({std::move(key), std::move(value), std::move(promise)});
        }
        if (first)
            QMetaObject::invokeMethod(
                this, [this] { flush(); }, Qt::QueuedConnection);
        return done;
    }

private:
    struct Change {
        QString key;
        std::optional<StoredValue> value;
        std::shared_ptr<QPromise<bool>> promise;
    };

    void flush() {
        std::vector<Change> batch;
        {
            // Taking the whole queue under the lock leaves it empty, so a change arriving from now
            // on posts its own flush. The lock is released before the disk work, and callers do
            // not wait for it.
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        const Values before = m_values;
        for (const auto& change : batch) {
            if (change.value)
                m_values.insert_or_assign(change.key, *change.value);
            else
                m_values.erase(change.key);
        }
        // A batch that ends where it began, such as a removal of an absent key, succeeds without
        // touching the disk.
        const bool ok = m_values == before || writeFile(m_path, encode(m_values));
        // The batch fails as a whole. Without this rollback, a later write would save changes
        // whose callers were told they had failed.
        if (!ok) m_values = before;
        for (auto& change : batch) {
            change.promise->addResult(ok);
            change.promise->finish();
        }
    }

    QString m_path;
    // Used by flush alone on the writer thread, so it needs no lock; the queue is shared with
    // callers and does.
    Values m_values;
    std::mutex m_mutex;
    std::vector<Change> m_queue;
};

JsonFileKeyValueStore::JsonFileKeyValueStore(QString path)
    : m_path(std::move(path)), m_values(std::make_shared<Values>()) {
    const QFileInfo info(m_path);
    if (const QString why = OwnerOnlyFiles::makeDirectory(info.absolutePath()); !why.isEmpty())
        throw std::runtime_error(why.toStdString());
    // A write cut short by a kill leaves its temporary file; nothing else would remove it.
    OwnerOnlyFiles::removeLeftovers(m_path);

    if (info.exists()) {
        QFile file(m_path);
        QString problem;
        QByteArray bytes;
        if (!file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("cannot read the file: ") + file.errorString();
        } else {
            bytes = file.readAll();
            file.close();
            QStringList dropped;
            try {
                *m_values = decode(bytes, &dropped);
            } catch (const std::runtime_error& e) {
                problem = QString::fromUtf8(e.what());
            }
            if (problem.isEmpty() && !dropped.isEmpty()) {
                // The original stays in place, but the next write will leave out the dropped
                // entries, so the copy must exist before the store can be used.
                const QString backup = backupPathFor(m_path);
                if (!QFile::copy(m_path, backup))
                    throw std::runtime_error("cannot keep a copy of " + m_path.toStdString());
                m_recovery = Recovery{
                    QStringLiteral("dropped unreadable entries: ") + dropped.join(", "), backup};
            }
        }
        if (!problem.isEmpty()) {
            // Keep the damaged file for the user; never write over it.
            const QString backup = backupPathFor(m_path);
            // Going on after a failed move would let the next change replace the damaged file with
            // nearly empty settings.
            if (!QFile::rename(m_path, backup))
                throw std::runtime_error("cannot move damaged " + m_path.toStdString() +
                                         " aside (" + problem.toStdString() + ")");
            m_values->clear();
            m_recovery = Recovery{problem, backup};
        }
    }

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("settings-writer"));
    // The writer gets its own copy of the values, so the two threads do not share a map.
    m_writer = new Writer(m_path, *m_values);
    // Queued calls run on the thread the object belongs to, which is what brings flush onto the
    // writer thread.
    m_writer->moveToThread(m_thread.get());
    m_thread->start();
}

JsonFileKeyValueStore::~JsonFileKeyValueStore() {
    // Changes run in order, so an empty call returns after every earlier one.
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Deleted only after the thread has ended, when no flush can still be using it.
    delete m_writer;
}

std::optional<StoredValue> JsonFileKeyValueStore::get(const QString& key) const {
    auto it = m_values->find(key);
    if (it == m_values->end()) return std::nullopt;
    return it->second;
}

QStringList JsonFileKeyValueStore::keys() const {
    QStringList out;
    for (const auto& [key, value] : *m_values) out << key;
    return out;
}

QCoro::Task<bool> JsonFileKeyValueStore::set(QString key, StoredValue value) {
    return change(key, std::move(value));
}

QCoro::Task<bool> JsonFileKeyValueStore::remove(QString key) {
    return change(key, std::nullopt);
}

// A QCoro task starts running when called, so the change is queued before the caller gets the task
// back, and the queue keeps the order of calls. Until the write is done, get still returns the old
// value.
QCoro::Task<bool> JsonFileKeyValueStore::change(QString key, std::optional<StoredValue> value) {
    QFuture<bool> done = m_writer->enqueue(key, value);
    // The values outlive the store for as long as this change waits.
    auto values = m_values;
    const bool ok = co_await done;
    // Past the wait only locals are used, since the store itself may be gone. A failed write
    // leaves the readable value as it was.
    if (ok) {
        if (value)
            values->insert_or_assign(key, std::move(*value));
        else
            values->erase(key);
    }
    co_return ok;
}

}  // namespace quillon::platform
