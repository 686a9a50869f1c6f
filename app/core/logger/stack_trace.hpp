#pragma once

#include <QString>

namespace quillon {

// The calls that led here, one frame a line, innermost first.
QString captureStackTrace();

}  // namespace quillon
