#pragma once

#include "core/localization/text_span.hpp"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <variant>

namespace quillon {

// Arguments of a text called by key, by parameter name; each is inserted by
// its text form.
using TextArgs = QVariantMap;

// A catalogue entry that needs arguments, as given by lookup by key: a
// parameterised or plural text (called with named values) or a rich text
// (called with named span builders). Bound to the catalogue it came from and
// valid only while that catalogue lives.
class TextFunction {
public:
    enum class Kind { parameterised, plural, rich };

    using TextCall = std::function<QString(const TextArgs&)>;
    using RichCall = std::function<TextSpan(const SpanBuilders&)>;

    TextFunction(Kind kind, QStringList parameters, TextCall text);
    TextFunction(QStringList parameters, RichCall rich);

    Kind kind() const { return m_kind; }
    // The parameter names, in the order the typed method takes them.
    const QStringList& parameters() const { return m_parameters; }

    // Every parameter is required. Throws std::invalid_argument when one is
    // missing or when the call does not fit the kind.
    QString text(const TextArgs& args) const;
    TextSpan spans(const SpanBuilders& builders) const;

private:
    Kind m_kind;
    QStringList m_parameters;
    TextCall m_text;
    RichCall m_rich;
};

// What lookup by key gives: a text (plain or composed) or a function.
using TextEntry = std::variant<QString, TextFunction>;

}  // namespace quillon
