/*
 * Turns a profile, fetched from an address or given as text, into a change set for the profile
 * table. The content is written to a temporary file, its link lines are replaced there by what the
 * links give, and headers are gathered from the response and the first lines. From those headers,
 * the user's override and the address come the name, update interval, traffic allowance and engine
 * override. Link expansion has to finish before the fields are derived, because an unnamed local
 * profile is named from the file. Helpers raise exceptions, and the entry points that give a
 * result turn them into profile failures.
 */
#include "features/profile/data/profile_parser.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/http_client/app_http_client.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"
#include "core/utils/private_files.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "features/settings/data/config_options.hpp"
#include "utils/safe_decode_base64.hpp"
#include "utils/validators.hpp"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quillon {

namespace {

// The recognised profile headers.
const std::array<const char*, 8> kHeaders{
    "profile-title", "content-disposition",  "subscription-userinfo", "profile-update-interval",
    "support-url",   "profile-web-page-url", "enable-warp",           "enable-fragment"};

// Engine option keys a profile override may carry, in the order they are
// written.
const std::array<const char*, 6> kOverrideKeys{
    "connection-test-url", "direct-dns-address", "remote-dns-address", "warp", "warp2",
    "tls-tricks"};

// Used when the user override, the headers and the address all leave a remote profile without a
// visible name.
const QString kDefaultRemoteName = QStringLiteral("Remote Profile");
// The answer of `protocol` when no line has a known scheme, so a local profile still ends up with
// a name.
const QString kUnknownProtocol = QStringLiteral("Unknown");

// Date-times reach 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochSeconds = 100'000'000LL * 24 * 3600;

[[noreturn]] void raiseFormat(const QString& message) {
    raise(FormatError{message});
}

// The failure of a profile operation from the exception being handled: a
// profile failure goes through as it is, anything else becomes unexpected.
ProfileFailure caughtProfileFailure() {
    auto [failure, trace] = currentFailure();
    if (const auto* profile = failure.as<ProfileFailure>()) return *profile;
    return ProfileFailure::unexpected(std::move(failure), trace);
}

// Assigning to a QString is what runs the decoder, so the error flag means something only after
// that line. The stateless flag makes a sequence cut off at the end of the input count as an error
// too, instead of being kept for a next call.
QString strictUtf8(const QByteArray& bytes, const QString& what) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) raiseFormat(QStringLiteral("%1 is not UTF-8 text").arg(what));
    return text;
}

QString readUtf8(const QString& path) {
    return strictUtf8(PrivateFiles::read(path), QStringLiteral("the downloaded profile"));
}

// Strict UTF-8, as the decoder reads it: no overlong forms, surrogates or
// code points past U+10FFFF.
bool isUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Skips plain ASCII eight bytes at a time: the mask picks the top bit of each byte, and
        // all eight are clear only in ASCII. The copy avoids reading a 64-bit value from an
        // unaligned address. A block with any other byte falls through to the
        // character-by-character path below.
        if (end - p >= 8) {
            quint64 block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the first bits of the code
        // point. For E2 82 AC, `more` is 2 and `code` starts as 2; the next bytes make it 0x82 and
        // then 0x20AC.
        int more;
        char32_t code;
        if ((*p & 0xE0) == 0xC0) {
            more = 1;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            more = 2;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            more = 3;
            code = *p & 0x07;
        } else {
            return false;
        }
        // The lead byte needs `more` bytes after it. With two bytes left and `more` at 2 the
        // character is cut off, and reading on would pass the end.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // `least` is the smallest code point that needs this length. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

// The scheme must stand at the very start of the line in lower case; an indented address is
// ordinary content and stays as it is.
bool isLink(QByteArrayView line) {
    return line.startsWith("http://") || line.startsWith("https://");
}

// CRLF content leaves a carriage return at the end of each line.
QByteArrayView withoutCarriageReturn(QByteArrayView line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// The headers and user agent of one profile download. The fingerprint and
// the option are read afresh for every request.
struct RequestSettings {
    // `userAgent` stays unset unless the Xray option is on.
    HttpRequestHeaders headers;
    std::optional<QString> userAgent;
};

// The client and the container can go while a request waits (the root view
// ends them): these helpers are no holder's flows, so they hold both weakly
// and ask after every wait.
struct Sources {
    QPointer<AppHttpClient> client;
    QPointer<Container> container;

    // Ends the caller's run the way a cancel does.
    void requireBoth() const {
        // Raised as a cancelled HTTP error so that `isCancellation` recognises it: a link worker
        // then stops, and `download` reports a cancel by the user, not an unexpected failure.
        if (!client || !container)
            raise(HttpError{HttpErrorKind::cancelled, QStringLiteral("the client went"), {}, {}, {}});
    }
};

// Takes `sources` by value, so the coroutine keeps its own weak pointers across the wait. They are
// checked before the fingerprint is asked for and again after it arrives, since the container and
// the client are both used further down.
QCoro::Task<RequestSettings> requestSettings(Sources sources) {
    sources.requireBoth();
    auto fingerprintTask = sources.container->get<DeviceFingerprintRepository>().getOrCreate();
    auto fingerprint = co_await std::move(fingerprintTask);
    sources.requireBoth();
    if (!fingerprint) raise(fingerprint.error());
    RequestSettings settings;
    settings.headers.emplace_back(QString::fromLatin1(ProfileParser::fingerprintHeader),
                                  *fingerprint);
    if (ConfigOptions::useXrayCoreWhenPossible().get(*sources.container).state()) {
        QString agent = sources.client->userAgent();
        agent.replace(QStringLiteral("PelmarkNext"), QStringLiteral("PelmarkNextX"));
        settings.userAgent = agent;
    }
    co_return settings;
}

// A cancel can arrive in two forms, as the HTTP client's own error or already turned into a
// profile failure; both count.
bool isCancellation(const Failure& failure) {
    if (const auto* http = failure.as<HttpError>()) return http->kind == HttpErrorKind::cancelled;
    if (const auto* profile = failure.as<ProfileFailure>())
        return profile->is<ProfileCancelByUserFailure>();
    return false;
}

// One run of the link-line expansion, shared by its workers. Subscriptions
// run to megabytes, so the content stays one block of UTF-8 and lines are
// spans of it. Each worker writes only the slots of the links it took, so no
// lock is needed.
struct Expansion {
    CancelToken token;
    Sources sources;
    QString path;
    // `lines` holds offsets into this block, so it must not change once it has been split. The
    // byte order mark is taken off before that.
    QByteArray content;
    // Where each line starts and ends; the lines that are links.
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    // Indexes into `lines` in ascending order, which lets the output loop walk both lists in step.
    std::vector<qsizetype> links;
    // The text of each link, by its place in `links`.
    std::vector<std::optional<QByteArray>> linked;
    // The next slot to hand out. A worker reads and raises it with no wait in between, so two
    // workers on the same thread can't take the same link.
    std::size_t next = 0;

    QByteArrayView line(qsizetype index) const {
        const auto [begin, end] = lines[static_cast<std::size_t>(index)];
        return QByteArrayView(content).sliced(begin, end - begin);
    }
};

// Works through the links until none is left or a cancel is met. The shared pointer, passed by
// value, keeps the job alive for as long as this coroutine needs it.
QCoro::Task<> linkWorker(std::shared_ptr<Expansion> job) {
    for (;;) {
        const std::size_t slot = job->next++;
        if (slot >= job->links.size()) co_return;
        const qsizetype index = job->links[slot];
        const QString address = QString::fromUtf8(withoutCarriageReturn(job->line(index)));
        // Each link gets a file of its own, named after its zero-based line index, so downloads
        // running side by side don't overwrite each other. The fourth line of a profile at `p`
        // goes to `p.3`.
        const QString linePath = job->path + QLatin1Char('.') + QString::number(index);
        std::optional<QString> text;
        bool cancelled = false;
        try {
            auto settings = co_await requestSettings(job->sources);
            job->sources.requireBoth();
            auto request = job->sources.client->download(address, linePath, job->token,
                                                         std::move(settings.headers),
                                                         std::move(settings.userAgent));
            co_await std::move(request);
            PrivateFiles::restrict(linePath);
            text =
                strictUtf8(PrivateFiles::read(linePath), QStringLiteral("a linked part")).trimmed();
        } catch (...) {
            // Two outcomes part here. After a cancel the slot stays unset and the address is kept
            // in the output. After any other failure the slot is filled with empty text, so the
            // link's line becomes empty and the rest of the profile still goes through.
            cancelled = isCancellation(currentFailure().first);
        }
        if (cancelled) co_return;
        job->linked[slot] = text.value_or(QString()).toUtf8();
    }
}

// Expands the link lines of the file at `path` and gives its content as it
// stands afterwards.
QCoro::Task<QByteArray> expandLinks(CancelToken cancelToken, AppHttpClient& httpClient,
                                    Container& container, QString path) {
    // The job is shared with the workers, which read its content and fill its slots while this
    // coroutine waits for them.
    auto job = std::make_shared<Expansion>(
        Expansion{cancelToken, Sources{&httpClient, &container}, path, {}, {}, {}, {}, 0});
    QByteArray original;
    try {
        original = PrivateFiles::read(path);
        if (!isUtf8(original))
            raiseFormat(QStringLiteral("the downloaded profile is not UTF-8 text"));
    } catch (...) {
        auto [failure, trace] = currentFailure();
        raise(ProfileFailure::unexpected(std::move(failure), trace));
    }
    job->content = original;
    // With the mark in place, a link on the first line would not be recognised. `original` keeps
    // it, so the comparison further down sees a difference and the file is rewritten without it.
    if (job->content.startsWith("\xEF\xBB\xBF")) job->content.remove(0, 3);
    const QByteArray& content = job->content;
    // Splits at each newline and keeps the empty piece after a closing one, so joining restores
    // it: "a\nb\n" gives the spans 0-1, 2-3 and 4-4. Empty content gives one empty line.
    for (qsizetype begin = 0;;) {
        qsizetype end = content.indexOf('\n', begin);
        if (end < 0) end = content.size();
        job->lines.emplace_back(begin, end);
        if (isLink(QByteArrayView(content).sliced(begin, end - begin)))
            job->links.push_back(qsizetype(job->lines.size() - 1));
        if (end == content.size()) break;
        begin = end + 1;
    }
    // The slots must exist before a worker starts, because workers write to them by index and the
    // vector must not grow under them.
    job->linked.resize(job->links.size());
    std::vector<QCoro::Task<>> workers;
    // A QCoro task starts running when it is called, so all workers are under way before the first
    // is awaited, and up to `linkWorkers` downloads run at once. With fewer links than workers,
    // the spare ones return straight away.
    for (int i = 0; i < ProfileParser::linkWorkers; ++i) workers.push_back(linkWorker(job));
    for (auto& worker : workers) co_await std::move(worker);

    QByteArray out;
    out.reserve(content.size());
    std::size_t link = 0;
    for (qsizetype i = 0; i < qsizetype(job->lines.size()); ++i) {
        // The newline goes before every line but the first, so the output has as many newlines as
        // the input, apart from those inside linked texts.
        if (i > 0) out += '\n';
        if (link < job->links.size() && job->links[link] == i) {
            // A cancelled run leaves the links it did not reach as they were.
            const auto& text = job->linked[link++];
            out += text ? QByteArrayView(*text) : job->line(i);
        } else {
            // Ordinary lines lose their carriage return, so a CRLF profile comes out with plain
            // newlines and counts as changed.
            out += withoutCarriageReturn(job->line(i));
        }
    }
    // `content` refers into the job, so it must not be used below this line.
    job.reset();
    // The file already holds exactly these bytes when no line changed.
    if (out == original) co_return out;
    try {
        // Like the download it rewrites: fetched again when lost.
        PrivateFiles::write(path, out, PrivateFiles::Durability::cache);
    } catch (...) {
        auto [failure, trace] = currentFailure();
        raise(ProfileFailure::unexpected(std::move(failure), trace));
    }
    co_return out;
}

// A header sent once becomes a text; one with several values becomes a list. `textHeader` ignores
// lists, so a repeated header sets no field, yet it still keeps a content header of the same name
// out in `mergedHeaders`.
PopulatedHeaders headersOf(const HttpResponse& response) {
    PopulatedHeaders headers = PopulatedHeaders::object();
    for (const auto& [name, values] : response.headers) {
        if (values.size() == 1) {
            headers[name.toStdString()] = values.first().toStdString();
        } else {
            auto list = nlohmann::json::array();
            for (const auto& v : values) list.push_back(v.toStdString());
            headers[name.toStdString()] = std::move(list);
        }
    }
    return headers;
}

// The header's value when it is a single text.
std::optional<QString> textHeader(const PopulatedHeaders& headers, const char* name) {
    const auto it = headers.find(name);
    if (it == headers.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The comparison is exact and the known names are in lower case; `contentHeaders` lowers its keys
// to match.
bool isRecognised(const std::string& name) {
    for (const char* h : kHeaders)
        if (name == h) return true;
    return false;
}

// A value's text form: texts as they are, other values in JSON.
QString valueText(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Converting to Latin-1 may drop a foreign character or turn it into "?". The size check catches
// the first and strict decoding the second, so either way the title is refused instead of being
// decoded from altered text.
QString decodeBase64Name(const QString& encoded) {
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || encoded.size() != encoded.toLatin1().size())
        raiseFormat(QStringLiteral("profile-title is not Base64"));
    return strictUtf8(decoded.decoded, QStringLiteral("profile-title"));
}

// The name a profile's headers, user override and address give, before the
// default for an empty name.
QString nameFrom(const ProfileEntity& profile, const PopulatedHeaders& headers) {
    // The sources are tried in order of precedence, and an empty result moves on to the next one.
    // The profile's present name is not consulted, so a name chosen by the user survives an update
    // only through the override. A name of blanks does count here and ends the search; `parse`
    // then replaces it with the default.
    if (const auto& o = profile.userOverride(); o && o->name && !o->name->isEmpty())
        return *o->name;
    if (auto title = textHeader(headers, "profile-title")) {
        // The prefix is seven characters long. A plain title is trimmed, while a decoded one is
        // used exactly as encoded.
        const QString name = title->startsWith(QLatin1String("base64:"))
                                 ? decodeBase64Name(title->mid(7))
                                 : title->trimmed();
        if (!name.isEmpty()) return name;
    }
    if (auto disposition = textHeader(headers, "content-disposition")) {
        // Takes the text between the quotes with its extension: `attachment; filename="home.json"`
        // gives "home.json".
        static const QRegularExpression filename(QStringLiteral(R"(filename="([^"]*)\")"));
        const auto match = filename.match(*disposition);
        if (match.hasMatch() && !match.captured(1).isEmpty()) return match.captured(1);
    }
    if (const auto* remote = profile.as<RemoteProfileEntity>()) {
        const QString& url = remote->url;
        if (!QUrl(url).isValid()) raiseFormat(QStringLiteral("the profile address can't be read"));
        // As spelled in the address, escapes and all.
        const qsizetype hash = url.indexOf(QLatin1Char('#'));
        // An address ending in "#Home%20net" gives "Home%20net". A "#" with nothing after it is
        // passed over in favour of the last path segment.
        if (hash >= 0 && hash + 1 < url.size()) return url.mid(hash + 1);
        static const QRegularExpression extension(
            QStringLiteral(R"(\.(json|yaml|yml|txt)[\s\S]*)"));
        // Everything from a known extension onward is cut, query included: "home.yaml?x=1" becomes
        // "home". An address ending in "/" gives an empty name, which `parse` replaces.
        QString last = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        if (const auto m = extension.match(last); m.hasMatch())
            last.remove(m.capturedStart(), m.capturedLength());
        if (!last.isEmpty()) return last;
    }
    return QString();
}

// Whole hours of an update interval; a value whose microseconds do not fit
// is refused like any other unreadable one.
Duration hoursInterval(qint64 hours) {
    // An hour is 3,600,000,000 microseconds, so the largest interval is 2,562,047,788 hours.
    // Checking before the conversion keeps the multiplication from overflowing.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 3'600'000'000LL;
    if (hours > limit || hours < -limit)
        raiseFormat(QStringLiteral("profile-update-interval is out of range"));
    return std::chrono::hours(hours);
}

// Switching automatic updates off beats everything, then comes the user's own interval, then the
// header. A user interval of zero or less counts as not set and falls through to the header. A
// header such as "12" means twelve hours, while "1.5" is no integer and fails the whole parse.
std::optional<ProfileOptions> updateOptions(const std::optional<UserOverride>& o,
                                            const PopulatedHeaders& headers) {
    if (o && o->isAutoUpdateDisable) return std::nullopt;
    if (o && o->updateInterval && *o->updateInterval > 0)
        return ProfileOptions{hoursInterval(*o->updateInterval)};
    if (auto text = textHeader(headers, "profile-update-interval")) {
        bool ok = false;
        const qint64 hours = text->trimmed().toLongLong(&ok);
        if (!ok) raiseFormat(QStringLiteral("profile-update-interval is not an integer"));
        return ProfileOptions{hoursInterval(hours)};
    }
    return std::nullopt;
}

// An integer, else the whole part of a decimal number; none for any other
// text. A number that is not finite fails.
std::optional<qint64> readCount(const QString& text) {
    // "1024" gives 1024, "12.7" gives 12 and "1.9e3" gives 1900. Empty text or a word gives none,
    // which the caller tells apart from zero.
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok) return whole;
    const double number = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    if (!std::isfinite(number))
        raiseFormat(QStringLiteral("subscription-userinfo holds a number that is not finite"));
    const double truncated = std::trunc(number);
    // The bound is 2 to the 63rd as a double. Converting a double beyond the range of qint64 is
    // undefined, so such values are clamped first.
    if (truncated >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (truncated <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

// Reads text such as "upload=10; download=20; total=0; expire=0", which gives 10 and 20 used, an
// unlimited total and the unlimited expiry. A part without "=" fails the parse, and that includes
// the empty part after a closing ";". When a key repeats, the last one counts.
std::optional<SubscriptionInfo> subscriptionInfo(const QString& text) {
    std::map<QString, std::optional<qint64>> values;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            raiseFormat(QStringLiteral("subscription-userinfo has a part without \"=\""));
        const QString key = part.left(equals).trimmed();
        // Takes the text between the first and second "=", so "total=5=6" reads as 5.
        const QString value = part.mid(equals + 1).section(QLatin1Char('='), 0, 0).trimmed();
        values[key] = readCount(value);
    }
    const auto has = [&](const char* key) { return values.contains(QString::fromLatin1(key)); };
    const auto number = [&](const char* key) -> std::optional<qint64> {
        const auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? std::nullopt : it->second;
    };
    // Upload and download must be readable numbers, while total and expire need only be present:
    // an unreadable one is taken as 0 below and so means unlimited. If a key is missing, the
    // profile has no subscription info, but the parse goes on.
    if (!number("upload") || !number("download") || !has("total") || !has("expire"))
        return std::nullopt;
    const qint64 total = number("total").value_or(0);
    qint64 expire = number("expire").value_or(0);
    if (expire == 0) expire = ProfileParser::unlimitedExpireSeconds;
    // The range is checked while the value is still plain seconds, before a date-time is made from
    // it.
    if (expire > kMaxEpochSeconds || expire < -kMaxEpochSeconds)
        raiseFormat(QStringLiteral("subscription-userinfo expiry is out of range"));
    return SubscriptionInfo{*number("upload"),
                            *number("download"),
                            total == 0 ? ProfileParser::unlimitedTotal : total,
                            DateTime::fromSecondsSinceEpoch(expire),
                            std::nullopt,
                            std::nullopt};
}

// A value that is not a URL is dropped without failing the parse, since the page links are
// optional.
std::optional<QString> urlHeader(const PopulatedHeaders& headers, const char* name) {
    auto value = textHeader(headers, name);
    if (value && isUrl(*value)) return value;
    return std::nullopt;
}

// Gives "{}" when none of the keys has a value. Each value is carried over as JSON text because
// the source and the ordered target are different JSON types.
QString overrideText(const PopulatedHeaders& working) {
    nlohmann::ordered_json override = nlohmann::ordered_json::object();
    for (const char* key : kOverrideKeys) {
        const auto it = working.find(key);
        if (it == working.end() || it->is_null() || valueText(*it).isEmpty()) continue;
        override[key] = nlohmann::ordered_json::parse(it->dump());
    }
    return QString::fromStdString(override.dump());
}

// Where both sides hold an object, the two are merged key by key; in every other case the patch's
// value replaces the target's, lists and nulls included. Merging {"a":{"y":3}} into
// {"a":{"x":1,"y":2}} gives {"a":{"x":1,"y":3}}.
void mergeInto(nlohmann::ordered_json& target, const nlohmann::ordered_json& patch) {
    for (const auto& [key, value] : patch.items()) {
        auto found = target.find(key);
        if (found != target.end() && found->is_object() && value.is_object())
            mergeInto(*found, value);
        else
            target[key] = value;
    }
}

// The parsed profile as an insert or update change set.
Result<ProfileEntriesCompanion> changeSet(const ProfileEntity& profile, const QString& tempPath,
                                          bool inserting) {
    // `parse` reports failure through its result, whereas the mappers may throw, so only they need
    // the try block.
    const auto parsed = ProfileParser::parse(profile, tempPath);
    if (!parsed) return fail(parsed.error());
    try {
        return inserting ? ProfileEntityMapper::toInsertEntry(*parsed)
                         : ProfileEntityMapper::toUpdateEntry(*parsed);
    } catch (...) {
        return fail(caughtProfileFailure());
    }
}

// The "#key: value" and "//key: value" lines among the first lines of `text`.
PopulatedHeaders contentHeaders(QStringView text) {
    PopulatedHeaders fromContent = PopulatedHeaders::object();
    // Removes the first match only: a "#" at the start, or else the first "//". In
    // "#Profile-Title: Home: 2" the key becomes "profile-title", and since the split is at the
    // first colon, the value keeps its own: "Home: 2". A later line with the same key replaces an
    // earlier one.
    static const QRegularExpression marker(QStringLiteral("^#|//"));
    int seen = 0;
    for (const QStringView line : text.tokenize(u'\n')) {
        if (seen++ == ProfileParser::headerLines) break;
        const bool comment = line.startsWith(u'#') || line.startsWith(u"//");
        const qsizetype colon = line.indexOf(u':');
        if (!comment || colon < 0) continue;
        QString key = line.left(colon).toString();
        const auto m = marker.match(key);
        if (m.hasMatch()) key.remove(m.capturedStart(), m.capturedLength());
        fromContent[key.trimmed().toLower().toStdString()] =
            line.mid(colon + 1).trimmed().toString().toStdString();
    }
    return fromContent;
}

// The response's headers, then those only the content gives; only the
// recognised ones with a value.
PopulatedHeaders mergedHeaders(const PopulatedHeaders& fromContent,
                               const std::optional<PopulatedHeaders>& remoteHeaders) {
    PopulatedHeaders merged =
        remoteHeaders && remoteHeaders->is_object() ? *remoteHeaders : PopulatedHeaders::object();
    // Presence alone decides here. An empty or null response header still shuts out the content's
    // value, because empty ones are filtered out only in the loop below.
    for (const auto& [key, value] : fromContent.items())
        if (!merged.contains(key)) merged[key] = value;
    PopulatedHeaders out = PopulatedHeaders::object();
    for (const auto& [key, value] : merged.items())
        if (isRecognised(key) && !value.is_null() && !valueText(value).isEmpty()) out[key] = value;
    return out;
}

}  // namespace

nlohmann::ordered_json& ProfileParser::applyProfileOverride(
    nlohmann::ordered_json& options, const std::optional<QString>& overrideText) {
    // Text without a brace can't hold a JSON object and counts as no override. Text with one must
    // parse, or the parser's exception reaches the caller.
    if (!overrideText || !overrideText->contains(QLatin1Char('{'))) return options;
    const auto patch = nlohmann::ordered_json::parse(overrideText->toStdString());
    if (!patch.is_object())
        throw FailureException(PlainError{QStringLiteral("profile override is not a JSON object")});
    // Both sides are checked before merging, so `options` is unchanged when either check throws.
    if (!options.is_object())
        throw FailureException(PlainError{QStringLiteral("engine options are not a JSON object")});
    mergeInto(options, patch);
    return options;
}

ProfileParser& profileParserProvider(Container& container) {
    return container.get<ProfileParser>();
}

Flow<ProfileParser::Downloaded> ProfileParser::download(QString url, QString tempPath) {
    auto& provider = co_await alsoFollow(container().get<HttpClientProvider>());
    const Sources sources{&provider.client(), &container()};
    std::optional<HttpResponse> response;
    try {
        auto settings = co_await requestSettings(sources);
        auto request = sources.client->download(url.trimmed(), tempPath, std::nullopt,
                                                std::move(settings.headers),
                                                std::move(settings.userAgent));
        response = co_await std::move(request);
        PrivateFiles::restrict(tempPath);
    } catch (...) {
        auto [failure, trace] = currentFailure();
        // The cancel test comes first because a cancelled request arrives as an HTTP error, which
        // the last line would otherwise report as unexpected. Other profile failures are rethrown
        // as they are.
        if (isCancellation(failure)) raise(ProfileFailure::cancelByUser());
        if (failure.is<ProfileFailure>()) throw;
        raise(ProfileFailure::unexpected(std::move(failure), trace));
    }
    // Runs after the download because it rewrites the file just fetched. The returned content is
    // the expanded one, so header lines brought in by a link count if they land among the first
    // lines.
    auto expansion = expandLinks(CancelToken(), provider.client(), container(), tempPath);
    QByteArray content = co_await std::move(expansion);
    co_return Downloaded{headersOf(*response), std::move(content)};
}

QCoro::Task<> ProfileParser::expandRemoteLinesInParallel(CancelToken cancelToken,
                                                         AppHttpClient& httpClient,
                                                         Container& container, QString path) {
    // The result is the rewritten file; the returned bytes are not needed here. A cancel does not
    // surface as a failure: the run ends with the unreached links still in place.
    auto expansion = expandLinks(std::move(cancelToken), httpClient, container, std::move(path));
    co_await std::move(expansion);
}

Result<PopulatedHeaders> ProfileParser::populateHeaders(
    const QString& content, const std::optional<PopulatedHeaders>& remoteHeaders) {
    try {
        // Decoding comes first so that header lines inside a Base64 profile can be found.
        return mergedHeaders(contentHeaders(safeDecodeBase64(content)), remoteHeaders);
    } catch (...) {
        auto [failure, trace] = currentFailure();
        return fail(ProfileFailure::unexpected(std::move(failure), trace));
    }
}

Result<PopulatedHeaders> ProfileParser::populateHeadersOfUtf8(
    QByteArrayView utf8, const std::optional<PopulatedHeaders>& remoteHeaders) {
    // Only Base64 text needs all of it; otherwise only its first lines are read.
    const bool maybeBase64 = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '-' ||
               c == '_' || c == '=';
    });
    if (maybeBase64) return populateHeaders(QString::fromUtf8(utf8), remoteHeaders);
    // Ends up just past the newline of the last header line, or at -1 when the text has fewer
    // lines and is used whole. If two lines were wanted, "a\nb\nc" would give 2 and then 4,
    // leaving "a\nb\n". Cutting after a newline can't split a UTF-8 character.
    qsizetype end = 0;
    for (int line = 0; line < headerLines && end >= 0; ++line) {
        end = utf8.indexOf('\n', end);
        if (end >= 0) ++end;
    }
    const QString first = QString::fromUtf8(end < 0 ? utf8 : utf8.first(end));
    try {
        return mergedHeaders(contentHeaders(first), remoteHeaders);
    } catch (...) {
        auto [failure, trace] = currentFailure();
        return fail(ProfileFailure::unexpected(std::move(failure), trace));
    }
}

Result<ProfileEntity> ProfileParser::parse(const ProfileEntity& profile, const QString& tempPath) {
    try {
        PopulatedHeaders working = profile.populatedHeaders().value_or(PopulatedHeaders::object());
        if (!working.is_object()) working = PopulatedHeaders::object();
        const auto& userOverride = profile.userOverride();
        const bool remote = profile.is<RemoteProfileEntity>();

        QString name = nameFrom(profile, working);
        // Only a local profile without a name needs the file, which must hold its expanded content
        // by now. A remote one takes the fixed default and leaves the file unread.
        if (name.trimmed().isEmpty())
            name = remote ? kDefaultRemoteName : protocol(readUtf8(tempPath));

        // Header and user override are joined by "or", so a false in the override does not switch
        // off what the header turns on. The header must be exactly "true". These entries have to
        // be in `working` before `overrideText` reads it below.
        if (textHeader(working, "enable-warp") == QStringLiteral("true") ||
            (userOverride && userOverride->enableWarp == true)) {
            const nlohmann::json warp{{"enable", true}, {"mode", "warp_over_proxy"}};
            working["warp"] = warp;
            working["warp2"] = warp;
        }
        if (textHeader(working, "enable-fragment") == QStringLiteral("true") ||
            (userOverride && userOverride->enableFragment == true))
            working["tls-tricks"] = nlohmann::json{{"enable-fragment", true}};

        const auto options = updateOptions(userOverride, working);
        std::optional<SubscriptionInfo> subInfo;
        if (auto userinfo = textHeader(working, "subscription-userinfo")) {
            subInfo = subscriptionInfo(*userinfo);
            // The page and support links are stored inside the subscription info, so without a
            // usable `subscription-userinfo` they are left out.
            if (subInfo) {
                subInfo->webPageUrl = urlHeader(working, "profile-web-page-url");
                subInfo->supportUrl = urlHeader(working, "support-url");
            }
        }

        ProfileChanges changes;
        changes.name = name;
        changes.lastUpdate = DateTime::now();
        changes.options = options;
        changes.subInfo = subInfo;
        changes.profileOverride = std::optional(overrideText(working));
        return profile.copyWith(changes);
    } catch (...) {
        // Format errors raised by the helpers above end up here, so one unreadable header fails
        // the whole profile.
        auto [failure, trace] = currentFailure();
        return fail(ProfileFailure::unexpected(std::move(failure), trace));
    }
}

QString ProfileParser::protocol(const QString& content) {
    // Tested before any link: a text with this section is named WireGuard even if it also holds
    // share links.
    if (content.contains(QLatin1String("[Interface]"))) return QStringLiteral("WireGuard");
    struct Kind {
        std::initializer_list<const char*> schemes;
        const char* name;
        // Whether the text after "#" in a link is used as its label. Links of a kind where this is
        // false go by the fixed name.
        bool labelled;
    };
    static const std::array<Kind, 13> kinds{{
        {{"ss", "ssconf"}, "Shadowsocks", true},
        {{"vmess"}, "VMess", false},
        {{"vless"}, "VLESS", true},
        {{"trojan"}, "Trojan", true},
        {{"tuic"}, "TUIC", true},
        {{"hy2", "hysteria2"}, "Hysteria2", true},
        {{"hy", "hysteria"}, "Hysteria", true},
        {{"ssh"}, "SSH", true},
        {{"wg"}, "WireGuard", true},
        {{"awg"}, "AWG", true},
        {{"shadowtls"}, "ShadowTLS", true},
        {{"mieru"}, "Mieru", true},
        {{"warp"}, "Warp", true},
    }};
    // Share links often carry Base64 where a host would be, so only the
    // scheme is checked.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    // The first line with a known scheme decides, in any letter case; lines with other schemes,
    // such as web addresses, are skipped.
    for (const QString& raw : content.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const auto match = schemePattern.match(line);
        if (!match.hasMatch()) continue;
        const QString scheme = match.captured(1).toLower();
        for (const auto& kind : kinds) {
            bool matches = false;
            for (const char* s : kind.schemes) matches = matches || scheme == QLatin1String(s);
            if (!matches) continue;
            const qsizetype hash = line.indexOf(QLatin1Char('#'));
            if (kind.labelled && hash >= 0) {
                // Percent escapes are decoded before the cut, so an escaped arrow is found as
                // well: "Home%20-%3E%20Exit" becomes "Home -> Exit" and gives "Home". An empty
                // label falls back to the kind's name.
                const QString fragment = QUrl::fromPercentEncoding(line.mid(hash + 1).toUtf8());
                const QString label = fragment.section(QStringLiteral(" -> "), 0, 0);
                if (!label.isEmpty()) return label;
            }
            return QString::fromLatin1(kind.name);
        }
    }
    return kUnknownProtocol;
}

FallibleFlow<ProfileEntriesCompanion> ProfileParser::addRemote(
    QString id, QString tempPath, QString url, std::optional<UserOverride> userOverride) {
    RemoteProfileEntity profile{
        std::move(id), true,         QString(),    std::move(url), DateTime::now(),
        std::nullopt,  std::nullopt, std::nullopt, std::nullopt,   std::move(userOverride)};
    auto task = importRemote(std::move(profile), std::move(tempPath), true);
    co_return co_await std::move(task);
}

FallibleFlow<ProfileEntriesCompanion> ProfileParser::updateRemote(RemoteProfileEntity profile,
                                                                  QString tempPath) {
    auto task = importRemote(std::move(profile), std::move(tempPath), false);
    co_return co_await std::move(task);
}

FallibleFlow<ProfileEntriesCompanion> ProfileParser::importRemote(RemoteProfileEntity profile,
                                                                  QString tempPath,
                                                                  bool inserting) {
    std::optional<ProfileFailure> failure;
    try {
        auto fetch = download(profile.url, tempPath);
        const Downloaded downloaded = co_await std::move(fetch);
        const auto headers = populateHeadersOfUtf8(downloaded.content, downloaded.headers);
        if (!headers) co_return fail(headers.error());
        // `parse` takes its headers from the profile, so they must be stored there before
        // `changeSet` runs.
        profile.populatedHeaders = *headers;
        co_return changeSet(profile, tempPath, inserting);
    } catch (...) {
        // Keeps a cancel recognisable to the caller: the failure `download` raised for it passes
        // through unchanged.
        failure = caughtProfileFailure();
    }
    co_return fail(*failure);
}

FallibleFlow<ProfileEntriesCompanion> ProfileParser::addLocal(
    QString content, QString id, QString tempPath, std::optional<UserOverride> userOverride) {
    bool expanded = false;
    try {
        auto& client = container().get<HttpClientProvider>().client();
        // Works on the file at `tempPath`, which must already hold the profile. A single link that
        // can't be fetched does not fail this step; an unreadable or non-UTF-8 file does.
        auto expansion = expandRemoteLinesInParallel(CancelToken(), client, container(), tempPath);
        co_await std::move(expansion);
        expanded = true;
    } catch (...) {
    }
    // The error is left out: it may quote the configuration.
    if (!expanded) co_return fail(ProfileFailure(ProfileUnexpectedFailure{}));
    // Headers come from `content` as the caller passed it, not from the expanded file.
    const auto headers = populateHeaders(content);
    if (!headers) co_return fail(headers.error());
    const LocalProfileEntity profile{std::move(id),          true,     QString(),
                                     DateTime::now(),        *headers, std::nullopt,
                                     std::move(userOverride)};
    co_return changeSet(profile, tempPath, true);
}

}  // namespace quillon
