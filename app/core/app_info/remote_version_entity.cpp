/*
 * Turns one JSON object of the release feed into a checked entity, and renders it as text.
 * `fromJson` looks up each member through `field`, checks its kind and only then converts it; a
 * wrong kind ends in `refuse`. The kind checks must come before the conversions, since the JSON
 * library would otherwise throw its own exception type instead of a FailureException.
 */
#include "core/app_info/remote_version_entity.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"
#include "core/model/text_form.hpp"

namespace quillon {

namespace {

[[noreturn]] void refuse(const QString& message) {
    throw FailureException(FormatError{message});
}

// Treats a JSON null like a missing member, so optional fields may be either. The pointer leads
// into `object` and is valid only while that lives unchanged.
const nlohmann::ordered_json* field(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString text(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace

RemoteVersionEntity RemoteVersionEntity::fromJson(const nlohmann::ordered_json& object,
                                                  const DateTime& now) {
    // Checked first so that an array or a number is reported by its type, not as a missing
    // "version".
    if (!object.is_object())
        refuse(QStringLiteral("unexpected payload type: %1")
                   .arg(QString::fromLatin1(object.type_name())));
    RemoteVersionEntity entity;
    const auto* version = field(object, "version");
    if (!version || !version->is_string()) refuse(QStringLiteral("\"version\" must be text"));
    entity.version = text(*version);
    entity.releaseTag = QStringLiteral("v") + entity.version;
    // Accepts text or any other kind: the number 45 becomes "45" through `dump`, the same as the
    // text "45".
    if (const auto* build = field(object, "build_number"))
        entity.buildNumber =
            build->is_string() ? text(*build) : QString::fromStdString(build->dump());
    if (const auto* pre = field(object, "prerelease")) {
        if (!pre->is_boolean()) refuse(QStringLiteral("\"prerelease\" must be true or false"));
        entity.preRelease = pre->get<bool>();
    }
    if (const auto* url = field(object, "url")) {
        if (!url->is_string()) refuse(QStringLiteral("\"url\" must be text"));
        entity.url = text(*url);
    }
    // `now` stands only when the date is missing or null. A value that is present but not text, or
    // does not parse, is refused instead of falling back.
    entity.publishedAt = now;
    if (const auto* published = field(object, "published_at")) {
        const auto parsed =
            published->is_string() ? DateTime::tryParse(text(*published)) : std::nullopt;
        if (!parsed) refuse(QStringLiteral("\"published_at\" must be an ISO-8601 date-time"));
        entity.publishedAt = *parsed;
    }
    return entity;
}

QString RemoteVersionEntity::toString() const {
    return recordText("RemoteVersionEntity", {{"version", version},
                                              {"buildNumber", buildNumber},
                                              {"releaseTag", releaseTag},
                                              {"preRelease", boolText(preRelease)},
                                              {"url", url},
                                              {"publishedAt", publishedAt.toString()},
                                              {"flavor", quillon::toString(flavor)}});
}

}  // namespace quillon
