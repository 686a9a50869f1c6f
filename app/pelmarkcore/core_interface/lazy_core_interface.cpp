/*
 * Puts off loading the real engine link until `setup` needs it, then forwards the call and copies
 * the link's clients into this object, where the inherited getters read them.
 */
#include "pelmarkcore/core_interface/lazy_core_interface.hpp"

#include "core/model/failure.hpp"
#include "core/utils/shared_library.hpp"

namespace quillon {

LazyCoreInterface::LazyCoreInterface(int port, QString fileName)
    : m_port(port), m_fileName(std::move(fileName)) {}

LazyCoreInterface::~LazyCoreInterface() = default;

std::unique_ptr<CoreInterface> LazyCoreInterface::load() const {
    const auto failed = [this](const QString& why) {
        return FailureException(
            PlainError{QStringLiteral("cannot load the engine link %1: %2").arg(m_fileName, why)});
    };
    void* handle = nullptr;
    try {
        SharedLibrary::shareOwnExports();
        handle = SharedLibrary::open(m_fileName);
    } catch (const FailureException& error) {
        // Wrapped again so that the message names the library file as well as the loader's reason.
        throw failed(error.failure().toString());
    }
    const auto factory = reinterpret_cast<Factory>(SharedLibrary::find(handle, kFactory));
    if (!factory) throw failed(SharedLibrary::lastError());
    std::unique_ptr<CoreInterface> link(factory(m_port));
    if (!link) throw failed(QStringLiteral("the link could not be made"));
    logger().debug(QStringLiteral("engine link loaded from %1").arg(m_fileName));
    return link;
}

QCoro::Task<QString> LazyCoreInterface::setup(Directories directories, bool debug) {
    // A loaded link is kept for later set-ups, also when its own set-up fails.
    if (!m_link) m_link = load();
    auto started = m_link->setup(std::move(directories), debug);
    const QString error = co_await std::move(started);
    // Asks the link rather than the error text: a failed first set-up leaves no clients to copy,
    // while a failure after an earlier success copies the same pair again.
    if (m_link->isInitialized()) setClients(m_link->fgClient(), m_link->bgClient());
    co_return error;
}

std::unique_ptr<LazyCoreInterface> getCoreInterface() {
    return std::make_unique<LazyCoreInterface>(CoreInterface::kPort);
}

}  // namespace quillon
