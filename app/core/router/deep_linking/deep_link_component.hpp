#pragma once

#include "core/model/stream.hpp"
#include "core/state/holder.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace quillon {

// The host's deep-link component, reached over the engine's channels: the
// link that launched the program, once, on request, and every later link as
// it arrives. Without the engine (tests that need no links) there are none.
class DeepLinkComponent : public Holder {
    Q_OBJECT

public:
    static constexpr char kMethodChannel[] = "quillon/deep_links";
    static constexpr char kEventChannel[] = "quillon/deep_links/events";
    static constexpr char kLaunchLinkMethod[] = "getInitialLink";

    explicit DeepLinkComponent(Container& c) : Holder(c) {}
    DeepLinkComponent(Container& c, std::shared_ptr<platform::BinaryMessenger> messenger)
        : Holder(c), m_messenger(std::move(messenger)) {}

    // The launch link's text; none when there was none or the host cannot
    // tell.
    virtual Flow<std::optional<QString>> launchLink();
    // Every link received from now on; errors of the channel come as errors.
    virtual Stream<QString> laterLinks();

private:
    std::shared_ptr<platform::BinaryMessenger> m_messenger;
};

}  // namespace quillon
