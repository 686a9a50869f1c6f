#pragma once

#include "core/directories/app_directories.hpp"
#include "pelmarkcore/core_interface/core_api.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

// Holds the engine's API clients. The foreground client carries the options,
// configuration parsing, WARP generation and the core log stream; the
// background client the options again, the URL test and the outbound groups.
class CoreInterface {
public:
    // The engine's fixed port on the loopback interface.
    static constexpr int kPort = 17078;

    virtual ~CoreInterface() = default;

    // Starts or finds the engine and sets both clients. Gives "" on success,
    // else the engine's error text, and leaves the clients as they were.
    // Any other failure is raised.
    virtual QCoro::Task<QString> setup(Directories directories, bool debug) = 0;

    // True once a set-up has set the clients; never throws.
    bool isInitialized() const { return m_bgClient != nullptr; }

    // The clients of the last successful set-up. Reading one before any
    // set-up is a programming error and throws std::logic_error.
    std::shared_ptr<CoreApi> fgClient() const;
    std::shared_ptr<CoreApi> bgClient() const;

protected:
    void setClients(std::shared_ptr<CoreApi> fg, std::shared_ptr<CoreApi> bg);

private:
    std::shared_ptr<CoreApi> m_fgClient;
    std::shared_ptr<CoreApi> m_bgClient;
};

}  // namespace quillon
