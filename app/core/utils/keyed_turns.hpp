#pragma once

#include "core/utils/wakeup.hpp"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <map>
#include <memory>

namespace quillon {

// Lets asynchronous operations on the same key run one after another, in
// the order they asked; operations on other keys are not held up.
class KeyedTurns {
    struct Queues;

public:
    // Holds the key until destroyed; then the next in line goes on.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& o) noexcept;
        Turn& operator=(Turn&& o) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        friend class KeyedTurns;
        Turn(std::shared_ptr<Queues> queues, QString key)
            : m_queues(std::move(queues)), m_key(std::move(key)) {}
        void release();

        std::shared_ptr<Queues> m_queues;
        QString m_key;
    };

    // Completes once no earlier holder of `key` is left.
    QCoro::Task<Turn> take(QString key);

    // Whether someone holds `key`.
    bool busy(const QString& key) const;

private:
    // Present key: taken; its queue holds those waiting for it.
    struct Queues {
        std::map<QString, std::deque<std::shared_ptr<Wakeup>>> byKey;
    };
    std::shared_ptr<Queues> m_queues = std::make_shared<Queues>();
};

}  // namespace quillon
