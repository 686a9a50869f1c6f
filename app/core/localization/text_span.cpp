#include "core/localization/text_span.hpp"

namespace quillon {

QString TextSpan::toPlainText() const {
    QString out = text;
    for (const auto& child : children) out += child.toPlainText();
    return out;
}

}  // namespace quillon
