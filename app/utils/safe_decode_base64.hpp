#pragma once

#include <QString>

namespace quillon {

// The UTF-8 text that `text` encodes in Base64 (RFC 4648, either alphabet,
// padded); the input unchanged when it is not Base64 or not UTF-8.
QString safeDecodeBase64(const QString& text);

}  // namespace quillon
