#pragma once

#include <QString>

class QWidget;

namespace quillon {

// The width classes of a view.
enum class Breakpoints { mobile, tablet, desktop };

QString breakpointName(Breakpoints b);
// "Breakpoints.<name>".
QString toString(Breakpoints b);

// The width class of a view, from its width in logical pixels.
class Breakpoint {
public:
    static constexpr double kTabletFrom = 600;
    static constexpr double kDesktopFrom = 840;

    explicit Breakpoint(double width);
    static Breakpoint of(const QWidget& view);

    double width() const { return m_width; }
    Breakpoints activeBreakpoint() const { return m_active; }
    bool isDesktop() const { return m_active == Breakpoints::desktop; }
    // "Breakpoint{name: <name>, width: <width>}".
    QString toString() const;

private:
    double m_width;
    Breakpoints m_active;
};

}  // namespace quillon
