#pragma once

#include <QString>
#include <QVariantMap>

#include <expected>

namespace quillon {

// An error of the host or of a system framework it called.
struct HostError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    QVariantMap userInfo;
};

template <class T = void>
using HostResult = std::expected<T, HostError>;

}  // namespace quillon
