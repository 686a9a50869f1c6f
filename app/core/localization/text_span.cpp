#include "core/localization/text_span.hpp"

namespace quillon {

QString TextSpan::toPlainText() const {
    QString out = text;
    for (const auto& child : children) out += child.toPlainText();
    return out;
}

QString TextSpan::toHtml(const std::function<QColor(const QString& link)>& colorOf) const {
    QString out;
    if (isLink())
        out += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                   .arg(link.toHtmlEscaped(), colorOf(link).name(), text.toHtmlEscaped());
    else
        out += text.toHtmlEscaped();
    for (const auto& child : children) out += child.toHtml(colorOf);
    return out;
}

}  // namespace quillon
