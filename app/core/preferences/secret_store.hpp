#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace quillon {

// The platform's protected credential store as the settings see it: texts by
// key. Like the settings store it is opened before use and read from memory;
// writes and removals are asynchronous and report success.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> get(const QString& key) const = 0;
    virtual QStringList keys() const = 0;
    virtual QCoro::Task<bool> set(const QString& key, QString value) = 0;
    virtual QCoro::Task<bool> remove(const QString& key) = 0;
};

}  // namespace quillon
