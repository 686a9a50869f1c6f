#pragma once

#include "core/logger/logger.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include <optional>

namespace quillon {

// The deep-link stream: the launch link first, when there is one, then every
// later link except one equal to the launch link. Each link is published as
// a new state, so the same text arriving twice is seen twice. Released when
// nobody watches it.
class MyAppLinks : public Notifier<std::optional<QString>>, public AppLogger {
    Q_OBJECT

public:
    explicit MyAppLinks(Container& c) : Notifier(c, std::nullopt) {}
    ~MyAppLinks() override;

    // Links carry sign-in tokens.
    bool carriesSecrets() const override { return true; }

    // The link without its query or fragment, for log lines.
    static QString loggable(const QString& link);

protected:
    void created() override;

private:
    Flow<> start();
    void emitLink(const QString& link);

    std::optional<QString> m_launchLink;
    Subscription m_later;
};

MyAppLinks& myAppLinksProvider(Container& c);

}  // namespace quillon
