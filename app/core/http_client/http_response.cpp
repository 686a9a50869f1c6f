/*
 * Finds a header by lower-casing the name asked for, as the map's keys are lower-case.
 */
#include "core/http_client/http_response.hpp"

namespace quillon {

std::optional<QString> HttpResponse::header(const QString& name) const {
    const auto it = headers.find(name.toLower());
    if (it == headers.end()) return std::nullopt;
    return it->second.join(QStringLiteral(", "));
}

}  // namespace quillon
