#pragma once

#include <QProxyStyle>

namespace quillon {

// Fusion, but for the controls it shades from the window colour: check
// boxes, radio buttons and scroll bars take the scheme's roles of the theme
// in place, read at paint time, so they stand out on a card or a page in
// every theme.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    ThemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

}  // namespace quillon
