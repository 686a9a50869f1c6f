#pragma once

#include "core/widget/holder_watch.hpp"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace quillon {

// Listens to the window for the root view: the close button asks for the
// close action instead of closing, and moves, resizes and (un)maximising
// have the geometry saved. Keeps the window behaviour alive while it exists.
class WindowWrapper : public QObject {
    Q_OBJECT

public:
    struct Links {
        // Whether the root navigator has a view yet.
        std::function<bool()> rootMounted;
        // The hide-or-exit question; completes when it is closed.
        std::function<QCoro::Task<>()> showWindowClosing;
    };

    WindowWrapper(const HolderWatch& holders, Links links, QObject* parent = nullptr);
    ~WindowWrapper() override;

    // A hide-or-exit dialog opened here is on screen.
    bool closingDialogOpen() const { return *m_closingDialog; }

Q_SIGNALS:
    // The window got the focus; the root view redraws.
    void focusChanged();

private:
    void closeRequested();
    void saveGeometry();

    Links m_links;
    // Shared with the dialog's wait, which may outlive the wrapper.
    std::shared_ptr<bool> m_closingDialog = std::make_shared<bool>(false);
    HolderWatch m_watch;
};

}  // namespace quillon
