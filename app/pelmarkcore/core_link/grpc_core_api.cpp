/*
 * Stands between the library's own types and the engine's protobuf messages: requests are filled
 * from Qt values, sent through the client, and the answers mapped to plain structs. Unary answers
 * go through `converted`, which awaits the call and applies one of the `to…` functions; streams
 * apply theirs to each message with `map`. The conversions share no state, and the texts they
 * return are copies, so a result does not depend on the message it came from.
 */
#include "pelmarkcore/core_link/grpc_core_api.hpp"

#include "pelmarkcore/core_link/core_messages.hpp"

#include <google/protobuf/util/time_util.h>

namespace quillon {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// `toStdString` gives UTF-8, which protobuf string fields require; `text` reads the same encoding
// back.
std::string bytes(const QString& value) {
    return value.toStdString();
}

// The answer of `call` in the library's form.
template <class T, class U>
Fallible<U> converted(Fallible<T> call, U (*convert)(const T&)) {
    // `call` is taken by value, so it lives in the coroutine's frame for the whole wait.
    const Result<T> answer = co_await std::move(call);
    // A failed call skips `convert` and passes its error on unchanged, so the `to…` functions see
    // successful answers only.
    if (!answer) co_return fail(answer.error());
    co_return convert(*answer);
}

// A zero timestamp counts as no time and gives a null QDateTime, not 1 January 1970. Otherwise
// fractions below a millisecond are dropped: 2 seconds and 345,678,900 nanos give 2345 ms after
// the epoch, in UTC.
QDateTime dateTime(const google::protobuf::Timestamp& time) {
    if (time.seconds() == 0 && time.nanos() == 0) return {};
    return QDateTime::fromMSecsSinceEpoch(
        google::protobuf::util::TimeUtil::TimestampToMilliseconds(time), Qt::UTC);
}

OutboundInfo toOutbound(const pcore::OutboundInfo& info) {
    // When `ipinfo` is absent, protobuf returns its default instance, so the texts below come out
    // empty and the numbers 0; a latitude and longitude of 0 can therefore also mean that no
    // position was given.
    const pcore::IpInfo& ip = info.ipinfo();
    return OutboundInfo{
        .tag = text(info.tag()),
        .type = text(info.type()),
        .urlTestTime = info.has_urltesttime() ? dateTime(info.urltesttime()) : QDateTime(),
        .urlTestDelay = info.urltestdelay(),
        .ipInfo = IpInfo{.ip = text(ip.ip()),
                         .countryCode = text(ip.country_code()),
                         .region = text(ip.region()),
                         .city = text(ip.city()),
                         .asn = ip.asn(),
                         .org = text(ip.org()),
                         .latitude = ip.latitude(),
                         .longitude = ip.longitude(),
                         .postalCode = text(ip.postal_code())},
        .isSelected = info.isselected(),
        .isGroup = info.isgroup(),
        .isSecure = info.issecure(),
        .isVisible = info.isvisible(),
        .port = info.port(),
        .host = text(info.host()),
        .tagDisplay = text(info.tagdisplay()),
        .groupSelectedTag = text(info.groupselectedtag()),
        .groupSelectedTagDisplay = text(info.groupselectedtagdisplay()),
        .upload = info.upload(),
        .download = info.download(),
        .detour = text(info.detour()),
    };
}

}  // namespace

// The client keeps the secret and adds it to each call, so the methods below need not handle it.
GrpcCoreApi::GrpcCoreApi(const std::shared_ptr<grpc::Channel>& channel, std::string secret)
    : m_client(channel, std::move(secret)) {}

// `MessageType_Name` gives an empty string for a number it does not know; such numbers were
// already set to 0 when the answer was received.
CoreInfo GrpcCoreApi::toCoreInfo(const pcore::CoreInfoResponse& response) {
    return CoreInfo{response.corestate(), response.messagetype(),
                    text(pcore::MessageType_Name(response.messagetype())),
                    text(response.message())};
}

CoreResponse GrpcCoreApi::toCoreResponse(const pcore::ParseResponse& response) {
    return CoreResponse{response.responsecode(),
                        text(pcommon::ResponseCode_Name(response.responsecode())),
                        text(response.message())};
}

// Same result as the overload above, but this message calls its code field `code` instead of
// `responsecode`.
CoreResponse GrpcCoreApi::toCoreResponse(const pcommon::Response& response) {
    return CoreResponse{response.code(), text(pcommon::ResponseCode_Name(response.code())),
                        text(response.message())};
}

// The members are set by position and the first three are all QStrings, so a changed order would
// still compile. Here the access token comes before the account id, the reverse of
// `generateWarpConfig`'s parameters. The JSON step can throw.
WarpGenerationResult GrpcCoreApi::toWarpGeneration(const pcore::WarpGenerationResponse& response) {
    return WarpGenerationResult{
        text(response.account().accesstoken()),
        text(response.account().accountid()),
        text(response.log()),
        CoreMessages::wireguardConfigJson(response.config()),
    };
}

// The level is carried over by number, so both enumerations must give the same number to the same
// level; `logListener` relies on this in the other direction.
CoreLogMessage GrpcCoreApi::toLogMessage(const pcore::LogMessage& message) {
    return CoreLogMessage{static_cast<CoreLogLevel>(message.level()), text(message.message())};
}

OutboundGroups GrpcCoreApi::toGroups(const pcore::OutboundGroupList& list) {
    OutboundGroups groups;
    groups.reserve(static_cast<std::size_t>(list.items_size()));
    for (const pcore::OutboundGroup& group : list.items()) {
        // The last member, the items, starts empty and is filled through `added`. That reference
        // stays valid because nothing is appended to `groups` until the next round.
        OutboundGroup& added = groups.emplace_back(OutboundGroup{text(group.tag()),
                                                                 text(group.type()),
                                                                 text(group.selected()),
                                                                 group.selectable(),
                                                                 group.is_expand(),
                                                                 {}});
        added.items.reserve(static_cast<std::size_t>(group.items_size()));
        for (const pcore::OutboundInfo& item : group.items())
            added.items.push_back(toOutbound(item));
    }
    return groups;
}

// The JSON goes out as it is; it is not parsed on this side.
Fallible<CoreInfo> GrpcCoreApi::changePelmarkSettings(QString settingsJson) const {
    pcore::ChangePelmarkSettingsRequest request;
    request.set_pelmarksettingsjson(bytes(settingsJson));
    return converted(m_client.changePelmarkSettings(std::move(request)), &toCoreInfo);
}

Fallible<CoreResponse> GrpcCoreApi::parse(CoreParseRequest request) const {
    pcore::ParseRequest call;
    call.set_content(bytes(request.content));
    call.set_configpath(bytes(request.configPath));
    call.set_temppath(bytes(request.tempPath));
    call.set_debug(request.debug);
    // `toCoreResponse` is overloaded, so the compiler cannot deduce the result type from its
    // address; naming both types selects the ParseResponse overload. `urlTest` does the same for
    // the other one.
    return converted<pcore::ParseResponse, CoreResponse>(m_client.parse(std::move(call)),
                                                         &toCoreResponse);
}

Fallible<WarpGenerationResult> GrpcCoreApi::generateWarpConfig(QString licenseKey,
                                                               QString accountId,
                                                               QString accessToken) const {
    pcore::GenerateWarpConfigRequest request;
    request.set_licensekey(bytes(licenseKey));
    request.set_accountid(bytes(accountId));
    request.set_accesstoken(bytes(accessToken));
    return converted(m_client.generateWarpConfig(std::move(request)), &toWarpGeneration);
}

Fallible<CoreResponse> GrpcCoreApi::urlTest(QString tag) const {
    pcore::UrlTestRequest request;
    request.set_tag(bytes(tag));
    return converted<pcommon::Response, CoreResponse>(m_client.urlTest(std::move(request)),
                                                      &toCoreResponse);
}

// The level is only sent along with the request; messages that arrive are not filtered here.
Stream<CoreLogMessage> GrpcCoreApi::logListener(CoreLogLevel level) const {
    pcore::LogRequest request;
    request.set_level(static_cast<pcore::LogLevel>(level));
    return m_client.logListener(std::move(request)).map(&toLogMessage);
}

// Each message is converted to a complete new set of groups; nothing is merged with the one
// before.
Stream<OutboundGroups> GrpcCoreApi::mainOutboundsInfo() const {
    return m_client.mainOutboundsInfo(pcommon::Empty()).map(&toGroups);
}

}  // namespace quillon
