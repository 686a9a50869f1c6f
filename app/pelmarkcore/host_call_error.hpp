#pragma once

#include "core/model/text_form.hpp"

namespace quillon {

// The host's error answer to a call on one of its channels.
struct HostCallError {
    QString code;
    std::optional<QString> message;

    QString toString() const {
        return recordText("HostCallError", {{"code", code}, {"message", textOrNull(message)}});
    }
    bool operator==(const HostCallError&) const = default;
};

}  // namespace quillon
