/*
 * Answers the engine's gRPC calls: it stores options, completes configurations, generates WARP
 * configurations, tests outbounds and streams log lines and outbound groups. Parse completes a
 * file with the stored options and loads the resulting outbounds into the board, which UrlTest
 * takes its targets from and records delays in, and which MainOutboundsInfo streams from. Handlers
 * check the secret before anything else. m_mutex guards the options and the prepared failures. A
 * refused settings, parse or test request usually travels in the response with an OK status, while
 * a wrong secret, a failed WARP generation and a cancelled test use the gRPC status.
 */
#include "core_service.hpp"

#include "config_completer.hpp"
#include "delay_prober.hpp"
#include "pelmark_core.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace quillon::platform::pelmark {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The streams wake when a line or a change comes; this wait only bounds how
// long a call the client dropped keeps its thread (the sync API tells of a
// cancel only when asked), so an idle engine wakes twice a minute, not ten
// times a second.
constexpr auto kStreamPoll = std::chrono::seconds(30);
constexpr auto kProbeTimeout = std::chrono::milliseconds(3000);
// 16777216 bytes; a file of exactly this size is still accepted.
constexpr std::uintmax_t kMaxConfigSize = 16 * 1024 * 1024;

// The methods that call takeFailure. A name added here without such a call would be accepted by
// failNext and have no effect.
const char* const kFailableMethods[] = {"ChangePelmarkSettings", "Parse", "GenerateWarpConfig",
                                        "UrlTest"};

// Parser messages quote the input; configurations hold passwords, so only the
// position is told.
std::string jsonError(const char* what, const nlohmann::json::parse_error& error) {
    return std::string(what) + " is not valid JSON (at byte " + std::to_string(error.byte) + ")";
}

std::ifstream openConfig(const fs::path& path) {
    std::error_code error;
    // Looking at the file type before opening keeps a directory or a named pipe out; opening a
    // pipe could block the call.
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        throw std::invalid_argument("cannot read \"" + path.string() + "\": not a readable file");
    // When the size cannot be read, file_size gives the largest uintmax_t, so that case is refused
    // here too.
    if (fs::file_size(path, error) > kMaxConfigSize)
        throw std::invalid_argument("\"" + path.string() + "\" is too large for a configuration");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read \"" + path.string() + "\"");
    return in;
}

// Written beside the target by `write` and renamed over it, so readers never
// see half a file; nothing is left behind when `write` throws. A configuration
// holds server credentials: the file is created for its owner alone
// (mkstemp's mode), never with the umask's.
template <class Write>
void writeAtomically(const fs::path& path, Write&& write) {
    // The temporary name is in the target's own directory, because a rename replaces a file in one
    // step only within one file system. mkostemp overwrites the six X characters in place, hence
    // the modifiable string.
    std::string name = path.string() + ".part-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw std::invalid_argument("cannot write \"" + path.string() + "\"");
    ::close(fd);
    const fs::path temporary = name;
    {
        // Opening the file made above keeps its mode.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        try {
            write(out);
        } catch (...) {
            // The exception goes on with its own type, which Parse needs to tell a JSON error from
            // the others.
            out.close();
            fs::remove(temporary);
            throw;
        }
        // Closing flushes the last buffered bytes, so a full disk may show up only now; the stream
        // has to be tested after this and before the rename.
        out.close();
        if (!out) {
            fs::remove(temporary);
            throw std::invalid_argument("cannot write \"" + path.string() + "\"");
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary);
        throw std::invalid_argument("cannot write \"" + path.string() + "\": " + error.message());
    }
}

}  // namespace

// The log is shared with the runtime, not owned, and must outlive the service.
CoreService::CoreService(std::string secret, PathGuard paths, CoreLog& log)
    : m_secret(std::move(secret)), m_paths(std::move(paths)), m_log(log) {}

void CoreService::stop() {
    // Set before the board is closed, so code that the closing wakes can already see it.
    m_stopping = true;
    m_board.close();
}

// Prepares one failure for the next call of the method. A second message set before that call
// replaces the first.
bool CoreService::failNext(const std::string& method, std::string message) {
    if (std::find(std::begin(kFailableMethods), std::end(kFailableMethods), method) ==
        std::end(kFailableMethods))
        return false;
    std::lock_guard lock(m_mutex);
    m_failures[method] = std::move(message);
    return true;
}

// Removes the failure as it hands it out, so one prepared failure affects one call.
std::optional<std::string> CoreService::takeFailure(const std::string& method) {
    std::lock_guard lock(m_mutex);
    const auto it = m_failures.find(method);
    if (it == m_failures.end()) return std::nullopt;
    auto message = std::move(it->second);
    m_failures.erase(it);
    return message;
}

// Gives a copy made under the lock, so a completion that is running keeps its options when
// ChangePelmarkSettings replaces them.
EngineOptions CoreService::options() const {
    std::lock_guard lock(m_mutex);
    return m_options;
}

bool CoreService::authorized(grpc::ServerContext* context, const char* method) {
    const auto& metadata = context->client_metadata();
    const auto it = metadata.find(PELMARK_CORE_SECRET_METADATA);
    // The lengths must match first, because CRYPTO_memcmp reads m_secret.size() bytes from both
    // sides. Its running time does not depend on where the bytes differ, unlike that of an
    // ordinary comparison.
    if (it != metadata.end() && it->second.size() == m_secret.size() &&
        CRYPTO_memcmp(it->second.data(), m_secret.data(), m_secret.size()) == 0)
        return true;
    m_log.warning(std::string("refused a ") + method + " call without the core secret");
    return false;
}

// Returns from the handler that uses it, so it has to be a statement of its own at the top, where
// a variable named context is in scope. The semicolon at the place of use ends the return.
#define QUILLON_REQUIRE_SECRET(method) \
    if (!authorized(context, method))  \
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing or wrong core secret")

grpc::Status CoreService::ChangePelmarkSettings(grpc::ServerContext* context,
                                                const pcore::ChangePelmarkSettingsRequest* request,
                                                pcore::CoreInfoResponse* response) {
    QUILLON_REQUIRE_SECRET("ChangePelmarkSettings");
    response->set_corestate(pcore::STOPPED);
    // Refusals are told in the response, with an OK status, so the client has to look at the
    // message type.
    auto refuse = [&](pcore::MessageType type, const std::string& message) {
        m_log.warning("options refused: " + message);
        response->set_messagetype(type);
        response->set_message(message);
        return grpc::Status::OK;
    };
    if (auto failure = takeFailure("ChangePelmarkSettings"))
        return refuse(pcore::ERROR_BUILDING_CONFIG, *failure);

    Json document;
    try {
        document = Json::parse(request->pelmarksettingsjson());
    } catch (const nlohmann::json::parse_error& error) {
        return refuse(pcore::ERROR_PARSING_CONFIG, jsonError("the options document", error));
    }
    // Valid JSON can also be an array or a bare number such as 3, which holds no options.
    if (!document.is_object())
        return refuse(pcore::ERROR_PARSING_CONFIG, "the options document must be a JSON object");
    try {
        // The options are built before the lock is taken. When fromJson throws, m_options has not
        // been touched and the earlier options stay in force.
        auto options = EngineOptions::fromJson(document);
        std::lock_guard lock(m_mutex);
        m_options = std::move(options);
    } catch (const std::invalid_argument& error) {
        return refuse(pcore::ERROR_BUILDING_CONFIG, error.what());
    }
    // The document holds WARP credentials: it is never logged.
    m_log.info("options updated");
    response->set_messagetype(pcore::EMPTY);
    return grpc::Status::OK;
}

grpc::Status CoreService::Parse(grpc::ServerContext* context, const pcore::ParseRequest* request,
                                pcore::ParseResponse* response) {
    QUILLON_REQUIRE_SECRET("Parse");
    auto fail = [&](const std::string& message) {
        m_log.warning("parse failed: " + message);
        response->set_responsecode(pcommon::FAILED);
        response->set_message(message);
        return grpc::Status::OK;
    };
    if (auto failure = takeFailure("Parse")) return fail(*failure);
    try {
        // Both paths come from the client and go through the guard before any file is opened; a
        // path it rejects by throwing ends in the outer catch.
        const auto input = m_paths.resolve(request->temppath());
        const auto output = m_paths.resolve(request->configpath());
        std::ifstream in = openConfig(input);
        CompletedOutbounds outbounds;
        // parse_error is also a std::exception. Without this inner catch the outer one would put
        // the parser's own text, which quotes the input, into the log and the response.
        try {
            writeAtomically(output, [&](std::ostream& out) {
                outbounds = ConfigCompleter(options()).complete(in, out);
            });
        } catch (const nlohmann::json::parse_error& error) {
            return fail(jsonError("the configuration", error));
        }
        // Counted before the move, after which the map's contents can no longer be relied on.
        const auto count = outbounds.byTag.size();
        // Reached only when the output file is in place, so a failed parse leaves the board with
        // the outbounds it had.
        m_board.load(std::move(outbounds));
        m_log.info("parsed " + input.filename().string() + " into " + output.filename().string() +
                   " (" + std::to_string(count) + " outbounds)");
        response->set_responsecode(pcommon::OK);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return grpc::Status::OK;
}

grpc::Status CoreService::GenerateWarpConfig(grpc::ServerContext* context,
                                             const pcore::GenerateWarpConfigRequest* request,
                                             pcore::WarpGenerationResponse* response) {
    QUILLON_REQUIRE_SECRET("GenerateWarpConfig");
    // A prepared failure skips the generation and ends in the same log line and status as a real
    // one.
    std::string failure = takeFailure("GenerateWarpConfig").value_or("");
    if (failure.empty()) {
        // Server threads may still run when the process exits; their
        // OpenSSL state is not left to thread exit.
        const std::unique_ptr<void, void (*)(void*)> releaseThreadState(
            this, [](void*) { OPENSSL_thread_stop(); });
        // An exception is turned into text here so that both ways of failing share the return at
        // the end.
        try {
            *response = m_warp.generate(*request);
            m_log.info("WARP: " + response->log());
            return grpc::Status::OK;
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    m_log.warning("WARP generation failed: " + failure);
    return grpc::Status(grpc::StatusCode::INTERNAL, failure);
}

grpc::Status CoreService::UrlTest(grpc::ServerContext* context,
                                  const pcore::UrlTestRequest* request,
                                  pcommon::Response* response) {
    QUILLON_REQUIRE_SECRET("UrlTest");
    auto fail = [&](const std::string& message) {
        m_log.warning("url test failed: " + message);
        response->set_code(pcommon::FAILED);
        response->set_message(message);
        return grpc::Status::OK;
    };
    if (auto failure = takeFailure("UrlTest")) return fail(*failure);
    std::vector<ProbeTarget> targets;
    try {
        targets = m_board.targets(request->tag());
    } catch (const std::invalid_argument& error) {
        return fail(error.what());
    }
    // Blocks this server thread while probing; the callback lets the prober ask whether the call
    // has been dropped.
    const auto delays = DelayProber(kProbeTimeout).probe(targets, [&] { return gone(context); });
    // Asked again before anything is recorded, so the results of an abandoned test do not reach
    // the board.
    if (gone(context))
        return grpc::Status(grpc::StatusCode::CANCELLED, "the url test was cancelled");

    std::vector<std::pair<std::string, std::optional<int>>> results;
    int reached = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Delays are matched to targets by index, and an empty one stands for an outbound that was
        // not reached. Three targets with delays of 40, none and 95 give "2 of 3".
        results.emplace_back(targets[i].tag, delays[i]);
        reached += delays[i].has_value();
    }
    m_board.record(results);
    m_log.info("url test: " + std::to_string(reached) + " of " + std::to_string(targets.size()) +
               " outbounds reached");
    response->set_code(pcommon::OK);
    return grpc::Status::OK;
}

grpc::Status CoreService::LogListener(grpc::ServerContext* context,
                                      const pcore::LogRequest* request,
                                      grpc::ServerWriter<pcore::LogMessage>* writer) {
    QUILLON_REQUIRE_SECRET("LogListener");
    // This shared pointer is what keeps the subscription alive, as the log's is weak; returning
    // from the call ends it.
    const auto subscription = m_log.subscribe(request->level());
    while (!gone(context) && !subscription->closed()) {
        // An empty result after the poll time only leads back to the loop's conditions, which is
        // where a dropped call is noticed.
        for (const auto& entry : subscription->take(kStreamPoll)) {
            pcore::LogMessage message;
            message.set_level(entry.level);
            message.set_type(pcore::CORE);
            message.set_message(entry.message);
            setTimestamp(message.mutable_time(), entry.time);
            // Write gives false once the stream is broken, so the entries left in this batch are
            // given up.
            if (!writer->Write(message)) return grpc::Status::OK;
        }
    }
    return grpc::Status::OK;
}

grpc::Status CoreService::MainOutboundsInfo(grpc::ServerContext* context, const pcommon::Empty*,
                                            grpc::ServerWriter<pcore::OutboundGroupList>* writer) {
    QUILLON_REQUIRE_SECRET("MainOutboundsInfo");
    // Kept outside the loop so that it carries over from one wait to the next.
    std::uint64_t seen = 0;
    while (!gone(context)) {
        // A wait that brings no groups goes round again to check for a dropped call; only a failed
        // write leaves the loop from here.
        if (auto groups = m_board.waitNewer(seen, kStreamPoll); groups && !writer->Write(*groups))
            break;
    }
    return grpc::Status::OK;
}

#undef QUILLON_REQUIRE_SECRET

}  // namespace quillon::platform::pelmark
