#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <variant>

namespace quillon::platform {

// A stored value keeps its kind: text, boolean, 64-bit integer or double.
using StoredValue = std::variant<QString, bool, qint64, double>;

QString storedKindName(const StoredValue& value);

// The platform's key-value settings store. Opened once, read from memory:
// reads are immediate; writes and removals are asynchronous and report
// success.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<StoredValue> get(const QString& key) const = 0;
    virtual QStringList keys() const = 0;
    virtual QCoro::Task<bool> set(QString key, StoredValue value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

}  // namespace quillon::platform
