#pragma once

#include "core/state/holder.hpp"

#include <optional>

namespace quillon {

// Whether the root view is narrow: none while its class is unknown. Changes
// only when the class crosses between mobile and the others; released when
// nobody watches it.
class IsMobileBreakpoint : public Notifier<std::optional<bool>> {
    Q_OBJECT

public:
    explicit IsMobileBreakpoint(Container& c) : Notifier(c, std::nullopt) {}

    QString describeState() const override {
        return state() ? (*state() ? QStringLiteral("true") : QStringLiteral("false"))
                       : QStringLiteral("null");
    }

protected:
    void created() override;
    void rebuild() override;
};

IsMobileBreakpoint& isMobileBreakpointProvider(Container& c);

}  // namespace quillon
