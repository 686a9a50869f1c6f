#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QHash>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace quillon {

// Where a button's focus ring runs: a rounded box in its own coordinates.
struct FocusRingPlace {
    QRectF box;
    qreal radius = 0;
};

// A button that draws itself inside a part of its rectangle (a card within
// the room of its shadow, a circle) says where its ring goes; any other
// button is ringed along its edges as a pill. A focus stop that is no
// button (a link's stop) is ringed only when it says where, maybe on
// another widget that shows what it stands for.
class FocusRingShape {
public:
    virtual ~FocusRingShape() = default;
    // In the coordinates of the host.
    virtual FocusRingPlace focusRingPlace() const = 0;
    // The widget the ring is drawn on; none for the stop itself.
    virtual QWidget* focusRingHost() const { return nullptr; }
};

// The keyboard's rules for every button, kept by one filter of the
// application's events, so that no button has to know them:
// - Enter presses the focused button as Space does (Qt does it only inside
//   a QDialog); a held key presses once: the X server, asked by the host,
//   sends a held key as presses and one release, and Qt marks none of
//   those presses, so a press of a key that is still down is marked as a
//   repeat before anything sees it;
// - the arrows move the focus among the buttons of one group (a rail, the
//   rows of a picker) and never choose one (Qt checks the next radio row);
//   where the group has nothing that way, or the button has no group, the
//   arrow goes on to the parents as if the button did not know it (Qt
//   would take it for Tab and leave the page);
// - the focused button, Qt's own ones too, wears a ring of the theme's
//   primary colour, lined with the surface colour so it shows on a filled
//   button too, however the focus came;
// - a focused control that gets disabled hands the focus to its parent,
//   where no key acts and Tab goes on from the same place, and takes it
//   back once enabled, unless the user has moved on meanwhile.
class KeyboardRules : public QObject {
public:
    static constexpr qreal kRingWidth = 2;

    // The rules for the whole application, once; later calls do nothing.
    static void install();
    // Whether `key` is down now, as the keyboard told the application's
    // windows (false for a key pressed while another program had them).
    static bool held(int key);

    // The place of the ring on `button`.
    static FocusRingPlace ringPlace(const QAbstractButton& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardRules(QObject* parent);

    // Follows the keys held down, from what reaches `window`; true when
    // `key`, an unmarked press of a key still down, was sent there again
    // marked as a repeat.
    bool markedAsRepeat(QObject* window, QEvent::Type type, const QKeyEvent& key);
    void focusChanged(QWidget* old, QWidget* now);
    void showRingOn(QWidget* widget);
    void placeRing();

    QPointer<QWidget> m_ring;
    // The focus stop, and the widget its ring is drawn on.
    QPointer<QWidget> m_ringed;
    QPointer<QWidget> m_ringHost;
    // The control that lost the focus by being disabled, and where the
    // focus waits for it.
    QPointer<QWidget> m_parkedFrom;
    QPointer<QWidget> m_parkedOn;
    // The keys down now, by scan code (by key for those a program made up),
    // with the key each stands for.
    QHash<qint64, int> m_down;
};

}  // namespace quillon
