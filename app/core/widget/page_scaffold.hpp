#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quillon {

// The frame of a settings-like screen: a title bar (a back button when the
// screen can go back, the title, actions at its end) over a body that
// scrolls vertically.
class PageScaffold : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 64;
    static constexpr int kTitlePx = 22;

    // `back` empty: no back button.
    explicit PageScaffold(const QString& objectName, std::function<void()> back = {},
                          QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Adds a control at the end of the title bar.
    void addAction(QWidget* action);
    // The column of the body, top to bottom; a stretch ends it.
    QVBoxLayout* body() const { return m_body; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // A thin line between entries.
    static QWidget* divider(QWidget* parent);

private:
    QLabel* m_title;
    QHBoxLayout* m_bar;
    QVBoxLayout* m_body;
    QScrollArea* m_scroll;
};

}  // namespace quillon
