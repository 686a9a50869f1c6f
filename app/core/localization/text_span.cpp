#include "core/localization/text_span.hpp"

#include "core/theme/font_family_choice.hpp"

namespace quillon {

namespace {

// Escaped for rich text; a character asked for in emoji presentation (with
// U+FE0F after it) is set in the colour emoji family: Qt 6.4 otherwise takes
// the first family that has the character, a plain one for the heart.
QString escaped(const QString& text) {
    const QString escapedText = text.toHtmlEscaped();
    if (!escapedText.contains(QChar(0xFE0F))) return escapedText;
    QString out;
    int start = 0;
    for (int i = escapedText.indexOf(QChar(0xFE0F)); i >= 0; i = escapedText.indexOf(QChar(0xFE0F), i + 1)) {
        // The character before the selector, a surrogate pair counted whole.
        int first = i - 1;
        if (first > start && escapedText.at(first).isLowSurrogate() && escapedText.at(first - 1).isHighSurrogate())
            --first;
        if (first < start) continue;
        out += escapedText.mid(start, first - start);
        out += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                   .arg(QLatin1String(FontFamilyChoice::kColourEmoji), escapedText.mid(first, i + 1 - first));
        start = i + 1;
    }
    return out + escapedText.mid(start);
}

}  // namespace

QString TextSpan::toPlainText() const {
    QString out = text;
    for (const auto& child : children) out += child.toPlainText();
    return out;
}

QString TextSpan::toHtml(const std::function<QColor(const QString& link)>& colorOf) const {
    QString out;
    if (isLink())
        out += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                   .arg(link.toHtmlEscaped(), colorOf(link).name(), escaped(text));
    else
        out += escaped(text);
    for (const auto& child : children) out += child.toHtml(colorOf);
    return out;
}

}  // namespace quillon
