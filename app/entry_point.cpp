// The library's one exported entry point, called by the engine on the UI thread.
#include "bootstrap/composition_root.hpp"
#include "core/logger/logger.hpp"

#include "ui_engine/engine_api.h"
#include "ui_engine/engine_client.hpp"

#include <memory>

namespace quillon {
namespace {

// What the library keeps of the engine until the start-up sequence takes over.
struct EngineLink {
    std::shared_ptr<platform::EngineClient> engine;
    std::unique_ptr<Container> container;
};

EngineLink& engineLink() {
    static EngineLink link;
    return link;
}

}  // namespace
}  // namespace quillon

extern "C" __attribute__((visibility("default"))) int quillon_app_main(
    const QuillonEngineApi* api) {
    using namespace quillon;
    auto engine = platform::EngineClient::connect(api);
    if (!engine) return 1;
    auto& link = engineLink();
    link.engine = engine;
    link.container = std::make_unique<Container>(Environment::dev);
    configureContainer(*link.container, engine);
    Logger::named(QStringLiteral("bootstrap"))
        .info(QStringLiteral("application library started in the engine"));
    return 0;
}
