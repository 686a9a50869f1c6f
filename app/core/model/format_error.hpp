#pragma once

#include <QString>

namespace quillon {

// Data that does not have the expected form: a body that fails to parse, a
// malformed setting text. Never worth a retry.
struct FormatError {
    QString message;
    QString toString() const { return message; }
    bool operator==(const FormatError&) const = default;
};

}  // namespace quillon
