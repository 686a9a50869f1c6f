#pragma once

class QWidget;

namespace quillon {

// Where the focus may stand after a page, a dialog or the layout changed:
// a control that Tab stops at, enabled and shown (or shown once its window
// is).
bool isShownFocusStop(const QWidget* widget);

// The first such control inside `scope`, in Tab order; null when none.
QWidget* firstFocusStop(const QWidget* scope);

// Gives `stop` the focus as Tab would, so it is ringed as the keyboard's.
void focusStop(QWidget* stop);

// Gives `widget` the focus so when it is such a stop; false when not.
bool focusIfStop(QWidget* widget);

// Puts the focus on the first stop of `scope`; false when it has none.
bool focusFirstStop(const QWidget* scope);

// Scrolls every scroll area that holds `widget` until it shows, as Tab does.
void bringIntoView(QWidget* widget);

}  // namespace quillon
