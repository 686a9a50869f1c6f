/*
 * Tests the engine core from outside, through its C entry points and its gRPC methods, and checks
 * the answers together with the files it leaves in its directories. Most tests share a fixture
 * that starts the engine and wraps the calls: options are set first, a parse then completes a
 * configuration from them, and that configuration is what the URL test measures and the group
 * stream reports. The setup tests do without the fixture because they need an engine that is not
 * running yet.
 */
#include "core_harness.hpp"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include "pelmark_core.h"

#include <QCoreApplication>
#include <QProcess>

#include <functional>
#include <optional>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// No teardown stops the engine, and a second start is refused with "already runs", so a test of
// this fixture counts on having a process to itself.
class PelmarkCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without an
        // engine. The stub comes second because the port is settled by the setup.
        ASSERT_EQ(m_core.setup(), "");
        m_stub = m_core.core();
    }

    // Refused options come back inside a call whose status is OK, so the caller has to look at the
    // message type. A broken call is noted as a failure, and the test goes on with an empty
    // response.
    pcore::CoreInfoResponse changeOptions(const std::string& document) {
        grpc::ClientContext context;
        m_core.authorize(context);
        pcore::ChangePelmarkSettingsRequest request;
        request.set_pelmarksettingsjson(document);
        pcore::CoreInfoResponse response;
        const auto status = m_stub->ChangePelmarkSettings(&context, request, &response);
        EXPECT_TRUE(status.ok()) << status.error_message();
        return response;
    }

    // As with the options, a refused file is reported in the response code and message, while the
    // status stays OK. Tests of refusals rely on that: a gRPC error here would fail them.
    pcore::ParseResponse parse(const fs::path& input, const fs::path& output) {
        grpc::ClientContext context;
        m_core.authorize(context);
        pcore::ParseRequest request;
        request.set_temppath(input.string());
        request.set_configpath(output.string());
        pcore::ParseResponse response;
        const auto status = m_stub->Parse(&context, request, &response);
        EXPECT_TRUE(status.ok()) << status.error_message();
        return response;
    }

    // Writes `config` as the profile file and parses it into current-config.json.
    Json parseConfig(const Json& config) {
        // The two paths are the same for each call, so a later parse replaces the earlier result,
        // and two runs can be compared by reading the output between them.
        const auto input = m_core.working() / "profile.json";
        const auto output = m_core.working() / "current-config.json";
        writeText(input, config.dump());
        const auto response = parse(input, output);
        EXPECT_EQ(response.responsecode(), pcommon::OK) << response.message();
        return Json::parse(readText(output));
    }

    // A test that cannot run, for example before a configuration was parsed or for an unknown
    // group, gives FAILED in the response and still an OK status.
    pcommon::Response urlTest(const std::string& tag = "") {
        grpc::ClientContext context;
        m_core.authorize(context);
        pcore::UrlTestRequest request;
        request.set_tag(tag);
        pcommon::Response response;
        const auto status = m_stub->UrlTest(&context, request, &response);
        EXPECT_TRUE(status.ok()) << status.error_message();
        return response;
    }

    // Returns the status unchecked, unlike the other wrappers, because this method reports its
    // failure as a gRPC error and the response has no code to look at.
    grpc::Status generateWarp(const pcore::GenerateWarpConfigRequest& request,
                              pcore::WarpGenerationResponse& response) {
        grpc::ClientContext context;
        m_core.authorize(context);
        return m_stub->GenerateWarpConfig(&context, request, &response);
    }

    CoreHarness m_core;
    std::unique_ptr<pcore::Core::Stub> m_stub;
};

// One proxy and nothing else: no group, DNS, inbounds or route, so whatever more a parsed result
// holds was added by the engine. Json::array keeps the single outbound inside a list.
const Json kMinimalConfig = {
    {"outbounds", Json::array({{{"type", "vless"},
                                {"tag", "proxy-a"},
                                {"server", "proxy.example"},
                                {"server_port", 443},
                                {"uuid", "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"}}})}};

TEST_F(PelmarkCoreTest, AnswersHelloWithoutTheSecretAndProvesItHoldsIt) {
    const std::string keyed(32, '\x01');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The expected proof is worked out here on its own: HMAC-SHA256 over the raw challenge bytes,
    // with the text of the secret as the key. That gives 32 bytes.
    HMAC(EVP_sha256(), m_core.secret().data(), int(m_core.secret().size()),
         reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size(), digest, &size);
    // The challenge, and the proof it gets: none without a challenge, nor for
    // one longer than a caller needs.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {keyed, std::string(reinterpret_cast<const char*>(digest), size)},
        {std::string(65, 'c'), ""},
    };
    // Hello is called without authorize(), and it succeeds in all three cases. The 65-byte
    // challenge is not an error either: the greeting comes back as usual and just the proof is
    // left out.
    for (const auto& [challenge, proof] : cases) {
        grpc::ClientContext context;
        hello::HelloRequest request;
        request.set_name("test");
        request.set_challenge(challenge);
        hello::HelloResponse response;
        const auto status = m_core.hello()->SayHello(&context, request, &response);
        ASSERT_TRUE(status.ok()) << status.error_message();
        EXPECT_NE(response.message().find("test"), std::string::npos);
        // Prints the length of the challenge and not its text: 0, 32 or 65 is enough to tell the
        // cases apart.
        EXPECT_EQ(response.proof(), proof) << challenge.size();
    }
}

TEST_F(PelmarkCoreTest, RefusesEveryCoreCallWithoutTheRightSecret) {
    using Call = std::function<grpc::Status(grpc::ClientContext&)>;
    // Each entry makes its call with a context prepared by the loop below and returns the final
    // status. The requests are mostly empty, which is enough because the secret has to be refused
    // before the content matters.
    const std::vector<std::pair<const char*, Call>> calls = {
        {"ChangePelmarkSettings",
         [&](grpc::ClientContext& c) {
             pcore::ChangePelmarkSettingsRequest request;
             request.set_pelmarksettingsjson("{}");
             pcore::CoreInfoResponse response;
             return m_stub->ChangePelmarkSettings(&c, request, &response);
         }},
        {"Parse",
         [&](grpc::ClientContext& c) {
             pcore::ParseResponse response;
             return m_stub->Parse(&c, pcore::ParseRequest(), &response);
         }},
        {"GenerateWarpConfig",
         [&](grpc::ClientContext& c) {
             pcore::WarpGenerationResponse response;
             return m_stub->GenerateWarpConfig(&c, pcore::GenerateWarpConfigRequest(), &response);
         }},
        {"UrlTest",
         [&](grpc::ClientContext& c) {
             pcommon::Response response;
             return m_stub->UrlTest(&c, pcore::UrlTestRequest(), &response);
         }},
        {"LogListener",
         [&](grpc::ClientContext& c) {
             auto reader = m_stub->LogListener(&c, pcore::LogRequest());
             pcore::LogMessage message;
             // A streaming call has its status only at the end, so the messages are read off
             // first. The same goes for the group stream below.
             while (reader->Read(&message)) {
             }
             return reader->Finish();
         }},
        {"MainOutboundsInfo",
         [&](grpc::ClientContext& c) {
             auto reader = m_stub->MainOutboundsInfo(&c, pcommon::Empty());
             pcore::OutboundGroupList list;
             while (reader->Read(&list)) {
             }
             return reader->Finish();
         }},
    };
    for (const auto& [name, call] : calls) {
        for (const char* secret : {static_cast<const char*>(nullptr), "wrong", ""}) {
            grpc::ClientContext context;
            // A stream that was let in by mistake would stay open. The deadline ends it after 10
            // seconds with another code, so the test fails instead of hanging.
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            // The pointer is tested, not the text: null sends no metadata at all, while "" sends
            // the entry with an empty value. With "wrong" that makes three refusals for each of
            // the six methods.
            if (secret) context.AddMetadata(PELMARK_CORE_SECRET_METADATA, secret);
            EXPECT_EQ(call(context).error_code(), grpc::StatusCode::UNAUTHENTICATED)
                << name << " with secret " << (secret ? secret : "(none)");
        }
    }
    // Read after all the refused calls, so neither the start nor a refusal may have written the
    // real secret to the log.
    EXPECT_EQ(readText(m_core.working() / "box.log").find(m_core.secret()), std::string::npos);
}

TEST_F(PelmarkCoreTest, KeepsValidOptionsAndRefusesBadOnes) {
    // Port 20808 is the mark looked for at the end: if a refused document replaced these options,
    // the parsed configuration would show another port.
    const auto accepted = changeOptions(
        R"({"mixed-port": 20808, "warp": {"license-key": "do-not-log", "wireguard-config": ""}})");
    EXPECT_EQ(accepted.messagetype(), pcore::EMPTY) << accepted.message();

    struct Refusal {
        const char* document;
        pcore::MessageType type;
        const char* says;
    };
    // The first two documents cannot be read as an object and give a parsing error; the rest are
    // well-formed with a bad value and give a building error. "20808" is refused for being a
    // string although it spells a valid port, and 70000 for lying above 65535.
    for (const auto& [document, type, says] : {
             Refusal{"{\"mixed-port\": ", pcore::ERROR_PARSING_CONFIG, "not valid JSON"},
             Refusal{"[1, 2]", pcore::ERROR_PARSING_CONFIG, "JSON object"},
             Refusal{R"({"mixed-port": "20808"})", pcore::ERROR_BUILDING_CONFIG, "mixed-port"},
             Refusal{R"({"mixed-port": 70000})", pcore::ERROR_BUILDING_CONFIG, "mixed-port"},
             Refusal{R"({"log-level": "loud"})", pcore::ERROR_BUILDING_CONFIG, "log-level"},
             Refusal{R"({"rules": [{"outbound": "elsewhere"}]})", pcore::ERROR_BUILDING_CONFIG,
                     "outbound"},
         }) {
        const auto refused = changeOptions(document);
        EXPECT_EQ(refused.messagetype(), type) << document;
        EXPECT_NE(refused.message().find(says), std::string::npos) << refused.message();
    }

    // The refusals left the accepted options in place.
    const auto config = parseConfig(kMinimalConfig);
    // The mixed inbound is the last one, after a tun inbound if there is one, hence back().
    EXPECT_EQ(config["inbounds"].back()["listen_port"], 20808);
    EXPECT_EQ(readText(m_core.working() / "box.log").find("do-not-log"), std::string::npos);
}

TEST_F(PelmarkCoreTest, ParseCompletesAMinimalConfigurationFromTheOptions) {
    // Each option set here is looked for below in its place in the result, with values picked to
    // be recognised, such as an MTU of 1400.
    changeOptions(R"({"remote-dns-address": "tls://9.9.9.9", "ipv6-mode": "prefer_ipv4",
                      "bypass-lan": true, "mixed-port": 2080, "mtu": 1400, "tun-implementation": "system",
                      "rules": [{"domains": "example.org, example.net", "outbound": "bypass"}]})");
    const auto config = parseConfig(kMinimalConfig);

    // What the app takes for a complete configuration.
    ASSERT_TRUE(config["inbounds"].is_array() && !config["inbounds"].empty());
    ASSERT_TRUE(config["route"].is_object());
    ASSERT_TRUE(config["dns"].is_object());

    EXPECT_EQ(config["inbounds"][0]["type"], "tun");
    EXPECT_EQ(config["inbounds"][0]["mtu"], 1400);
    EXPECT_EQ(config["inbounds"][0]["stack"], "system");
    EXPECT_EQ(config["inbounds"][1]["type"], "mixed");
    EXPECT_EQ(config["inbounds"][1]["listen_port"], 2080);
    EXPECT_EQ(config["dns"]["servers"][0]["address"], "tls://9.9.9.9");
    EXPECT_EQ(config["dns"]["servers"][0]["detour"], "select");
    EXPECT_EQ(config["dns"]["strategy"], "prefer_ipv4");

    const auto& outbounds = config["outbounds"];
    EXPECT_EQ(outbounds[0]["type"], "selector");
    // The order is part of the check: the generated selector comes first and lists the proxy, the
    // given outbound follows unchanged, and the direct outbound is added last.
    EXPECT_EQ(outbounds[0]["outbounds"], Json::array({"proxy-a"}));
    EXPECT_EQ(outbounds[1], kMinimalConfig["outbounds"][0]);
    EXPECT_EQ(outbounds[2], Json({{"type", "direct"}, {"tag", "direct"}}));

    EXPECT_EQ(config["route"]["final"], "select");
    const auto& rules = config["route"]["rules"];
    // The rule may stand anywhere in the list, but ordered_json compares objects field by field in
    // order, so its fields must come in just this order. It stems from bypass-lan.
    EXPECT_NE(std::find(rules.begin(), rules.end(),
                        Json({{"ip_is_private", true}, {"outbound", "direct"}})),
              rules.end());
    // One option rule turns into one route rule: the text "example.org, example.net" is split at
    // the comma and trimmed into two suffixes, and the outbound "bypass" becomes "direct".
    EXPECT_NE(std::find(rules.begin(), rules.end(),
                        Json({{"domain_suffix", {"example.org", "example.net"}},
                              {"outbound", "direct"}})),
              rules.end());

    // The same input and options give the same bytes.
    const auto first = readText(m_core.working() / "current-config.json");
    parseConfig(kMinimalConfig);
    EXPECT_EQ(readText(m_core.working() / "current-config.json"), first);
}

TEST_F(PelmarkCoreTest, ParseKeepsWhatTheConfigurationAlreadyHas) {
    // Fills in by hand the sections that the engine would otherwise add, each with content that
    // differs from what it would generate.
    Json given = kMinimalConfig;
    given["dns"] = {{"servers", Json::array({{{"tag", "own"}, {"address", "8.8.4.4"}}})}};
    given["inbounds"] =
        Json::array({{{"type", "mixed"}, {"tag", "own-in"}, {"listen_port", 1080}}});
    given["route"] = {{"final", "proxy-a"}};
    given["outbounds"].push_back(
        {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", {"proxy-a"}}});
    given["experimental"] = {{"cache_file", {{"enabled", true}}}};

    const auto config = parseConfig(given);
    // Whole sections are compared, so a given section is kept as it is, with nothing merged into
    // it, not even a missing DNS strategy or a tun inbound.
    EXPECT_EQ(config["dns"], given["dns"]);
    EXPECT_EQ(config["inbounds"], given["inbounds"]);
    EXPECT_EQ(config["route"], given["route"]);
    EXPECT_EQ(config["outbounds"], given["outbounds"]);  // it has a group: no selector added
    EXPECT_EQ(config["experimental"], given["experimental"]);
    // The log section was not given and is still added: a section is filled in on its own account,
    // whatever else the configuration brings.
    EXPECT_TRUE(config.contains("log"));
}

TEST_F(PelmarkCoreTest, ParseRefusesWhatIsNotAnEngineConfiguration) {
    struct Case {
        std::string text;
        const char* says;
    };
    const Json proxy = kMinimalConfig["outbounds"][0];
    // Puts the outbound under test behind a valid one, so the engine has to get past index 0 and
    // its messages name outbounds[1]. The valid one also supplies the tag "proxy-a" for the cases
    // on duplicates and group members.
    auto with = [&](Json outbound) {
        return Json({{"outbounds", Json::array({proxy, outbound})}}).dump();
    };
    // Each text is wrong in one point, so the words looked for show which check refused it. A
    // server_port of 0 is refused like a missing one.
    const std::vector<Case> cases = {
        {"{\"outbounds\": [", "not valid JSON"},
        {"[]", "JSON object"},
        {"{}", "no \"outbounds\""},
        {R"({"outbounds": []})", "empty"},
        {R"({"outbounds": {}})", "must be an array"},
        {with({{"tag", "x"}}), "outbounds[1] has no \"type\""},
        {with({{"type", "direct"}}), "outbounds[1] has no \"tag\""},
        {with({{"type", "teleport"}, {"tag", "x"}}), "unknown outbound type \"teleport\""},
        {with({{"type", "trojan"}, {"tag", "x"}, {"server", "h"}}), "server_port"},
        {with({{"type", "trojan"}, {"tag", "x"}, {"server", "h"}, {"server_port", 0}}),
         "server_port"},
        {with({{"type", "trojan"}, {"tag", "x"}, {"server_port", 443}}), "\"server\""},
        {with({{"type", "direct"}, {"tag", "proxy-a"}}), "used twice"},
        {with({{"type", "selector"}, {"tag", "s"}, {"outbounds", {"nowhere"}}}),
         "unknown outbound \"nowhere\""},
        {with({{"type", "selector"}, {"tag", "s"}, {"outbounds", {"proxy-a"}}, {"default", "x"}}),
         "default"},
        {Json({{"outbounds", kMinimalConfig["outbounds"]}, {"dns", "8.8.8.8"}}).dump(),
         "\"dns\" must be an object"},
        {Json({{"outbounds", kMinimalConfig["outbounds"]}, {"inbounds", {1}}}).dump(),
         "inbounds[0]"},
    };
    const auto input = m_core.working() / "profile.json";
    const auto output = m_core.working() / "current-config.json";
    for (const auto& [text, says] : cases) {
        writeText(input, text);
        const auto response = parse(input, output);
        EXPECT_EQ(response.responsecode(), pcommon::FAILED) << text;
        EXPECT_NE(response.message().find(says), std::string::npos)
            << text << " gave: " << response.message();
        // No case here succeeds, so the output must not exist after any of them; a file that was
        // written before the check would show up at once.
        EXPECT_FALSE(fs::exists(output)) << text;
    }
    // A missing input is an ordinary refusal too: parse() would record a failure if it came as a
    // gRPC error.
    EXPECT_EQ(parse(m_core.working() / "missing.json", output).responsecode(), pcommon::FAILED);
}

// Where JSON readers tend to differ. The engine reads each text as the
// library's own reader does: the same values, the same refusals at the same
// byte, and a layout that is that reader's dump(2) of what it read.
TEST_F(PelmarkCoreTest, ParseReadsTrickyJsonAsTheReferenceReader) {
    // uniqueKeys is false for the texts that repeat a key within an outbound. For those the values
    // read back are compared but not the layout. A repeated key outside the outbounds keeps the
    // default, so there the layout counts as well.
    struct Text {
        std::string text;
        bool uniqueKeys = true;
    };
    // No expected results are listed, since the reference reader decides about each value below.
    // For example, 01 is a syntax error with a byte position, 1e400 is a number out of range with
    // the reader's own message, and 1e-400 is accepted and read as zero.
    const std::vector<std::string> values = {
        // numbers
        "0", "-0", "-0.0", "1.0", "1E2", "1e-2", "18446744073709551615", "18446744073709551616",
        "-9223372036854775808", "-9223372036854775809", "123456789012345678901234567890", "0.1",
        "1.7976931348623157e308", "2.2250738585072011e-308", "5e-324", "1e-400", "0e400",
        "9007199254740993", "3.141592653589793238462643383279", "1e400", "-1e400", "01", "1.",
        ".5", "-", "+1", "1e", "NaN",
        // strings
        R"("\u0000")", R"("\ud83d\ude00")", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
        R"("\u00e9\uFFFF")", R"("\"\\\/\b\f\n\r\t")", R"("\u001f\u007f")", "\"\x7f\"",
        R"("\udc00")", R"("\ud800")", R"("\ud800\u0041")", R"("\ud800\udbff")", "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xc3\"", "\"\xff\"", "\"\x01\"",
        R"("\x")", R"("\u12")", "'a'",
        // structure
        "true", "null", "tru", "[]", "{}", "[1,]", "/* c */ 1", R"({"a" 1})",
        std::string(500, '[') + std::string(500, ']')};
    std::vector<Text> texts;
    for (const auto& value : values) {
        // Each value is tried in two places: inside an outbound, which the engine checks field by
        // field, and in a section it has no use for and just passes on.
        texts.push_back({R"({"outbounds": [{"type": "direct", "tag": "d", "x": )" + value + "}]}"});
        texts.push_back(
            {R"({"outbounds": [{"type": "direct", "tag": "d"}], "extra": {"x": )" + value + "}}"});
    }
    const std::string minimal = R"({"outbounds": [{"type": "direct", "tag": "d"}]})";
    texts.push_back({R"({"outbounds": [{"type": "direct", "tag": "d", "x": {"k": 1, "k": [2]}}]})",
                     false});
    texts.push_back({R"({"outbounds": [{"type": "direct", "tag": "d"}], "x": {"k": 1, "k": [2]}})"});
    texts.push_back({R"({"outbounds": [{"type": "socks", "tag": "s\u00e9\"", "server": "h",
                       "server_port": 1}, {"type": "tor", "tag": "t"}]})"});
    texts.push_back({R"({"outbounds": [{"type": "socks", "tag": "s", "server": "h",
                       "server_port": 0, "server_port": 1}]})",
                     false});
    // Here the surroundings of a valid text vary: a whole or a cut-off byte order mark in front,
    // something behind it, or no text at all. The zero byte needs the constructor with a length,
    // as the plain literal would end there.
    for (const std::string& text : {"\xef\xbb\xbf" + minimal, "\xef\xbb" + minimal,
                                    minimal + std::string("\0junk", 5), minimal + " {}",
                                    std::string(), std::string(" \n\t")})
        texts.push_back({text});

    const auto input = m_core.working() / "profile.json";
    const auto output = m_core.working() / "current-config.json";
    for (const auto& [text, uniqueKeys] : texts) {
        // Stays empty when the reference reader refuses the text; refusal then holds the message
        // the engine has to give.
        std::optional<Json> reference;
        std::string refusal;
        try {
            // The parse_error handler has to stand first, because the general one would catch that
            // type too and the byte position would be lost.
            reference = Json::parse(text);
        } catch (const nlohmann::json::parse_error& error) {
            refusal = "the configuration is not valid JSON (at byte " +
                      std::to_string(error.byte) + ")";
        } catch (const nlohmann::json::exception& error) {
            refusal = error.what();  // a number out of range
        }
        // A file left by the text before would pass for this one's output, or look like one
        // written despite a refusal.
        fs::remove(output);
        writeText(input, text);
        const auto response = parse(input, output);
        if (!reference) {
            EXPECT_EQ(response.message(), refusal) << text;
            EXPECT_FALSE(fs::exists(output)) << text;
            continue;
        }
        ASSERT_EQ(response.responsecode(), pcommon::OK) << text << " gave: " << response.message();
        const auto written = readText(output);
        const auto read = Json::parse(written);
        // Dumped texts are compared because values are too lenient: 1 and 1.0 are equal as JSON
        // values but differ when dumped. The last outbound is taken since a generated selector
        // comes before the given ones.
        EXPECT_EQ(read["outbounds"].back().dump(), (*reference)["outbounds"].back().dump()) << text;
        // A key that is missing on both sides gives null twice, so texts without these sections
        // pass this check unchanged.
        for (const char* key : {"extra", "x"})
            EXPECT_EQ(read.value(key, Json()).dump(), reference->value(key, Json()).dump()) << text;
        if (uniqueKeys) {
            EXPECT_EQ(written, read.dump(2)) << text;
        }
    }
}

TEST_F(PelmarkCoreTest, ParseStaysInsideItsDirectories) {
    const auto secretFile = m_core.outside() / "secret.json";
    // The file outside holds a valid configuration, so a refusal can come from its place alone and
    // not from its content.
    writeText(secretFile, kMinimalConfig.dump());
    const auto profile = m_core.working() / "profile.json";
    writeText(profile, kMinimalConfig.dump());
    fs::create_directories(m_core.working() / "configs");
    // Both links lie inside an engine directory and lead out of it, one as a folder on the way to
    // the output and one as the input file itself. Comparing path prefixes would let them through.
    fs::create_symlink(m_core.outside(), m_core.working() / "configs" / "link");
    fs::create_symlink(secretFile, m_core.temp() / "file-link.json");
    const auto inside = m_core.working() / "out.json";
    // The path begins with the working directory, yet the two ".." steps undo "configs" and the
    // directory itself, so it ends in "elsewhere" beside it.
    const auto escape =
        (m_core.working() / "configs" / ".." / ".." / "elsewhere" / "out.json").string();

    struct Case {
        std::string input;
        std::string output;
        const char* says;
    };
    // In each case one path is good and the other is not, so both the input and the output check
    // are covered. The working directory itself does not count as a place inside it.
    const std::vector<Case> cases = {
        {secretFile.string(), inside.string(), "outside"},
        {profile.string(), (m_core.outside() / "out.json").string(), "outside"},
        {profile.string(), escape, "outside"},
        {profile.string(), (m_core.working() / "configs" / "link" / "out.json").string(),
         "outside"},
        {(m_core.temp() / "file-link.json").string(), inside.string(), "outside"},
        {"profile.json", inside.string(), "not absolute"},
        {profile.string(), "", "not absolute"},
        {profile.string(), m_core.working().string(), "outside"},
    };
    for (const auto& [input, output, says] : cases) {
        const auto response = parse(input, output);
        EXPECT_EQ(response.responsecode(), pcommon::FAILED) << input << " -> " << output;
        EXPECT_NE(response.message().find(says), std::string::npos) << response.message();
    }
    // Checked once after all cases: none of the refusals may have written through the link, to the
    // outside path or to the good output path.
    EXPECT_FALSE(fs::exists(m_core.outside() / "out.json"));
    EXPECT_FALSE(fs::exists(inside));

    // Both directories serve, in either role.
    EXPECT_EQ(parse(profile, m_core.temp() / "out.json").responsecode(), pcommon::OK);
    // The input is the file that the call before wrote, so a completed configuration is itself
    // accepted as input.
    EXPECT_EQ(parse(m_core.temp() / "out.json", inside).responsecode(), pcommon::OK);
}

// Decodes padded base64 and gives an empty result for bad input, so a size check on it fails
// plainly.
std::vector<unsigned char> fromBase64(const std::string& text) {
    std::vector<unsigned char> out(text.size());
    const int size =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (size < 0) return {};
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so one byte is taken off for each
    // '='. A 32-byte key has 44 characters with one '=': 33 bytes are reported and 32 remain.
    out.resize(static_cast<std::size_t>(size) - std::count(text.begin(), text.end(), '='));
    return out;
}

TEST_F(PelmarkCoreTest, GeneratesWarpAccountsAndKeepsGivenAccountFields) {
    pcore::WarpGenerationResponse fresh, again, kept;
    ASSERT_TRUE(generateWarp(pcore::GenerateWarpConfigRequest(), fresh).ok());
    // A second account from the same empty request shows that the id and the private key are made
    // anew and are not fixed values.
    ASSERT_TRUE(generateWarp(pcore::GenerateWarpConfigRequest(), again).ok());
    EXPECT_FALSE(fresh.account().accountid().empty());
    EXPECT_FALSE(fresh.account().accesstoken().empty());
    EXPECT_NE(fresh.account().accountid(), again.account().accountid());
    EXPECT_EQ(fromBase64(fresh.config().private_key()).size(), 32u);
    EXPECT_EQ(fromBase64(fresh.config().peer_public_key()).size(), 32u);
    EXPECT_NE(fresh.config().private_key(), again.config().private_key());
    EXPECT_FALSE(fresh.config().local_address_ipv4().empty());
    EXPECT_FALSE(fresh.config().local_address_ipv6().empty());
    EXPECT_FALSE(fresh.config().client_id().empty());
    EXPECT_FALSE(fresh.log().empty());

    pcore::GenerateWarpConfigRequest existing;
    existing.set_licensekey("licence-123");
    existing.set_accountid("account-1");
    existing.set_accesstoken("token-1");
    ASSERT_TRUE(generateWarp(existing, kept).ok());
    EXPECT_EQ(kept.account().accountid(), "account-1");
    EXPECT_EQ(kept.account().accesstoken(), "token-1");
    // The given id and token are kept, but the key is not tied to the account: a new one is made
    // for this request too.
    EXPECT_NE(kept.config().private_key(), fresh.config().private_key());

    const auto log = readText(m_core.working() / "box.log");
    // Covers secrets of both kinds, those sent in by the caller and those the engine made itself.
    for (const auto& secret : {kept.config().private_key(), std::string("token-1"),
                               std::string("licence-123"), fresh.account().accesstoken()})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Needs no engine and so no fixture: it looks at the generated message types alone.
TEST(PelmarkCoreMessages, WireguardConfigUsesItsJsonNamesInFieldOrder) {
    pcore::WarpWireguardConfig config;
    config.set_local_address_ipv4("172.16.0.2/32");
    config.set_private_key("key");
    std::string json;
    ASSERT_TRUE(google::protobuf::util::MessageToJsonString(config, &json).ok());
    // The address is set first but printed second, because the order follows the message
    // definition and not the calls. Fields that were not set are left out.
    EXPECT_EQ(json, R"({"private-key":"key","local-address-ipv4":"172.16.0.2/32"})");

    pcore::OutboundGroup group;
    group.set_is_expand(true);
    // MessageToJsonString appends to its output, so the first result has to be cleared away.
    json.clear();
    ASSERT_TRUE(google::protobuf::util::MessageToJsonString(group, &json).ok());
    EXPECT_EQ(json, R"({"IsExpand":true})");
}

TEST_F(PelmarkCoreTest, UrlTestMeasuresEachOutboundAndStreamsTheDelays) {
    EXPECT_EQ(urlTest().code(), pcommon::FAILED);  // no configuration yet

    StreamReader<pcore::OutboundGroupList> groups([&](grpc::ClientContext* context) {
        m_core.authorize(*context);
        return m_stub->MainOutboundsInfo(context, pcommon::Empty());
    });
    // The stream reports the current state as soon as it opens, here a list without groups. After
    // that the test takes one message for the parse and one for the URL test, in that order.
    const auto before = groups.next();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->items_size(), 0);

    // The dead port was bound and closed again, so nothing accepts a connection there. The other
    // socket stays open until the test ends.
    const LoopbackSocket alive(true), dead(false);
    auto outbound = [](const char* tag, int port) {
        return Json(
            {{"type", "socks"}, {"tag", tag}, {"server", "127.0.0.1"}, {"server_port", port}});
    };
    // The dead outbound is put first on purpose: it becomes the selected one, and the checks below
    // show that a failed measurement does not change that.
    parseConfig({{"outbounds",
                  Json::array({outbound("dead", dead.port()), outbound("alive", alive.port())})}});
    const auto loaded = groups.next();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->items_size(), 1);
    EXPECT_EQ(loaded->items(0).tag(), "select");
    ASSERT_EQ(loaded->items(0).items_size(), 2);
    // A delay of 0 stands for not measured yet.
    for (const auto& item : loaded->items(0).items())
        EXPECT_EQ(item.urltestdelay(), 0) << item.tag();

    const auto tested = urlTest();
    EXPECT_EQ(tested.code(), pcommon::OK) << tested.message();
    const auto measured = groups.next();
    ASSERT_TRUE(measured);
    std::map<std::string, int> delays;
    for (const auto& item : measured->items(0).items()) delays[item.tag()] = item.urltestdelay();
    // A loopback connection may take less than a millisecond, but the delay must be at least 1, as
    // 0 would read as not measured. A tag missing from the list gives 0 here and fails both this
    // check and the one for "dead".
    EXPECT_GE(delays["alive"], 1);
    EXPECT_LE(delays["alive"], 65000);
    EXPECT_GT(delays["dead"], 65000);                      // a time-out to the app
    EXPECT_EQ(measured->items(0).items(0).tag(), "dead");  // the selected one comes first
    EXPECT_TRUE(measured->items(0).items(0).isselected());

    EXPECT_EQ(urlTest("select").code(), pcommon::OK);
    // Naming a group limits the test to it, and a name that no group has is a failure, not an
    // empty success.
    EXPECT_EQ(urlTest("no-such-group").code(), pcommon::FAILED);
}

TEST_F(PelmarkCoreTest, LogListenerStreamsBoxLogLinesFromItsLevelUp) {
    StreamReader<pcore::LogMessage> warnings([&](grpc::ClientContext* context) {
        m_core.authorize(*context);
        pcore::LogRequest request;
        request.set_level(pcore::WARNING);
        return m_stub->LogListener(context, request);
    });
    // The listener may attach after the first calls; repeat until it hears one.
    std::optional<pcore::LogMessage> message;
    // With 50 tries of 200 ms the wait ends after about 10 seconds. Each round logs an info line
    // before the warning, so if the level were ignored, the first message heard could be the info
    // line and the level check would fail.
    for (int attempt = 0; attempt < 50 && !message; ++attempt) {
        parseConfig(kMinimalConfig);                                       // info
        parse(m_core.working() / "missing.json", m_core.working() / "x");  // warning
        message = warnings.next(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(message);
    EXPECT_EQ(message->level(), pcore::WARNING);
    EXPECT_NE(message->message().find("parse failed"), std::string::npos) << message->message();
    EXPECT_GT(message->time().seconds(), 0);

    const auto log = readText(m_core.working() / "box.log");
    // The streamed text also stands in the log file, and the file holds the info line that the
    // stream held back, so the level applies to the listener and not to the log.
    EXPECT_NE(log.find(message->message()), std::string::npos);
    EXPECT_NE(log.find("INFO parsed profile.json"), std::string::npos);

    // The log stream has no end of its own, so it is cancelled before its status is asked for.
    warnings.context().TryCancel();
    const auto status = warnings.finished();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->error_code(), grpc::StatusCode::CANCELLED);
}

TEST_F(PelmarkCoreTest, ALogListenerGetsABurstWholeAndInOrderWhenAnotherIsCancelled) {
    auto listen = [&](grpc::ClientContext* context) {
        m_core.authorize(*context);
        pcore::LogRequest request;
        request.set_level(pcore::WARNING);
        return m_stub->LogListener(context, request);
    };
    StreamReader<pcore::LogMessage> kept(listen), dropped(listen);
    // Both listen once each has heard a warning.
    for (bool keptHeard = false, droppedHeard = false; !keptHeard || !droppedHeard;) {
        parse(m_core.working() / "missing.json", m_core.working() / "x");
        // Once a listener has heard a warning it is not read again, so later ones stay in its
        // queue until the loop below empties it.
        keptHeard = keptHeard || kept.next(std::chrono::milliseconds(200));
        droppedHeard = droppedHeard || dropped.next(std::chrono::milliseconds(200));
    }
    dropped.context().TryCancel();
    // Waits until the cancelled call is over, so the burst comes when one listener has already
    // gone.
    const auto status = dropped.finished();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->error_code(), grpc::StatusCode::CANCELLED);
    // Takes off the warnings left from the rounds above, until 100 ms pass without one. Any that
    // stayed would be taken for the first lines of the burst.
    while (kept.next(std::chrono::milliseconds(100))) {
    }

    constexpr int kBurst = 40;
    for (int i = 0; i < kBurst; ++i)
        parse(m_core.working() / ("burst-" + std::to_string(i) + ".json"), m_core.working() / "x");
    // The message at place i must name file i, so a lost, repeated or swapped line shows at the
    // first place where it shifts the rest. The ".json" in the text keeps burst-1 from matching
    // burst-10.
    for (int i = 0; i < kBurst; ++i) {
        const auto message = kept.next();
        ASSERT_TRUE(message) << "line " << i << " never came";
        EXPECT_NE(message->message().find("burst-" + std::to_string(i) + ".json"),
                  std::string::npos)
            << message->message();
    }
}

TEST_F(PelmarkCoreTest, StandInControlFailsTheNextCallOnce) {
    // Hello is not among the methods that can be made to fail, which gives -1; an accepted request
    // gives 0, as below.
    EXPECT_EQ(m_core.failNext("SayHello", "no"), -1);
    parseConfig(kMinimalConfig);  // gives the url test something to measure

    ASSERT_EQ(m_core.failNext("ChangePelmarkSettings", "options broke"), 0);
    auto options = changeOptions("{}");
    // A forced failure takes the form the method uses for its own errors: here a message type, for
    // Parse a response code, and for GenerateWarpConfig a gRPC status.
    EXPECT_EQ(options.messagetype(), pcore::ERROR_BUILDING_CONFIG);
    EXPECT_EQ(options.message(), "options broke");
    // The forced failure is used up by one call, so the same call now succeeds without anything
    // being reset.
    EXPECT_EQ(changeOptions("{}").messagetype(), pcore::EMPTY);

    ASSERT_EQ(m_core.failNext("Parse", "parse broke"), 0);
    writeText(m_core.working() / "profile.json", kMinimalConfig.dump());
    const auto parsed = parse(m_core.working() / "profile.json", m_core.working() / "out.json");
    EXPECT_EQ(parsed.responsecode(), pcommon::FAILED);
    EXPECT_EQ(parsed.message(), "parse broke");
    EXPECT_EQ(
        parse(m_core.working() / "profile.json", m_core.working() / "out.json").responsecode(),
        pcommon::OK);

    ASSERT_EQ(m_core.failNext("UrlTest", "test broke"), 0);
    EXPECT_EQ(urlTest().message(), "test broke");

    ASSERT_EQ(m_core.failNext("GenerateWarpConfig", "warp broke"), 0);
    pcore::WarpGenerationResponse response;
    const auto status = generateWarp(pcore::GenerateWarpConfigRequest(), response);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error_message(), "warp broke");
    EXPECT_TRUE(generateWarp(pcore::GenerateWarpConfigRequest(), response).ok());
}

TEST(PelmarkCoreSetup, RefusesBadArgumentsASecondStartAndATakenPort) {
    CoreHarness core;
    const auto working = core.working().string(), temp = core.temp().string();
    // A port that is free at this moment, so a case is refused for the argument it tests and not
    // because the port is taken.
    const auto port = std::to_string(CoreHarness::freePort());
    struct Case {
        std::string working, listen, secret;
        const char* says;
    };
    // Each case spoils one argument: no secret, two addresses other than loopback, a listen text
    // without a port, port 0 and a relative directory. The engine itself refuses port 0; choosing
    // a free port is left to the harness.
    const std::vector<Case> cases = {
        {working, "127.0.0.1:" + port, "", "secret"},
        {working, "0.0.0.0:" + port, "s", "loopback"},
        {working, "192.168.1.10:" + port, "s", "loopback"},
        {working, "127.0.0.1", "s", "port"},
        {working, "127.0.0.1:0", "s", "port"},
        {"relative/dir", "127.0.0.1:" + port, "s", "absolute"},
    };
    for (const auto& c : cases) {
        const auto error =
            core.setupWith(c.working.c_str(), temp.c_str(), c.listen, c.secret.c_str());
        EXPECT_NE(error.find(c.says), std::string::npos) << c.listen << " gave: " << error;
    }

    // Holds its port until the test ends, so the engine meets a real listener there.
    const LoopbackSocket taken(true);
    const auto refused = core.setup(taken.port());
    EXPECT_NE(refused.find("in use"), std::string::npos) << refused;

    ASSERT_EQ(core.setup(), "");  // the failures left nothing behind
    const auto second = core.setup();
    EXPECT_NE(second.find("already runs"), std::string::npos) << second;
}

TEST(PelmarkCoreSetup, ProcessExitDoesNotWaitForOpenStreams) {
    CoreHarness core;
    // The port is picked here and passed on, because the probe is a process of its own and the
    // test must know where to connect.
    const int port = CoreHarness::freePort();
    QProcess probe;
    probe.setProgram(QCoreApplication::applicationDirPath() + "/core_exit_probe");
    probe.setArguments({QString::number(port), QString::fromStdString(core.working().string()),
                        QString::fromStdString(core.temp().string()),
                        QString::fromStdString(core.secret())});
    probe.start();
    ASSERT_TRUE(probe.waitForStarted());
    ASSERT_TRUE(probe.waitForReadyRead(10000)) << probe.readAllStandardError().toStdString();
    // The probe's word that its engine is up; connecting before it could find nothing listening.
    ASSERT_EQ(probe.readLine().trimmed(), "ready");

    // The harness did not set up: talk to the probe's engine with the same secret.
    auto stub = pcore::Core::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(port),
                                                         grpc::InsecureChannelCredentials()));
    StreamReader<pcore::OutboundGroupList> groups([&](grpc::ClientContext* context) {
        core.authorize(*context);
        return stub->MainOutboundsInfo(context, pcommon::Empty());
    });
    StreamReader<pcore::LogMessage> logs([&](grpc::ClientContext* context) {
        core.authorize(*context);
        return stub->LogListener(context, pcore::LogRequest());
    });
    // Without this the probe might exit before any stream was open, and the test would prove
    // nothing. The log stream has no first message to wait for.
    ASSERT_TRUE(groups.next());  // the stream is open on the server

    probe.write("exit\n");
    // If the exit waited for the streams, it would hang, since the test keeps both open; the 15
    // seconds turn that into a failure.
    ASSERT_TRUE(probe.waitForFinished(15000)) << "the process hung on its open streams";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    // Any status will do: it matters that both calls ended on the client's side once the process
    // was gone, without being cancelled here.
    EXPECT_TRUE(groups.finished());
    EXPECT_TRUE(logs.finished());
}

}  // namespace
}  // namespace quillon::test
