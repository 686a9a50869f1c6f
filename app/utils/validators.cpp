#include "utils/validators.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <string_view>

namespace quillon {

bool isPort(const QString& text) {
    static const QRegularExpression port(
        QStringLiteral("^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-"
                       "9]|6553[0-5])$"));
    // `$` would also match before a final line break.
    return !text.endsWith(QLatin1Char('\n')) && port.match(text).hasMatch();
}

// isUrl decides what this regular expression decides, on the trimmed,
// lower-cased text, matched from its start, with JavaScript semantics:
//
//   ^(?:(?:https?|ftp):\/\/)(?:\S+(?::\S*)?@)?(?:(?:[0-9]{1,3}\.){3}[0-9]{1,3}|
//   (?:(?:[a-z\u00a1-\uffff0-9]+-?)*[a-z\u00a1-\uffff0-9]+)
//   (?:\.(?:[a-z\u00a1-\uffff0-9]+-?)*[a-z\u00a1-\uffff0-9]+)*
//   (?:\.(?:[a-z\u00a1-\uffff]{2,})))(?::\d{2,5})?(?:\/[^\s]*)?#?.*$
//
// A backtracking engine takes exponential time on it (the nested `(...+-?)*`)
// and a recursive one runs out of stack on long input. Its structure allows
// a direct decision instead:
// - everything after the host, `(?::\d{2,5})?(?:\/[^\s]*)?#?.*$`, matches any
//   rest without a line terminator, since `.*` takes whatever the optional
//   parts would;
// - the user part `\S+(?::\S*)?@` is any non-blank text ending in an "@";
// - so the link matches when, after the scheme and some user part, a host
//   ends at a position from which no line terminator follows.
// Each candidate host start follows an "@", which no host contains, so the
// scans below look at every character a bounded number of times.
namespace {

bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// JavaScript's \s.
bool isBlank(char16_t c) {
    switch (c) {
        case u'\t':
        case u'\n':
        case 0x0B:
        case u'\f':
        case u'\r':
        case u' ':
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Blanks a Dart-style trim removes: Unicode White_Space and the BOM.
bool isTrimmed(char16_t c) {
    return isBlank(c) || c == 0x0085;
}

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || c >= 0x00A1;
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLabelChar(char16_t c) {
    return isLetter(c) || isDigit(c);
}

// Every end position (exclusive) at which text[start..end) is a host name:
// labels of letters and digits with single inner hyphens, joined by dots,
// the last one (after at least one dot) of two letters or more. Gives the
// first such end at or after `minEnd`.
qsizetype hostNameEnd(const std::u16string_view text, qsizetype start, qsizetype minEnd) {
    bool dotted = false;       // a dot came before the current label
    bool labelStart = true;    // nothing of the current label yet
    bool afterHyphen = false;  // the last character was "-"
    bool lettersOnly = true;   // the current label has no digit or hyphen
    int labelLength = 0;       // up to 2
    for (qsizetype i = start; i < qsizetype(text.size()); ++i) {
        const char16_t c = text[size_t(i)];
        if (isLabelChar(c)) {
            lettersOnly = lettersOnly && isLetter(c);
            labelLength = std::min(labelLength + 1, 2);
            labelStart = afterHyphen = false;
        } else if (c == u'-' && !labelStart && !afterHyphen) {
            afterHyphen = true;
            lettersOnly = false;
        } else if (c == u'.' && !labelStart && !afterHyphen) {
            dotted = labelStart = lettersOnly = true;
            labelLength = 0;
        } else {
            return -1;
        }
        if (dotted && !afterHyphen && lettersOnly && labelLength == 2 && i + 1 >= minEnd)
            return i + 1;
    }
    return -1;
}

// The same for a dotted IPv4 address: four groups of one to three digits.
qsizetype ipv4End(const std::u16string_view text, qsizetype start, qsizetype minEnd) {
    int group = 0;
    int digits = 0;
    for (qsizetype i = start; i < qsizetype(text.size()); ++i) {
        const char16_t c = text[size_t(i)];
        if (isDigit(c) && digits < 3) {
            ++digits;
        } else if (c == u'.' && digits > 0 && group < 3) {
            ++group;
            digits = 0;
        } else {
            return -1;
        }
        if (group == 3 && digits > 0 && i + 1 >= minEnd) return i + 1;
    }
    return -1;
}

}  // namespace

bool isUrl(const QString& input) {
    qsizetype from = 0;
    qsizetype to = input.size();
    while (from < to && isTrimmed(input[from].unicode())) ++from;
    while (to > from && isTrimmed(input[to - 1].unicode())) --to;
    const QString lowered = input.mid(from, to - from).toLower();
    const std::u16string_view text(reinterpret_cast<const char16_t*>(lowered.utf16()),
                                   size_t(lowered.size()));

    qsizetype rest = -1;
    for (const std::u16string_view scheme : {u"http://", u"https://", u"ftp://"})
        if (text.starts_with(scheme)) rest = qsizetype(scheme.size());
    if (rest < 0) return false;

    // The host must end after the last line terminator.
    qsizetype minEnd = rest + 1;
    for (qsizetype i = qsizetype(text.size()) - 1; i >= rest; --i) {
        if (isLineTerminator(text[size_t(i)])) {
            minEnd = std::max(minEnd, i + 1);
            break;
        }
    }
    auto hostFrom = [&](qsizetype start) {
        return hostNameEnd(text, start, minEnd) >= 0 || ipv4End(text, start, minEnd) >= 0;
    };

    if (hostFrom(rest)) return true;
    // After a user part: a non-blank run ending in "@".
    for (qsizetype i = rest; i < qsizetype(text.size()) && !isBlank(text[size_t(i)]); ++i)
        if (text[size_t(i)] == u'@' && i > rest && hostFrom(i + 1)) return true;
    return false;
}

}  // namespace quillon
