#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quillon {

// An invisible stop of the keyboard focus that stands for one link: the
// release of a select key (`KeyboardConst::select`) on it opens the link,
// when it ends a press the stop saw begin: one pressed on it, or the Tab
// that brought the focus here. So a held key opens the link once, and a
// key that was already down when the focus came (the Enter that opened a
// dialog, a Tab held across the page) opens nothing but where it ends.
// The press is taken too, so a dialog's Enter does not act for the user.
// Its focus shows as a ring round the text that holds the link (the view
// colours the link itself): round the stop, or round the widget set.
class LinkFocusTarget : public QWidget, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr qreal kRingRadius = 8;
    // What the text keeps clear inside its ring.
    static constexpr int kRingRoom = 6;

    LinkFocusTarget(const QString& link, QWidget* parent);
    const QString& link() const { return m_link; }
    // As its last focus event said.
    bool focused() const { return m_focused; }
    // The text the ring goes round (none for the stop itself), and how far
    // in from its sides.
    void setRingOn(QWidget* text, int sideInset = 0) {
        m_ringOn = text;
        m_sideInset = sideInset;
    }

    FocusRingPlace focusRingPlace() const override;
    QWidget* focusRingHost() const override { return m_ringOn; }

Q_SIGNALS:
    void focusedChanged(bool focused);
    void activated(const QString& link);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString m_link;
    QPointer<QWidget> m_ringOn;
    int m_sideInset = 0;
    bool m_focused = false;
    // The select key whose press began here, until it is let go.
    std::optional<int> m_pressed;
};

// The focus stops of a text's links, in focus order: the view redraws the
// text when one gains or loses the focus, and opens a link when its stop
// is activated.
class LinkFocusStops {
public:
    LinkFocusStops(const QStringList& links, QWidget* parent, std::function<void()> redraw,
                   std::function<void(const QString&)> open);

    LinkFocusTarget* at(std::size_t index) const { return m_targets[index]; }
    std::size_t size() const { return m_targets.size(); }
    bool focused(const QString& link) const;

private:
    std::vector<LinkFocusTarget*> m_targets;
};

}  // namespace quillon
