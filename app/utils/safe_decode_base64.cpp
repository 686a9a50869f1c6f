/*
 * Decodes Base64 text to a QString and falls back to the unchanged input at each check that fails.
 * The text passes three gates in order: its shape, the strict Base64 decode, then UTF-8 validity.
 */
#include "utils/safe_decode_base64.hpp"

#include <QByteArray>
#include <QStringDecoder>

namespace quillon {

namespace {

bool isBase64(const QString& text) {
    // Empty text passes and decodes to empty text.
    if (text.size() % 4 != 0) return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        // Padding only at the very end.
        if (padding > 0) return false;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'-' ||
                              c == u'_';
        if (!alphabet) return false;
    }
    // Four characters of "====" pass the loop and are refused here.
    return padding <= 2;
}

}  // namespace

QString safeDecodeBase64(const QString& text) {
    if (!isBase64(text)) return text;
    // Either alphabet, even mixed.
    QByteArray encoded = text.toLatin1();
    encoded.replace('-', '+').replace('_', '/');
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return text;
    const QByteArray& bytes = decoded.decoded;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily: naming QString runs it here, so hasError() below sees its outcome.
    // Stateless makes a sequence cut off at the end an error too.
    const QString result = utf8.decode(bytes);
    return utf8.hasError() ? text : result;
}

}  // namespace quillon
