/*
 * Parses, orders and prints semantic versions. tryParse() matches the text against one pattern and
 * fills the fields, and parse() turns its empty result into an exception. The comparison relies on
 * what the pattern lets through, such as numeric identifiers without leading zeros. Build metadata
 * is kept for toString() but left out of the order, so neither of 1.0.0+a and 1.0.0+b comes first.
 */
#include "core/utils/semantic_version.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"

#include <QRegularExpression>

#include <algorithm>

namespace quillon {

namespace {

bool isNumeric(const QString& id) {
    return !id.isEmpty() && std::all_of(id.begin(), id.end(),
                                        [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

// Pre-release identifiers: numeric ones by value and below alphanumeric ones;
// alphanumeric ones by their ASCII order.
std::strong_ordering compareIdentifier(const QString& a, const QString& b) {
    const bool na = isNumeric(a), nb = isNumeric(b);
    if (na && nb) {
        // Without leading zeros the longer number is the larger, so 9 is below 10; equal lengths
        // sort as text. Nothing is converted, so a long identifier can't overflow.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::tryParse(const QString& text) {
    // Groups 1 to 3 are the numbers, 4 the pre-release and 5 the build, the last two without their
    // sign. A leading zero in a number is refused, as in 01.2.3.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
        R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    SemanticVersion v;
    bool ok = true;
    // The pattern sets no limit on digits, so a number past 64 bits, such as 18446744073709551616,
    // is refused here.
    v.m_major = match.captured(1).toULongLong(&ok);
    if (!ok) return std::nullopt;
    v.m_minor = match.captured(2).toULongLong(&ok);
    if (!ok) return std::nullopt;
    v.m_patch = match.captured(3).toULongLong(&ok);
    if (!ok) return std::nullopt;
    // 1.0.0-rc.1 gives the list rc, 1. Without a pre-release the list stays empty, which the
    // comparison takes as a release.
    if (match.hasCaptured(4) && !match.captured(4).isEmpty())
        v.m_preRelease = match.captured(4).split(QLatin1Char('.'));
    if (match.hasCaptured(5) && !match.captured(5).isEmpty())
        v.m_build = match.captured(5).split(QLatin1Char('.'));
    return v;
}

SemanticVersion SemanticVersion::parse(const QString& text) {
    auto v = tryParse(text);
    if (!v)
        throw FailureException(
            FormatError{QStringLiteral("not a semantic version: \"%1\"").arg(text)});
    return *v;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& o) const {
    if (auto c = m_major <=> o.m_major; c != 0) return c;
    if (auto c = m_minor <=> o.m_minor; c != 0) return c;
    if (auto c = m_patch <=> o.m_patch; c != 0) return c;
    // A pre-release comes before its release.
    if (m_preRelease.isEmpty() || o.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() <=> o.m_preRelease.isEmpty();
    // Both lists have entries here, and the first pair that differs decides: rc.2 is below rc.10.
    for (qsizetype i = 0; i < std::min(m_preRelease.size(), o.m_preRelease.size()); ++i)
        if (auto c = compareIdentifier(m_preRelease[i], o.m_preRelease[i]); c != 0) return c;
    // The shared identifiers are all equal, so the shorter list is lower: rc comes before rc.1.
    return m_preRelease.size() <=> o.m_preRelease.size();
}

QString SemanticVersion::toString() const {
    QString out = QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
    if (!m_preRelease.isEmpty()) out += QLatin1Char('-') + m_preRelease.join(QLatin1Char('.'));
    if (!m_build.isEmpty()) out += QLatin1Char('+') + m_build.join(QLatin1Char('.'));
    return out;
}

}  // namespace quillon
