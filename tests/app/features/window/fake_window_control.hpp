/*
 * A window control that does nothing on screen: it changes plain fields and writes a text line for
 * most commands into one list. Tests compare that list to check which commands ran and in what
 * order, and set the public fields directly to play the user moving or maximising the window.
 * Signals are not emitted by the methods here; a test emits them itself.
 */
#pragma once

#include "core/preferences/general_preferences.hpp"
#include "features/window/data/window_control.hpp"

#include <QStringList>

namespace quillon::test {

// A window that only keeps its state and notes every call, as
// "prepare 868.0,668.0 centred", "setPosition 10.0,20.0", "show", ...
class FakeWindowControl : public WindowControl {
public:
    void ensureInitialized() override { calls << "ensureInitialized"; }
    void prepare(QSizeF size, bool center, QSizeF minimumSize) override {
        calls << QStringLiteral("prepare %1%2 min %3")
                     .arg(pair(size.width(), size.height()), center ? " centred" : "",
                          pair(minimumSize.width(), minimumSize.height()));
        // Preparing leaves the window unmaximised, so a restore of a maximised window has to call
        // maximize afterwards. The position is untouched even when centring is asked for; only the
        // recorded text tells.
        bounds_.size = size;
        maximized_ = false;
        minimumSize_ = minimumSize;
    }
    void setPosition(QPointF p) override {
        calls << "setPosition " + pair(p.x(), p.y());
        bounds_.position = p;
    }
    void maximize() override {
        calls << "maximize";
        maximized_ = true;
    }
    bool isMaximized() const override { return maximized_; }
    WindowBounds bounds() const override { return bounds_; }
    void show() override {
        calls << "show";
        visible_ = true;
        minimized_ = false;
    }
    void focus() override { calls << "focus"; }
    void hide() override {
        calls << "hide";
        visible_ = false;
    }
    void minimize() override {
        calls << "minimize";
        // Minimised is kept apart from hidden: visible_ stays true and isVisible is false only
        // because of minimized_, until show clears it.
        visible_ = true;
        minimized_ = true;
    }
    bool isVisible() const override { return visible_ && !minimized_; }
    // The flag is written as a number, so the entry reads "skipTaskbar 1" or "skipTaskbar 0".
    void setSkipTaskbar(bool skip) override { calls << QStringLiteral("skipTaskbar %1").arg(skip); }
    // Kept as state only and not noted in calls, so the expected lists don't mention it; the same
    // goes for the badge.
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setBadgeLabel(const QString& label) override { badge = label; }
    void destroy() override {
        calls << "destroy";
        destroyed = true;
        // Runs while destroy is still in progress, so a test can look at what had already happened
        // by then.
        if (onDestroy) onDestroy();
    }
    std::vector<DisplayArea> displays() const override { return displayList; }

    // Uses the formatter of the preferences, so positions in the call list read like the stored
    // ones, for example 10.0,20.0.
    static QString pair(double a, double b) { return preference::formatDecimalPair(a, b); }

    QStringList calls;
    std::vector<DisplayArea> displayList{{QPointF(0, 0), QSizeF(1920, 1050)}};
    WindowBounds bounds_;
    QSizeF minimumSize_;
    bool maximized_ = false;
    bool visible_ = false;
    bool minimized_ = false;
    bool preventClose = false;
    bool destroyed = false;
    QString badge;
    std::function<void()> onDestroy;
};

}  // namespace quillon::test
