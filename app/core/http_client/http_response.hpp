#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <variant>

namespace quillon {

// A decoded response body: none (empty), text, or JSON.
using HttpBody = std::variant<std::monostate, QString, nlohmann::ordered_json>;

// Response headers by lower-case name, each with the texts it came with.
using HttpHeaderMap = std::map<QString, QStringList>;

struct HttpResponse {
    int status = 0;
    HttpHeaderMap headers;
    HttpBody body;  // `get` only; a download's body is in its file
    QUrl url;       // where the answer came from, after redirects

    // The header's texts joined with ", ", if it came at all.
    std::optional<QString> header(const QString& name) const;

    bool operator==(const HttpResponse&) const = default;
};

}  // namespace quillon
