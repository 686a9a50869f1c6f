/*
 * Checks a call by key before passing it to the stored function. Each object fills either m_text
 * or m_rich, and m_kind tells which, so both call methods test the kind first.
 */
#include "core/localization/text_function.hpp"

#include <stdexcept>

namespace quillon {

namespace {

// Serves both TextArgs and SpanBuilders; names beyond the required ones are ignored.
template <class Map>
void requireAll(const QStringList& names, const Map& given) {
    for (const auto& name : names)
        if (given.find(name) == given.end())
            throw std::invalid_argument("missing argument '" + name.toStdString() + "'");
}

}  // namespace

TextFunction::TextFunction(Kind kind, QStringList parameters, TextCall text)
    : m_kind(kind), m_parameters(std::move(parameters)), m_text(std::move(text)) {
    // Keeps Kind::rich tied to the other constructor, the one that fills m_rich.
    if (kind == Kind::rich) throw std::logic_error("a rich text function takes span builders");
}

TextFunction::TextFunction(QStringList parameters, RichCall rich)
    : m_kind(Kind::rich), m_parameters(std::move(parameters)), m_rich(std::move(rich)) {}

QString TextFunction::text(const TextArgs& args) const {
    if (m_kind == Kind::rich) throw std::invalid_argument("a rich text is called with span builders");
    requireAll(m_parameters, args);
    return m_text(args);
}

TextSpan TextFunction::spans(const SpanBuilders& builders) const {
    if (m_kind != Kind::rich) throw std::invalid_argument("only a rich text is called with span builders");
    requireAll(m_parameters, builders);
    // A present name may still hold an empty std::function; checking here lets the error name the
    // parameter.
    for (const auto& name : m_parameters)
        if (!builders.at(name)) throw std::invalid_argument("empty span builder '" + name.toStdString() + "'");
    return m_rich(builders);
}

}  // namespace quillon
