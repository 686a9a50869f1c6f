#pragma once

#include "core/db/profile_entries_companion.hpp"
#include "core/http_client/cancel_token.hpp"
#include "core/model/result.hpp"
#include "core/state/holder.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillon {

class AppHttpClient;

// Turns a subscription address or a configuration text into the change set
// of a profile row: downloads it with the device's fingerprint, replaces each
// link line by what the link returns, reads the profile headers, and fills
// in the name, update interval, subscription information and profile
// override. Reads the fingerprint, the HTTP client and the option settings
// from the container when it needs them.
class ProfileParser : public Holder {
public:
    using Holder::Holder;

    // Header name sent with every download.
    static constexpr const char* fingerprintHeader = "X-Device-Fingerprint";
    static constexpr int linkWorkers = 4;
    static constexpr int headerLines = 10;
    static constexpr qint64 unlimitedTotal = 920233720369;
    static constexpr qint64 unlimitedExpireSeconds = 92233720368;

    // Insert change set of a new, active remote profile downloaded from
    // `url` into `tempPath`.
    FallibleFlow<ProfileEntriesCompanion> addRemote(QString id, QString tempPath, QString url,
                                                    std::optional<UserOverride> userOverride);
    // Update change set of a stored remote profile, downloaded again from its
    // own address into `tempPath`.
    FallibleFlow<ProfileEntriesCompanion> updateRemote(RemoteProfileEntity profile,
                                                       QString tempPath);
    // Insert change set of a new, active local profile whose `content` the
    // caller has already written to `tempPath`.
    FallibleFlow<ProfileEntriesCompanion> addLocal(QString content, QString id, QString tempPath,
                                                   std::optional<UserOverride> userOverride);

    // The recognised headers: those of the response, then those the first
    // lines of the (possibly Base64) content give as "#key: value" or
    // "//key: value" where the response has none of that name.
    static Result<PopulatedHeaders> populateHeaders(
        const QString& content, const std::optional<PopulatedHeaders>& remoteHeaders = {});
    // The same for content held as UTF-8 text, as downloads are: only its
    // first lines are decoded, unless it is Base64.
    static Result<PopulatedHeaders> populateHeadersOfUtf8(
        QByteArrayView utf8, const std::optional<PopulatedHeaders>& remoteHeaders = {});
    // The profile with its name, last update, update options, subscription
    // information and profile override worked out from its headers and user
    // override; `tempPath` is read only for a local profile without a name.
    static Result<ProfileEntity> parse(const ProfileEntity& profile, const QString& tempPath);
    // A display name for local content: its first known link's label or
    // protocol, "WireGuard" for a WireGuard file, else "Unknown".
    static QString protocol(const QString& content);

    // Merges a profile's override (a JSON object text) into the engine
    // options, objects key by key and everything else by replacement, and
    // gives back the same map. No text, or a text without "{", changes
    // nothing. Throws when the text is not a JSON object.
    static nlohmann::ordered_json& applyProfileOverride(nlohmann::ordered_json& options,
                                                        const std::optional<QString>& overrideText);

    // Replaces each line of the file at `path` that is an http(s) link by the
    // trimmed text it returns (empty when the download fails), fetched by
    // four workers into "<path>.<line>". Other lines stay as they are. Throws
    // when the file cannot be read or written.
    static QCoro::Task<> expandRemoteLinesInParallel(CancelToken cancelToken,
                                                     AppHttpClient& httpClient,
                                                     Container& container, QString path);

private:
    struct Downloaded {
        PopulatedHeaders headers;
        // The file's content once its link lines are expanded, as UTF-8.
        QByteArray content;
    };
    // Downloads `url` into `tempPath`, expands its link lines, and gives the
    // response headers and the content. Throws FailureException holding a
    // ProfileFailure.
    Flow<Downloaded> download(QString url, QString tempPath);
    // Downloads the profile's address, reads its headers and parses it.
    FallibleFlow<ProfileEntriesCompanion> importRemote(RemoteProfileEntity profile,
                                                       QString tempPath, bool inserting);
};

// The process's parser, made on first use and kept.
ProfileParser& profileParserProvider(Container& container);

}  // namespace quillon
