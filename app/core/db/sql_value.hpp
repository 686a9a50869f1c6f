#pragma once

#include <QString>

#include <QtGlobal>

#include <variant>

namespace quillon {

// One value bound to a statement parameter: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// The value's text form for diagnostics: NULL, the number, or the text.
QString sqlValueText(const SqlValue& value);

}  // namespace quillon
