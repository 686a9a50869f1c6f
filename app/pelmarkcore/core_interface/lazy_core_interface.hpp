#pragma once

#include "core/logger/logger.hpp"
#include "pelmarkcore/core_interface/core_interface.hpp"

#include <memory>

namespace quillon {

// The engine link as the library starts it. The RPC stack and the engine's
// API clients live in a library of their own, which is opened at the first
// set-up: the library's start, before the window shows, pays nothing for
// them. Everything else is the loaded link's.
class LazyCoreInterface : public CoreInterface, public InfraLogger {
public:
    static constexpr char kFileName[] = "libquillon-core-link.so";
    // The link library's one entry point: a new engine link on `port`,
    // owned by the caller, or null when it cannot be made.
    static constexpr char kFactory[] = "quillon_core_link_create";
    using Factory = CoreInterface* (*)(int port);

    // `port` and `fileName` other than the defaults are for tests.
    explicit LazyCoreInterface(int port = kPort, QString fileName = QString::fromLatin1(kFileName));
    ~LazyCoreInterface() override;

    int port() const { return m_port; }

    // Opens the link library on the first call; a library that cannot be
    // opened, or has no entry point, raises with the loader's message and
    // is tried again at the next set-up.
    QCoro::Task<QString> setup(Directories directories, bool debug) override;

private:
    std::unique_ptr<CoreInterface> load() const;

    int m_port;
    QString m_fileName;
    std::unique_ptr<CoreInterface> m_link;
};

// The engine link with both clients unset, on the engine's fixed port.
std::unique_ptr<LazyCoreInterface> getCoreInterface();

}  // namespace quillon
