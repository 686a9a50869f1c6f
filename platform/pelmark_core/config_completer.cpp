/*
 * Completes a proxy configuration: reads JSON from a stream, checks it, makes the sections it
 * lacks and writes the whole back indented. `complete` runs the text through `BlockStream` and
 * rapidjson into `FastEvents`; if that stops, it starts over with the JSON library's own reader
 * through `ReferenceEvents`. Both feed one `ConfigReader`, which lays out each outbound as text
 * and hands its checked fields to `OutboundScan`, and builds everything else as a document. The
 * checks of the sections and groups wait until the parse is over, because a group may name an
 * outbound that comes later. Making the route comes before writing the outbounds, since the route
 * decides which built-in outbounds must be added.
 */
#include "config_completer.hpp"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillon::platform::pelmark {

namespace {

using Json = nlohmann::ordered_json;

// Iterative: a text nested deeper than the stack stays readable.
constexpr unsigned kFastFlags = rapidjson::kParseIterativeFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;

// Outbounds of these types must have a "server" and a "server_port", and they join the proxies.
// `std::less<>` lets a `string_view` be looked up without making a string of it.
const std::set<std::string, std::less<>> kServerTypes = {
    "socks", "http",  "shadowsocks", "vmess", "trojan",    "hysteria", "hysteria2",
    "hy2",   "vless", "xvless",      "tuic",  "shadowtls", "ssh",      "anytls"};
// Known types that are neither proxies nor groups: they pass the check but stay out of the
// generated selector.
const std::set<std::string, std::less<>> kBuiltInTypes = {"direct", "block", "dns"};
const std::set<std::string, std::less<>> kGroupTypes = {"selector", "urltest"};
// Proxies that may leave out "server" and "server_port"; where one of these is given, it is still
// checked.
const std::set<std::string, std::less<>> kOtherProxyTypes = {"wireguard", "tor"};

// The exception type matters: `OutboundScan::take` catches exactly this one in order to put a
// refusal off until the parse is over.
[[noreturn]] void refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A number written with a fraction or as a string is no port, so 443.0 and "443" both fail. An
// unsigned value too large for `long long` turns negative in the conversion and fails the lower
// bound.
bool isPort(const Json& value) {
    return value.is_number_integer() && value.get<long long>() >= 1 &&
           value.get<long long>() <= 65535;
}

// Splits at commas, trims spaces and tabs around each item and drops the blank ones: " a, ,b c"
// gives "a" and "b c".
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // `<=` lets the text after the last comma be taken, even when it is empty. The last round sets
    // `start` to size + 1, which ends the loop.
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        auto item = text.substr(start, end - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
        start = end + 1;
    }
    return items;
}

// What the outbounds of a checked configuration offer to the completion.
struct OutboundSummary {
    // Every outbound by its tag, the ones the completion adds too.
    CompletedOutbounds outbounds;
    // Tags in the order of the configuration. The first one becomes the default of a generated
    // selector.
    std::vector<std::string> proxies;
    // This and the tags below keep the first outbound of their kind, and stay empty when the
    // configuration has none.
    std::string firstGroup;
    std::string directTag;
    std::string blockTag;
    std::string firstTag;

    // Tries the base, then base-1, base-2 and so on: with "select" taken it gives "select-1". The
    // tag is not reserved, so a caller that uses it must `add` it before asking for another.
    std::string freeTag(const std::string& base) const {
        std::string tag = base;
        for (int n = 1; has(tag); ++n) tag = base + "-" + std::to_string(n);
        return tag;
    }
    bool has(const std::string& tag) const { return outbounds.byTag.contains(tag); }
    // `emplace` leaves an existing entry alone, so adding a tag that the configuration already has
    // does not wipe its host and port.
    void add(const std::string& tag, const char* type) {
        outbounds.byTag.emplace(tag, OutboundEntry{type, {}, 0, 0, {}});
    }
};

// `text` laid out as dump(2) lays out a value `depth` levels down.
void appendIndented(std::string& into, std::string_view text, std::size_t depth) {
    // The first line gets no indent because the caller has already placed the cursor. At depth 1,
    // a member that dump(2) puts at column 2 moves to column 4 and the closing bracket to column
    // 2. Line breaks inside strings are escaped by then, so each one found here is layout.
    const std::string indent(2 * depth, ' ');
    for (std::size_t start = 0;;) {
        const auto end = text.find('\n', start);
        into.append(text.substr(start, end == std::string_view::npos ? end : end + 1 - start));
        if (end == std::string_view::npos) return;
        into += indent;
        start = end + 1;
    }
}

// The outbounds of a configuration, taken in one by one while it is parsed:
// each is checked, noted and laid out, and the parser lets it go.
class OutboundScan {
public:
    // A later "outbounds" replaces an earlier one, as in a parsed document.
    void restart() { *this = OutboundScan(); }

    // `outbound` holds what the checks read of it: its "type", "tag",
    // "server", "server_port", "outbounds" and "default", where it has them.
    void take(const Json& outbound) {
        // Counted before the test for a fault, so that `verify` can tell an empty list by a count
        // of zero. The count is also the index shown in messages.
        const std::size_t index = m_count++;
        if (m_fault) return;
        try {
            check(outbound, index);
        } catch (const std::invalid_argument& error) {
            // Only the first fault is kept, and it is not thrown here: a later "outbounds" may
            // replace this list, and `restart` then drops the fault with the rest.
            m_fault = error.what();
        }
    }

    // Refuses the outbounds of `config` (parsed with the elements of its
    // "outbounds" taken out) when they are not those of a configuration.
    void verify(const Json& config) {
        // Call once the whole text is parsed. `config` shows only that "outbounds" is there and is
        // an array; that array has no elements in it, so emptiness is judged by `m_count`.
        const auto it = config.find("outbounds");
        if (it == config.end()) refuse("the configuration has no \"outbounds\"");
        if (!it->is_array()) refuse("\"outbounds\" must be an array");
        if (m_count == 0) refuse("\"outbounds\" is empty");
        if (m_fault) refuse(*m_fault);
        // By now `summary` knows each tag, so a group may name an outbound or another group that
        // stands after it.
        for (const auto& [index, group] : m_groups) {
            const auto tag = group["tag"].get<std::string>();
            const auto where = "outbounds[" + std::to_string(index) + "] (" + tag + ")";
            const auto members = group.find("outbounds");
            if (members == group.end() || !members->is_array() || members->empty())
                refuse(where + " needs a non-empty \"outbounds\" list");
            // The string test comes first because `get_ref` throws on other types. A group that
            // lists itself is refused like one that lists an unknown tag.
            for (const Json& member : *members) {
                if (!member.is_string() || member.get_ref<const std::string&>() == tag ||
                    !summary.has(member.get<std::string>()))
                    refuse(where + " names an unknown outbound " +
                           (member.is_string() ? inQuotes(member.get<std::string>())
                                               : member.dump()));
            }
            // The values are compared as JSON, so a "default" that is not a string matches no
            // member and is refused here, before it is read as a string below.
            const auto def = group.find("default");
            if (def != group.end() &&
                std::find(members->begin(), members->end(), *def) == members->end())
                refuse(where + ": its \"default\" is not one of its outbounds");
            // Reached only when the group has passed its checks, so the conversions to strings
            // cannot meet another type.
            summary.outbounds.groups.push_back(
                {tag, group["type"].get<std::string>(), members->get<std::vector<std::string>>(),
                 def != group.end() ? def->get<std::string>() : std::string()});
        }
        m_groups.clear();
    }

    // Filled by `take`, except for its groups, which `verify` adds. `complete` then adds the tags
    // it generates.
    OutboundSummary summary;
    // The checked outbounds, in order, and their layout inside "outbounds".
    const std::string& laidOut() const { return m_laidOut; }
    // `ConfigReader` appends to this string directly and keeps a reference to it across outbounds.
    // `restart` assigns to the members in place, so that reference stays valid.
    std::string& layout() { return m_laidOut; }
    // Swapping with a fresh string gives the memory back, where `clear` would keep the capacity.
    void release() { std::string().swap(m_laidOut); }

private:
    // Throws on the first thing wrong. The tag's slot is taken before the server and port are
    // checked, so a refused outbound can leave a blank entry behind; the stored fault makes
    // `verify` refuse the configuration in that case.
    void check(const Json& outbound, std::size_t index) {
        // Made only for a refusal: most outbounds pass.
        const auto where = [index] { return "outbounds[" + std::to_string(index) + "]"; };
        if (!outbound.is_object()) refuse(where() + " must be an object");
        auto field = [&](std::string_view key) -> const Json* {
            const auto it = outbound.find(key);
            return it == outbound.end() ? nullptr : &*it;
        };
        // Gives an empty view for a missing field and for one that is no string, so "type": 5 is
        // refused as having no type. The view points into `outbound` and must not outlive it.
        auto text = [&](std::string_view key) {
            const Json* value = field(key);
            return value && value->is_string()
                       ? std::string_view(value->get_ref<const std::string&>())
                       : std::string_view();
        };
        const std::string_view type = text("type");
        const std::string tag(text("tag"));
        if (type.empty()) refuse(where() + " has no \"type\"");
        if (tag.empty()) refuse(where() + " has no \"tag\"");
        // The type falls into one of four sets, tried in turn; outside all of them it is unknown.
        const bool needsServer = kServerTypes.contains(type);
        const bool group = !needsServer && kGroupTypes.contains(type);
        if (!needsServer && !group && !kBuiltInTypes.contains(type) &&
            !kOtherProxyTypes.contains(type))
            refuse(where() + ": unknown outbound type " + inQuotes(type));
        // One lookup both finds a duplicate and reserves the slot that is filled at the end.
        const auto [slot, fresh] = summary.outbounds.byTag.try_emplace(tag);
        if (!fresh) refuse(where() + ": the tag " + inQuotes(tag) + " is used twice");
        if (summary.firstTag.empty()) summary.firstTag = tag;

        OutboundEntry kept{std::string(type), {}, 0, 0, {}};
        // The field is checked when the type needs it or when it is merely present: a "direct"
        // without a server passes, but one with an empty "server" is refused.
        if (const Json* server = field("server"); needsServer || server) {
            if (!server || !server->is_string() || server->get_ref<const std::string&>().empty())
                refuse(where() + " (" + tag + ") needs a \"server\"");
            kept.host = server->get<std::string>();
        }
        if (const Json* port = field("server_port"); needsServer || port) {
            if (!port || !isPort(*port))
                refuse(where() + " (" + tag + ") needs a \"server_port\" from 1 to 65535");
            // `isPort` has limited the value to 1 to 65535, so the conversion loses nothing.
            kept.port = port->get<std::uint32_t>();
        }
        if (needsServer || kOtherProxyTypes.contains(type)) summary.proxies.push_back(tag);
        if (group) {
            if (summary.firstGroup.empty()) summary.firstGroup = tag;
            // A copy is needed: the reader builds the next outbound in the same storage.
            m_groups.emplace_back(index, outbound);
        }
        if (type == "direct" && summary.directTag.empty()) summary.directTag = tag;
        if (type == "block" && summary.blockTag.empty()) summary.blockTag = tag;
        slot->second = std::move(kept);
    }

    std::size_t m_count = 0;
    // Holds the first refusal until `verify` throws it; while it is set, later outbounds are
    // counted but not checked.
    std::optional<std::string> m_fault;
    // Groups are checked once every tag is known.
    std::vector<std::pair<std::size_t, Json>> m_groups;
    // The elements with their indents, joined by a comma and a line break, without the brackets of
    // the array.
    std::string m_laidOut;
};

// Runs before anything looks into these sections, so the code after it can rely on their types. A
// missing section passes and is made later; a section that is null is refused.
void checkSections(const Json& config) {
    if (!config.is_object()) refuse("the configuration must be a JSON object");
    for (const char* key : {"log", "dns", "route", "experimental"}) {
        const auto it = config.find(key);
        if (it != config.end() && !it->is_object()) refuse(inQuotes(key) + " must be an object");
    }
    if (const auto it = config.find("inbounds"); it != config.end()) {
        if (!it->is_array()) refuse("\"inbounds\" must be an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& inbound = (*it)[i];
            // The object test must come first, since `value` throws on anything else. Without a
            // "type" the default is null, which is no string either.
            if (!inbound.is_object() || !inbound.value("type", Json()).is_string())
                refuse("inbounds[" + std::to_string(i) + "] must be an object with a \"type\"");
        }
    }
}

// Single ports and ranges go under separate keys: "80, 443, 1000-2000" gives "port" [80, 443] and
// "port_range" ["1000:2000"]. A text of commas and blanks alone gives an empty object, so it adds
// no condition to the rule.
Json portConditions(const std::string& text, const std::string& where) {
    Json ports = Json::array(), ranges = Json::array();
    auto number = [&](std::string_view digits) {
        int value = 0;
        // The digits must fill the whole piece, which refuses "80x". It also refuses "1000 -
        // 2000", because only the outer blanks of an item are trimmed, and "-5", whose lower bound
        // is empty.
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value < 1 ||
            value > 65535)
            refuse(where + ": " + inQuotes(text) + " is not a port list");
        return value;
    };
    for (const auto& item : splitList(text)) {
        if (const auto dash = item.find('-'); dash != std::string::npos) {
            const int low = number(std::string_view(item).substr(0, dash));
            const int high = number(std::string_view(item).substr(dash + 1));
            ranges.push_back(std::to_string(low) + ":" + std::to_string(high));
        } else {
            ports.push_back(number(item));
        }
    }
    Json out = Json::object();
    if (!ports.empty()) out["port"] = ports;
    if (!ranges.empty()) out["port_range"] = ranges;
    return out;
}

// Appends `text` as a JSON string, escaped as dump() escapes it.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Start of the stretch not copied yet. Plain characters are appended in runs, and a run ends
    // only where an escape is needed.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or the bytes of UTF-8 characters above ASCII would compare as less than 0x20
        // where `char` is signed, and be escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            }
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

// Builds a document from parser events, as the parser's own builder does.
class DocumentBuilder {
public:
    // Holds a reference to the root and pointers into its tree, so the root must outlive the
    // builder and stay where it is.
    explicit DocumentBuilder(Json& root) : m_root(root) {}

    void value(Json value) { place(std::move(value)); }
    // `place` returns where the container now lives; opening that address, not the argument, makes
    // later members land in the tree.
    void start(Json container) { m_open.push_back(place(std::move(container))); }
    // A repeated key finds the existing member, and the next value overwrites it: the last value
    // wins but keeps the place of the first.
    void key(const std::string& key) { m_slot = &(*m_open.back())[key]; }
    void end() { m_open.pop_back(); }
    void clear() {
        m_open.clear();
        m_slot = nullptr;
    }
    // Starts over with an empty object for a root; the root's storage stays.
    void restartObject() {
        clear();
        if (m_root.is_object())
            m_root.clear();
        else
            m_root = Json::object();
        // The root is opened directly instead of through `place`, which would move a new value
        // into it and lose the storage.
        m_open.push_back(&m_root);
    }

private:
    // Stores a value in one of three places: the root when nothing is open, the end of an open
    // array, or the member that the last `key` chose.
    Json* place(Json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        if (m_open.back()->is_array()) {
            m_open.back()->push_back(std::move(value));
            return &m_open.back()->back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }

    Json& m_root;
    // The innermost container is last. A pointer stays good because a parent gains no members
    // while one of its children is open.
    std::vector<Json*> m_open;
    // Valid from a `key` to the value that follows it; a further key in the same object may move
    // the members.
    Json* m_slot = nullptr;
};

// Lays out one outbound, event by event, as dump(2) lays it out inside the
// top-level "outbounds" array.
class OutboundWriter {
public:
    explicit OutboundWriter(std::string& out) : m_out(out) {}

    // Forgets the nesting but leaves the text written so far, which belongs to the owner of the
    // string.
    void clear() {
        m_members.clear();
        m_afterKey = false;
    }

    void scalar(std::string_view json) {
        beforeValue();
        m_out.append(json);
    }
    void string(std::string_view text) {
        beforeValue();
        appendQuoted(m_out, text);
    }
    // The bracket counts as a member of the container around it, so `beforeValue` must run before
    // the new count is pushed.
    void start(char bracket) {
        beforeValue();
        m_out += bracket;
        m_members.push_back(0);
    }
    void key(std::string_view key) {
        newLine();
        appendQuoted(m_out, key);
        m_out += ": ";
        m_afterKey = true;
    }
    // The count is popped first, so the closing bracket lines up with the line that opened it. An
    // empty container gets no line break and closes as {} or [], as dump writes it.
    void end(char bracket) {
        const std::size_t members = m_members.back();
        m_members.pop_back();
        if (members > 0) {
            m_out += '\n';
            m_out.append(2 * (kDepth + m_members.size()), ' ');
        }
        m_out += bracket;
    }

private:
    // The outbound's own brackets sit two levels down.
    static constexpr std::size_t kDepth = 2;

    void newLine() {
        // The count picks the separator and then goes up: a bare line break before the first
        // member, a comma before the others. With only the outbound open, a member is indented by
        // 2 * (2 + 1) = 6 spaces.
        m_out += m_members.back()++ > 0 ? ",\n" : "\n";
        m_out.append(2 * (kDepth + m_members.size()), ' ');
    }
    void beforeValue() {
        // A value after a key stays on its line and an array element starts a new one. The
        // outbound itself gets neither, because whoever starts it has written its indent.
        if (m_afterKey)
            m_afterKey = false;
        else if (!m_members.empty())
            newLine();
    }

    std::string& m_out;
    // One number for each open container: how many members it has so far.
    std::vector<std::size_t> m_members;
    bool m_afterKey = false;
};

// Parser events of a configuration, taken in one pass. The elements of the
// top-level "outbounds" array are not built as documents: each is laid out
// as it is read, and only what the checks read of it is kept. Everything
// else is built into `config`. A value is made only where it is kept.
class ConfigReader {
public:
    // `room`: the bytes to set aside for the layout of the outbounds.
    ConfigReader(Json& config, OutboundScan& scan, std::size_t room)
        : m_document(config), m_scan(scan), m_room(room) {}

    // Each scalar event hands on two forms of its value: a callable that makes the `Json` if it is
    // kept, and the text for the layout.
    void null() {
        scalar([] { return Json(nullptr); }, "null");
    }
    void boolean(bool value) {
        scalar([&] { return Json(value); }, value ? "true" : "false");
    }
    // Negative integers come as std::int64_t, the others as std::uint64_t.
    template <class Integer>
    void integer(Integer value) {
        // The longest 64-bit integers take 20 characters, sign included, so `to_chars` cannot run
        // out of room.
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        scalar([&] { return Json(value); },
               std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    void number(double value) {
        Json number(value);
        // The text comes from dump, so a number in an outbound looks the same as one in the other
        // sections. It must be made before the lambda moves the number away; `scalar` calls that
        // lambda at most once.
        const std::string text = number.dump();
        scalar([&] { return std::move(number); }, text);
    }
    void string(std::string_view value) {
        // Written here, so that the text is escaped straight into the layout. The empty text
        // passed on tells `scalar` not to write it again.
        if (m_outbound) m_outbound->writer.string(value);
        scalar([&] { return Json(std::string(value)); }, {});
    }

    void startObject() { start([] { return Json::object(); }, '{'); }
    void startArray() { start([] { return Json::array(); }, '['); }
    void endObject() { end('}'); }
    void endArray() { end(']'); }

    void key(std::string_view key) {
        if (!m_outbound) {
            // Only keys of the root object are noted; this is how `start` recognises the top-level
            // "outbounds" and ignores one nested deeper.
            if (m_depth == 1) m_topKey = key;
            m_document.key(std::string(key));
            return;
        }
        // The layout gets every key, whether or not the checks read it.
        m_outbound->writer.key(key);
        // Decided only for the outbound's own members and kept while their values are read. A
        // "server" inside a "tls" object is deeper and does not alter it, so it does not pass for
        // the outbound's server.
        if (m_depth == kOutboundDepth)
            m_keep = std::find(std::begin(kCheckedKeys), std::end(kCheckedKeys), key) !=
                     std::end(kCheckedKeys);
        if (feeds()) m_outbound->fields.key(std::string(key));
    }

private:
    // Containers open around an outbound's own members.
    static constexpr std::size_t kOutboundDepth = 3;
    // Must name every field that `OutboundScan` reads. One missing here would still appear in the
    // output, but the checks would take it for absent.
    static constexpr std::string_view kCheckedKeys[] = {"type",        "tag",       "server",
                                                        "server_port", "outbounds", "default"};

    struct Outbound {
        explicit Outbound(std::string& layout) : writer(layout), fields(checked) {}
        // Readies the reused state for the next outbound; the caller must have written the
        // separator and the indent already.
        void begin(char bracket) {
            writer.clear();
            writer.start(bracket);
            if (bracket == '{') {
                fields.restartObject();
            } else {
                // An element that is an array is built as an empty array, enough for the check to
                // see that it is no object and refuse it.
                fields.clear();
                fields.start(Json::array());
            }
        }
        // Declared before `fields`, which is bound to it as its root.
        Json checked;
        OutboundWriter writer;
        DocumentBuilder fields;
    };

    // Two containers are open, the root object and the array, so the next value is an outbound.
    bool inOutbounds() const { return m_outboundsOpen && m_depth == kOutboundDepth - 1; }
    // True inside a kept container, and for a value that directly follows a checked key.
    bool feeds() const { return m_feeding > 0 || (m_depth == kOutboundDepth && m_keep); }

    // `json` is the value's text for the layout; strings lay themselves out.
    template <class Make>
    void scalar(Make&& make, std::string_view json) {
        // Inside an outbound the value is laid out and perhaps kept; directly in the array it goes
        // to the scan; anywhere else it goes into the document.
        if (m_outbound) {
            if (!json.empty()) m_outbound->writer.scalar(json);
            if (feeds()) m_outbound->fields.value(make());
        } else if (inOutbounds()) {
            m_scan.take(make());  // not an object, which the checks refuse
        } else {
            m_document.value(make());
        }
    }

    template <class Make>
    void start(Make&& make, char bracket) {
        // A container that opens directly in the array is a new outbound.
        if (!m_outbound && inOutbounds()) {
            std::string& layout = m_scan.layout();
            // The layout is empty only before the first outbound, so this puts a comma between
            // neighbours and none at the front.
            if (!layout.empty()) layout += ",\n";
            layout += "    ";
            // One outbound's state serves them all: its buffers stay.
            if (!m_spare) m_spare = std::make_unique<Outbound>(layout);
            m_outbound = m_spare.get();
            m_outbound->begin(bracket);
            // Left over from the last member of the previous outbound; it must not carry over to
            // this one.
            m_keep = false;
            m_feeding = 0;
            ++m_depth;
            return;
        }
        ++m_depth;
        if (m_outbound) {
            m_outbound->writer.start(bracket);
            // `feeds` would not do here: the depth is already raised, so a container that follows
            // a checked key sits at depth 4, not 3.
            if (m_feeding > 0 || (m_depth == kOutboundDepth + 1 && m_keep)) {
                m_outbound->fields.start(make());
                ++m_feeding;
            }
            return;
        }
        // Needs the array bracket as well: "outbounds" given as an object is built into the
        // document, where `verify` finds it and refuses it.
        if (m_depth == 2 && m_topKey == "outbounds" && bracket == '[') {
            m_scan.restart();  // a later "outbounds" replaces an earlier one
            // Comes after `restart`, which replaces the string and any room it had.
            m_scan.layout().reserve(m_room);
            m_outboundsOpen = true;
        }
        // The "outbounds" array is opened in the document too, but its elements do not reach it,
        // so it stays empty there.
        m_document.start(make());
    }

    void end(char bracket) {
        if (m_outbound) {
            m_outbound->writer.end(bracket);
            // The depth still counts the closing container, so this is the end of the outbound
            // itself and its fields are complete.
            if (m_depth == kOutboundDepth) {
                m_outbound->fields.end();
                m_scan.take(m_outbound->checked);
                // Sends the next events back to the array or the document. The state itself lives
                // on in `m_spare`.
                m_outbound = nullptr;
            } else if (m_feeding > 0) {
                m_outbound->fields.end();
                --m_feeding;
            }
        } else {
            // The end of any section clears the flag, which changes nothing for sections other
            // than "outbounds".
            if (m_depth == 2) m_outboundsOpen = false;
            m_document.end();
        }
        // Lowered last, as the tests above count the closing container as still open.
        --m_depth;
    }

    DocumentBuilder m_document;
    OutboundScan& m_scan;
    std::size_t m_room;
    std::unique_ptr<Outbound> m_spare;
    // Points to `m_spare` while an outbound is being read and is null otherwise; it owns nothing.
    Outbound* m_outbound = nullptr;
    std::string m_topKey;
    std::size_t m_depth = 0;
    bool m_outboundsOpen = false;
    bool m_keep = false;
    // How many kept containers are open inside the outbound, such as the member list of a group.
    // Above zero, everything read is kept.
    std::size_t m_feeding = 0;
};

// The events of the library's reader: the reference for what a text holds,
// and the one that tells where a text that is no JSON goes wrong.
class ReferenceEvents {
public:
    using string_t = Json::string_t;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using binary_t = Json::binary_t;

    explicit ReferenceEvents(ConfigReader& reader) : m_reader(reader) {}

    // The comma passes the event on and then yields true, which tells the library to continue.
    bool null() { return m_reader.null(), true; }
    bool boolean(bool value) { return m_reader.boolean(value), true; }
    bool number_integer(number_integer_t value) {
        return m_reader.integer(std::int64_t(value)), true;
    }
    bool number_unsigned(number_unsigned_t value) {
        return m_reader.integer(std::uint64_t(value)), true;
    }
    // The original spelling is dropped and the number is written anew from its value, as in
    // `FastEvents`.
    bool number_float(number_float_t value, const string_t&) {
        return m_reader.number(value), true;
    }
    bool string(string_t& value) { return m_reader.string(value), true; }
    // Required by the interface; JSON text has no binary values.
    bool binary(binary_t&) { return true; }
    bool start_object(std::size_t) { return m_reader.startObject(), true; }
    bool start_array(std::size_t) { return m_reader.startArray(), true; }
    bool end_object() { return m_reader.endObject(), true; }
    bool end_array() { return m_reader.endArray(), true; }
    bool key(string_t& key) { return m_reader.key(key), true; }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        // Throws instead of returning false, so the library's message, with the position in the
        // text, reaches the caller of `complete`.
        throw error;
    }

private:
    ConfigReader& m_reader;
};

// The text of a stream, a block at a time, for the fast reader. A zero byte
// marks the end, as it does for the library's reader. A UTF-8 byte order
// mark is skipped, as the library's reader skips it.
class BlockStream {
public:
    using Ch = char;

    // One byte more than a block leaves room for the zero that ends the text.
    explicit BlockStream(std::istream& in) : m_in(in), m_buffer(kBlock + 1) {
        refill();
        // With only two bytes read, the third one compared is the closing zero, so a short text
        // cannot match by leftovers.
        if (m_last - m_current >= 2 && std::string_view(m_current, 3) == "\xef\xbb\xbf")
            m_current += 3;
    }

    // Needs no test for the end: `m_current` is on a loaded character or on the closing zero.
    Ch Peek() const { return *m_current; }
    // Whether a backslash came in any block read so far.
    const bool& escapes() const { return m_escapes; }
    Ch Take() {
        const Ch c = *m_current;
        next();
        return c;
    }
    // The length of the earlier blocks plus the offset in this one, counted in bytes and including
    // a skipped byte order mark.
    std::size_t Tell() const {
        return m_before + static_cast<std::size_t>(m_current - m_buffer.data());
    }

    // Only for reading in place, which is not used.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

private:
    static constexpr std::size_t kBlock = 64 * 1024;

    // The next block is loaded on leaving the last character, so that `Peek` can stay a plain
    // read.
    [[gnu::always_inline]] void next() {
        if (m_current < m_last) [[likely]]
            ++m_current;
        else
            refill();
    }

    [[gnu::noinline]] void refill() {
        // At the end the position stays on the zero, and further calls to `Take` give zero again.
        if (m_ended) return;
        // Adds the length of the block just finished, so it must come before `m_read` is
        // overwritten.
        m_before += m_read;
        m_in.read(m_buffer.data(), kBlock);
        m_read = static_cast<std::size_t>(m_in.gcount());
        // Once set it stays set, and it is set before any character of the block is handed out. It
        // may be true early, never late.
        m_escapes = m_escapes || std::memchr(m_buffer.data(), '\\', m_read);
        m_current = m_buffer.data();
        m_last = m_current + m_read;
        // A short read means the end of the text. `m_last` then points at the zero, so the reader
        // steps onto it like any character.
        if (m_read < kBlock) {
            m_buffer[m_read] = '\0';
            m_ended = true;
        } else {
            // In a full block `m_last` is the last real character. A text of exactly one block
            // causes one more read, which gets nothing and supplies the zero.
            --m_last;
        }
    }

    std::istream& m_in;
    std::vector<char> m_buffer;
    char* m_current = nullptr;
    char* m_last = nullptr;
    std::size_t m_read = 0;
    std::size_t m_before = 0;
    bool m_ended = false;
    bool m_escapes = false;
};

// The events of the fast reader. It reads a few texts otherwise than the
// library's reader (numbers out of range, a lone low surrogate): there it
// stops, and the text is read again by the library's reader.
class FastEvents : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FastEvents> {
public:
    using Size = rapidjson::SizeType;

    // Takes the stream's flag by reference because it may change while the text is being read.
    FastEvents(ConfigReader& reader, const BlockStream& text)
        : m_reader(reader), m_escapes(text.escapes()) {}

    // Numbers come as their text; nothing else is expected.
    bool Default() { return false; }

    bool Null() { return m_reader.null(), true; }
    bool Bool(bool value) { return m_reader.boolean(value), true; }
    // Integers take the exact path first: 18446744073709551615 stays an unsigned integer, while
    // 18446744073709551616 does not fit and falls through to floating point.
    bool RawNumber(const char* text, Size length, bool) {
        const char* const end = text + length;
        const bool integral = std::find_if(text, end, [](char c) {
                                  return c == '.' || c == 'e' || c == 'E';
                              }) == end;
        // Integers beyond 64 bits are read as floating point, as the library does.
        if (integral && *text == '-') {
            std::int64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc())
                return m_reader.integer(value), true;
        } else if (integral) {
            std::uint64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc())
                return m_reader.integer(value), true;
        }
        double value = 0;
        const auto [stop, error] = std::from_chars(text, end, value);
        // Returning false stops the parser, and `complete` then reads the text again with the
        // library's reader. A number such as 1e999 ends up here.
        if (error != std::errc() || stop != end || !std::isfinite(value)) return false;
        return m_reader.number(value), true;
    }
    bool String(const char* text, Size length, bool) {
        const std::string_view value(text, length);
        // The event is passed on only if the text passes the test; otherwise the false result
        // stops the parser.
        return !fromLoneSurrogate(value) && (m_reader.string(value), true);
    }
    bool Key(const char* text, Size length, bool) {
        const std::string_view key(text, length);
        return !fromLoneSurrogate(key) && (m_reader.key(key), true);
    }

    bool StartObject() { return m_reader.startObject(), true; }
    bool EndObject(Size) { return m_reader.endObject(), true; }
    bool StartArray() { return m_reader.startArray(), true; }
    bool EndArray(Size) { return m_reader.endArray(), true; }

private:
    // The fast reader checks the bytes of the text but lets an escaped low
    // surrogate without its high one through, as 0xED 0xB0..0xBF; the
    // library refuses it.
    bool fromLoneSurrogate(std::string_view text) const {
        // The parser checks the encoding of raw bytes, so a surrogate can come only from an
        // escape. Without a backslash so far, the search is skipped.
        if (!m_escapes) return false;
        // In valid UTF-8 the byte after 0xED is at most 0x9F. U+D55C, for example, is ED 95 9C and
        // passes; a second byte of 0xA0 or more is a surrogate.
        for (auto at = text.find('\xed'); at != std::string_view::npos;
             at = text.find('\xed', at + 1))
            if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xa0)
                return true;
        return false;
    }

    ConfigReader& m_reader;
    // Whether the text read so far has an escape; most have none.
    const bool& m_escapes;
};


}  // namespace

// Covers the same types that the scan collects as proxies.
bool ConfigCompleter::isProxyType(const std::string& type) {
    return kServerTypes.contains(type) || kOtherProxyTypes.contains(type);
}

bool ConfigCompleter::isGroupType(const std::string& type) {
    return kGroupTypes.contains(type);
}

// Each refusal, of the configuration or of an option rule, comes before the first byte is written
// to `out`.
CompletedOutbounds ConfigCompleter::complete(std::istream& in, std::ostream& out) const {
    OutboundScan scan;
    Json config;
    {
        // The layout of the outbounds is about as long as the text; room
        // that is never written costs no memory.
        const auto start = in.tellg();
        std::size_t room = 0;
        // `tellg` gives -1 for a stream that has no position to return to. The fast reader is then
        // skipped, because its failure would need a second reading.
        if (start >= 0 && in.seekg(0, std::ios::end)) {
            room = 2 * static_cast<std::size_t>(in.tellg() - start);
            in.seekg(start);
        }
        bool read = false;
        if (start >= 0) {
            ConfigReader reader(config, scan, room);
            BlockStream stream(in);
            FastEvents events(reader, stream);
            rapidjson::Reader parser;
            read = !parser.Parse<kFastFlags>(stream, events).IsError();
        }
        if (!read) {
            // The text is no JSON, or one the fast reader leaves to the
            // library's reader; that one decides, and says where it is wrong.
            in.clear();
            // Works only after the `clear` above: reading to the end leaves the stream in a failed
            // state, in which `seekg` does nothing.
            if (start >= 0) in.seekg(start);
            // The first attempt may have taken some outbounds and built part of the document; both
            // must go, or their tags would count as used twice.
            scan.restart();
            config = Json();
            ConfigReader reader(config, scan, room);
            ReferenceEvents events(reader);
            Json::sax_parse(in, &events);
        }
    }
    // The order matters: this makes sure that `config` is an object before `verify` looks into it.
    checkSections(config);
    scan.verify(config);
    OutboundSummary& outbounds = scan.summary;
    const auto& o = m_options;

    // Traffic goes to the configuration's first group, else to a selector over
    // its proxies, else to its first outbound.
    std::string selector;
    std::string final = outbounds.firstGroup;
    // `selector` is set only here, so a non-empty one later means that a selector must be written.
    // If the configuration already uses the tag "select", it becomes "select-1".
    if (final.empty() && !outbounds.proxies.empty()) final = selector = outbounds.freeTag("select");
    if (final.empty()) final = outbounds.firstTag;
    if (!selector.empty()) outbounds.add(selector, "selector");
    // False when there are only built-in outbounds; the remote DNS server then gets no "detour".
    const bool viaProxy = !outbounds.firstGroup.empty() || !outbounds.proxies.empty();

    bool needDirect = false, needBlock = false;
    // Noted before the functions below fill in missing tags; afterwards a generated tag would look
    // like one from the configuration.
    const bool hasDirect = !outbounds.directTag.empty(), hasBlock = !outbounds.blockTag.empty();
    // Asking for the tag is what makes the outbound needed. The first call may choose a free tag
    // and later calls return the same one; an outbound from the configuration is reused.
    auto directTag = [&] {
        needDirect = true;
        if (outbounds.directTag.empty()) outbounds.directTag = outbounds.freeTag("direct");
        outbounds.add(outbounds.directTag, "direct");
        return outbounds.directTag;
    };
    auto blockTag = [&] {
        needBlock = true;
        if (outbounds.blockTag.empty()) outbounds.blockTag = outbounds.freeTag("block");
        outbounds.add(outbounds.blockTag, "block");
        return outbounds.blockTag;
    };

    // Kept apart from `config`: a section is made here only where the configuration lacks it or,
    // for "inbounds", has an empty list.
    Json generated = Json::object();
    if (!config.contains("log")) generated["log"] = {{"level", o.logLevel}, {"timestamp", true}};

    if (!config.contains("dns")) {
        Json remote = {{"tag", "dns-remote"},
                       {"address", o.remoteDnsAddress},
                       {"address_resolver", "dns-direct"}};
        // An empty strategy leaves the key out instead of writing an empty string.
        if (!o.remoteDnsStrategy.empty()) remote["strategy"] = o.remoteDnsStrategy;
        if (viaProxy) remote["detour"] = final;
        Json direct = {{"tag", "dns-direct"}, {"address", o.directDnsAddress}};
        if (!o.directDnsStrategy.empty()) direct["strategy"] = o.directDnsStrategy;
        generated["dns"] = {
            {"servers", Json::array({remote, direct})},
            {"rules", Json::array({{{"outbound", "any"}, {"server", "dns-direct"}}})},
            {"final", "dns-remote"},
            {"strategy", o.ipv6Mode},
            {"independent_cache", o.independentDnsCache}};
    }

    const auto inbounds = config.find("inbounds");
    // An empty list counts as missing and is replaced.
    if (inbounds == config.end() || inbounds->empty()) {
        Json list = Json::array();
        if (o.enableTun) {
            Json address = Json::array({"172.19.0.1/28"});
            // The IPv6 address is left out only for "ipv4_only"; other modes get both addresses.
            if (o.ipv6Mode != "ipv4_only") address.push_back("fdfe:dcba:9876::1/126");
            Json tun = {{"type", "tun"}, {"tag", "tun-in"}};
            // Zero leaves the key out of the configuration.
            if (o.mtu > 0) tun["mtu"] = o.mtu;
            tun["address"] = address;
            tun["auto_route"] = true;
            tun["strict_route"] = o.strictRoute;
            tun["stack"] = o.tunStack;
            list.push_back(tun);
        }
        // Added with or without the tun inbound. It listens on the loopback address unless
        // connections from the LAN are allowed.
        list.push_back({{"type", "mixed"},
                        {"tag", "mixed-in"},
                        {"listen", o.allowConnectionFromLan ? "0.0.0.0" : "127.0.0.1"},
                        {"listen_port", o.mixedPort},
                        {"set_system_proxy", o.setSystemProxy}});
        generated["inbounds"] = list;
    }

    if (!config.contains("route")) {
        Json rules =
            Json::array({{{"action", "sniff"}}, {{"protocol", "dns"}, {"action", "hijack-dns"}}});
        // The call to `directTag` also marks the direct outbound as needed, so it is added below
        // if the configuration has none.
        if (o.bypassLan) rules.push_back({{"ip_is_private", true}, {"outbound", directTag()}});
        Json ruleSets = Json::array();
        for (std::size_t i = 0; i < o.rules.size(); ++i) {
            const Json& rule = o.rules[i];
            const auto where = "option rules[" + std::to_string(i) + "]";
            // A missing or null option reads as empty. Any other type than a string makes `get`
            // throw, so ports must be given as text, such as "443".
            auto text = [&](const char* key) {
                const auto it = rule.find(key);
                return it == rule.end() || it->is_null() ? std::string() : it->get<std::string>();
            };
            Json out = Json::object();
            if (const auto url = text("rule-set-url"); !url.empty()) {
                // Numbered by the sets made so far, not by the rule: if only the third rule has a
                // URL, its set is "rule-set-1".
                const auto tag = "rule-set-" + std::to_string(ruleSets.size() + 1);
                ruleSets.push_back({{"tag", tag},
                                    {"type", "remote"},
                                    {"format", "binary"},
                                    {"url", url},
                                    {"download_detour", directTag()}});
                out["rule_set"] = Json::array({tag});
            }
            if (const auto domains = splitList(text("domains")); !domains.empty())
                out["domain_suffix"] = domains;
            if (const auto ips = splitList(text("ip")); !ips.empty()) out["ip_cidr"] = ips;
            if (const auto ports = text("port"); !ports.empty())
                out.update(portConditions(ports, where));
            if (const auto protocols = splitList(text("protocol")); !protocols.empty())
                out["protocol"] = protocols;
            if (out.empty()) continue;  // a rule without conditions would catch everything
            // Added after the test for an empty rule, so a network alone is not a condition: a
            // rule with just "udp" and "block" is skipped, and no block outbound is added for it.
            if (const auto network = text("network"); !network.empty()) out["network"] = network;
            const auto target = text("outbound");
            // Only the chosen branch runs, so a built-in is added only if a rule uses it. Any
            // other target, an empty one too, means the final outbound.
            out["outbound"] = target == "bypass"  ? directTag()
                              : target == "block" ? blockTag()
                                                  : final;
            rules.push_back(out);
        }
        Json route = {{"rules", rules}};
        if (!ruleSets.empty()) route["rule_set"] = ruleSets;
        route["final"] = final;
        route["auto_detect_interface"] = true;
        generated["route"] = route;
    }

    // The outbounds: the selector, the configuration's own, then the
    // built-ins the route needs and the configuration lacks.
    // The selector lists every proxy: it is laid out as it goes, not built.
    std::string selectorLayout;
    if (!selector.empty()) {
        OutboundWriter writer(selectorLayout);
        writer.start('{');
        writer.key("type");
        writer.string("selector");
        writer.key("tag");
        writer.string(selector);
        writer.key("outbounds");
        writer.start('[');
        for (const auto& tag : outbounds.proxies) writer.string(tag);
        writer.end(']');
        writer.key("default");
        // There is a first proxy, because a selector is made only when the proxies are not empty.
        writer.string(outbounds.proxies.front());
        writer.end('}');
    }
    std::vector<Json> after;
    // The flag from before generation decides, since by now the tag is filled in either way.
    if (needDirect && !hasDirect) after.push_back({{"type", "direct"}, {"tag", outbounds.directTag}});
    if (needBlock && !hasBlock) after.push_back({{"type", "block"}, {"tag", outbounds.blockTag}});

    // Laid out as dump(2) lays out the whole document: sections in their
    // usual order, then whatever else the configuration has.
    std::string chunk;
    bool firstKey = true;
    // The first key also opens the root object; the closing bracket is written after the last
    // section.
    auto startKey = [&](const std::string& key) {
        out << (firstKey ? "{\n  " : ",\n  ") << Json(key).dump() << ": ";
        firstKey = false;
    };
    // dump lays a value out from column zero, so its later lines are shifted to the depth. `chunk`
    // is shared between calls to reuse its memory.
    auto writeValue = [&](const Json& value, std::size_t depth) {
        chunk.clear();
        appendIndented(chunk, value.dump(2), depth);
        out << chunk;
    };
    const std::vector<std::string> ordered = {"log", "dns", "inbounds", "outbounds", "route"};
    for (const auto& key : ordered) {
        // Handled apart because the array in `config` is empty: the elements come from the
        // selector, the scan and `after`.
        if (key == "outbounds") {
            startKey(key);
            out << "[\n";
            bool any = false;
            auto element = [&](const Json& outbound) {
                out << (any ? ",\n    " : "    ");
                writeValue(outbound, 2);
                any = true;
            };
            if (!selectorLayout.empty()) {
                // The writer does not indent the outbound's first line, so that is done here; the
                // scan's layout brings its own indent.
                out << "    " << selectorLayout;
                any = true;
            }
            if (!scan.laidOut().empty()) {
                out << (any ? ",\n" : "") << scan.laidOut();
                any = true;
            }
            for (const Json& outbound : after) element(outbound);
            out << "\n  ]";
            // The layout can be as large as the input, so it is freed before the remaining
            // sections are written.
            scan.release();
        } else if (const auto made = generated.find(key); made != generated.end()) {
            // The generated section goes first, so that it replaces an empty "inbounds" of the
            // configuration.
            startKey(key);
            writeValue(*made, 1);
        } else if (const auto given = config.find(key); given != config.end()) {
            startKey(key);
            writeValue(*given, 1);
        }
    }
    // Other keys follow in the order in which the configuration has them.
    for (const auto& [key, value] : config.items()) {
        if (std::find(ordered.begin(), ordered.end(), key) != ordered.end()) continue;
        startKey(key);
        writeValue(value, 1);
    }
    out << "\n}";

    auto& groups = outbounds.outbounds.groups;
    if (!selector.empty())
        groups.insert(groups.begin(), OutboundGroup{selector, "selector", std::move(outbounds.proxies),
                                                    {}});
    // Same choice as the "default" written above. The tags are read from the group because they
    // have just been moved out of `proxies`.
    if (!groups.empty() && !selector.empty()) groups.front().selected = groups.front().members.front();
    // The explicit move avoids a copy: `outbounds` is a reference into `scan`, so the return would
    // not move from it by itself.
    return std::move(outbounds.outbounds);
}

}  // namespace quillon::platform::pelmark
