/*
 * Sorts a view's width into one of three classes and gives the classes and the result their text
 * forms.
 */
#include "core/router/breakpoint.hpp"

#include <QWidget>

#include <cmath>

namespace quillon {

QString breakpointName(Breakpoints b) {
    switch (b) {
    case Breakpoints::mobile: return QStringLiteral("mobile");
    case Breakpoints::tablet: return QStringLiteral("tablet");
    case Breakpoints::desktop: return QStringLiteral("desktop");
    }
    return {};
}

QString toString(Breakpoints b) { return QStringLiteral("Breakpoints.") + breakpointName(b); }

// Each bound belongs to the wider class: 599 is mobile, 600 and 839 are tablet, 840 is desktop.
// Without the isnan test a NaN would end up as tablet, since it fails both comparisons.
Breakpoint::Breakpoint(double width) : m_width(width) {
    // A width that is not a number counts as a wide view.
    if (std::isnan(width) || width >= kDesktopFrom)
        m_active = Breakpoints::desktop;
    else if (width < kTabletFrom)
        m_active = Breakpoints::mobile;
    else
        m_active = Breakpoints::tablet;
}

// Takes the width once; after a resize a new Breakpoint is needed.
Breakpoint Breakpoint::of(const QWidget& view) { return Breakpoint(view.width()); }

QString Breakpoint::toString() const {
    return QStringLiteral("Breakpoint{name: %1, width: %2}").arg(breakpointName(m_active)).arg(m_width);
}

}  // namespace quillon
