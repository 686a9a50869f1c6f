/*
 * Prints a WireGuard configuration message as JSON with protobuf's own printer; a failed
 * conversion throws its status text as a FailureException.
 */
#include "pelmarkcore/core_link/core_messages.hpp"

#include "core/model/failure.hpp"

#include <google/protobuf/util/json_util.h>

namespace quillon {

QString CoreMessages::wireguardConfigJson(const pcore::WarpWireguardConfig& config) {
    std::string json;
    const auto status = google::protobuf::util::MessageToJsonString(config, &json);
    if (!status.ok()) throw FailureException(PlainError{QString::fromStdString(status.ToString())});
    return QString::fromStdString(json);
}

}  // namespace quillon
