/*
 * Turns a JSON property file into a BundleProperties, or into a message that names the file and
 * the problem. The checks go from the outside in (opening, parsing, required texts), so the object
 * is built only from values already known to be strings.
 */
#include "bundle_properties.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillon {

std::expected<BundleProperties, QString> BundleProperties::load(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(
            QStringLiteral("the property file %1 cannot be read: %2").arg(file, in.errorString()));
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(in.readAll(), &error);
    // Both tests are needed: "[1]" parses without error but is not an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::unexpected(
            QStringLiteral("the property file %1 is not a JSON object").arg(file));
    const QJsonObject o = doc.object();
    for (const char* key : {"SERVICE_IDENTIFIER", "BASE_BUNDLE_IDENTIFIER"}) {
        // A missing key and a value of another type, such as 5, fail alike; an empty string
        // passes.
        if (!o.value(QLatin1String(key)).isString())
            return std::unexpected(QStringLiteral("the property file %1 has no text value for %2")
                                       .arg(file, QLatin1String(key)));
    }
    // Optional: if the key is absent or not text, this stays unset and loading still succeeds.
    std::optional<QString> bundleIdentifier;
    if (o.value("BUNDLE_IDENTIFIER").isString())
        bundleIdentifier = o.value("BUNDLE_IDENTIFIER").toString();
    return BundleProperties(o.value("SERVICE_IDENTIFIER").toString(),
                            o.value("BASE_BUNDLE_IDENTIFIER").toString(),
                            std::move(bundleIdentifier));
}

QString BundleProperties::defaultFile() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("quillon-info.json"));
}

}  // namespace quillon
