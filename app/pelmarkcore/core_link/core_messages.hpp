#pragma once

#include "pcore.pb.h"

#include <QString>

namespace quillon {

// Forms of the engine's messages that the library hands on.
class CoreMessages {
public:
    // The standard JSON mapping, compact: members in field-number order under
    // their JSON names ("private-key", ...), empty fields left out.
    static QString wireguardConfigJson(const pcore::WarpWireguardConfig& config);
};

}  // namespace quillon
