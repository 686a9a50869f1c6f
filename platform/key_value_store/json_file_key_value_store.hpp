#pragma once

#include "key_value_store/key_value_store.hpp"

#include <QString>

#include <map>
#include <memory>
#include <optional>

class QThread;

namespace quillon::platform {

// The Linux form of the settings store: one JSON file that keeps each value
// with its kind. The file is read once when the store is made; changes go to
// disk in order on a worker thread, by replacing the file atomically, so the
// last change wins and a crash never leaves half a file. Changes that queue up
// while a write is under way share the next write.
class JsonFileKeyValueStore : public KeyValueStore {
public:
    // What opening found wrong with the file, if anything.
    struct Recovery {
        QString reason;      // why the file was not used as it was
        QString backupPath;  // where the original bytes were kept
    };

    // Reads `path`. A missing file is an empty store. A file that cannot be
    // read or parsed is moved aside next to it and the store starts empty;
    // entries that cannot be understood are dropped, with a copy of the file
    // kept aside. Throws std::runtime_error when the folder cannot be made or
    // a damaged file cannot be moved out of the way.
    explicit JsonFileKeyValueStore(QString path);
    // Waits for the writes still in flight.
    ~JsonFileKeyValueStore() override;

    JsonFileKeyValueStore(const JsonFileKeyValueStore&) = delete;
    JsonFileKeyValueStore& operator=(const JsonFileKeyValueStore&) = delete;

    std::optional<StoredValue> get(const QString& key) const override;
    QStringList keys() const override;
    // A change is visible to `get` once the file holding it is on disk; a
    // change that could not be written is not applied.
    QCoro::Task<bool> set(QString key, StoredValue value) override;
    QCoro::Task<bool> remove(QString key) override;

    const QString& path() const { return m_path; }
    const std::optional<Recovery>& recovery() const { return m_recovery; }

    // The file's text for these values, and the values of a file's text
    // (entries it cannot read are named in `dropped`); throws
    // std::runtime_error when the text is no JSON object.
    using Values = std::map<QString, StoredValue>;
    static QByteArray encode(const Values& values);
    static Values decode(const QByteArray& text, QStringList* dropped = nullptr);

private:
    class Writer;
    QCoro::Task<bool> change(QString key, std::optional<StoredValue> value);

    QString m_path;
    std::shared_ptr<Values> m_values;
    std::optional<Recovery> m_recovery;
    std::unique_ptr<QThread> m_thread;
    Writer* m_writer = nullptr;  // lives on m_thread
};

}  // namespace quillon::platform
