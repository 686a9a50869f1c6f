#pragma once

class QLabel;

namespace quillon {

// Aligns `label`'s text to the start of the layout direction (right in
// right-to-left), whatever the text's own direction, and keeps it so when
// the direction changes; the vertical alignment stays. A label otherwise
// follows its text: a Latin or Cyrillic text sat left in an Arabic layout,
// opposite its icon.
void alignToLayoutStart(QLabel* label);

}  // namespace quillon
