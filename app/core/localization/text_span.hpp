#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace quillon {

// A piece of rich text: its own text, and for a link what activating it opens
// (the screen decides what that means). A built rich text is one span without
// text of its own whose children are the pieces in reading order.
struct TextSpan {
    QString text;
    QString link;
    std::vector<TextSpan> children;

    static TextSpan fixed(QString text) { return TextSpan{std::move(text), {}, {}}; }
    static TextSpan linked(QString text, QString link) { return TextSpan{std::move(text), std::move(link), {}}; }

    bool isLink() const { return !link.isEmpty(); }
    // The text a reader sees: own text, then the children's, in order.
    QString toPlainText() const;
    // The same as rich text for a label: texts escaped, each link an anchor
    // to its link text, drawn undecorated in the colour `colorOf` gives it.
    QString toHtml(const std::function<QColor(const QString& link)>& colorOf) const;

    bool operator==(const TextSpan&) const = default;
};

// Turns a display text into a span, usually a link; passed by the caller of a
// rich text.
using SpanBuilder = std::function<TextSpan(QString)>;
// Span builders by parameter name, for calls by key.
using SpanBuilders = std::map<QString, SpanBuilder>;

}  // namespace quillon
