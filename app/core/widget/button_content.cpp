/*
 * Lays out icon and text left to right first, then mirrors both for right-to-left.
 */
#include "core/widget/button_content.hpp"

#include <QStyle>

#include <algorithm>

namespace quillon {

ButtonContent ButtonContent::place(const QRect& area, int iconSide, int gap, int textWidth,
                                   Qt::LayoutDirection direction) {
    // The inner max keeps the clamp's upper bound from going below 0. In a 100 wide area, icon 16,
    // gap 8 and text 90 leave 76.
    const int shownText = std::clamp(textWidth, 0, std::max(0, area.width() - iconSide - gap));
    const int left = area.left() + (area.width() - (iconSide + gap + shownText)) / 2;
    const QRect icon(left, area.top() + (area.height() - iconSide) / 2, iconSide, iconSide);
    const QRect text(left + iconSide + gap, area.top(), shownText, area.height());
    // Mirrored inside the area, not the widget: margins may differ.
    return {QStyle::visualRect(direction, area, icon), QStyle::visualRect(direction, area, text)};
}

}  // namespace quillon
