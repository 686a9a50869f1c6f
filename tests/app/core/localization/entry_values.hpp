#pragma once

#include "core/localization/text_function.hpp"

#include <QFile>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace quillon::test {

// The text a lookup gave, or a marker that shows in a failed comparison.
inline QString textOf(const std::optional<TextEntry>& entry) {
    if (!entry || !std::holds_alternative<QString>(*entry)) return QStringLiteral("<not a text>");
    return std::get<QString>(*entry);
}

inline TextFunction functionOf(const std::optional<TextEntry>& entry) {
    if (!entry || !std::holds_alternative<TextFunction>(*entry)) throw std::runtime_error("not a function");
    return std::get<TextFunction>(*entry);
}

// The catalogue's keys in key-tree order, English-only keys included.
inline QStringList catalogueKeys() {
    QFile file(QStringLiteral(QUILLON_FIXTURES_DIR "/catalogue/english_keys.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    auto keys = QString::fromUtf8(file.readAll()).split(u'\n');
    keys.removeAll(QString());
    return keys;
}

// Records each builder call and makes a link span of the text it gets.
struct BuilderLog {
    QStringList calls;
    SpanBuilder builder(const QString& name) {
        return [this, name](QString text) {
            calls << name + u':' + text;
            return TextSpan::linked(text, name);
        };
    }
};

}  // namespace quillon::test
