// The library's one exported entry point, called by the engine on the UI thread.
#include "core/logger/logger.hpp"

#include "ui_engine/engine_api.h"
#include "ui_engine/engine_client.hpp"
#include "ui_engine/method_channel.hpp"

#include <memory>

namespace quillon {
namespace {

// What the library keeps of the engine until the start-up sequence takes over.
struct EngineLink {
    std::shared_ptr<platform::EngineClient> engine;
    std::unique_ptr<platform::MethodChannel> hostMethods;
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
    link.hostMethods =
        std::make_unique<platform::MethodChannel>(engine, QStringLiteral("com.pelmark.app/method"));
    Logger::named(QStringLiteral("bootstrap"))
        .info(QStringLiteral("application library started in the engine"));
    return 0;
}
