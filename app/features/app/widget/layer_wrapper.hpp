#pragma once

#include <QBoxLayout>
#include <QWidget>

namespace quillon {

// A layer of the root view around its child, filling it; the connection
// layer adds its own behaviour to it.
class LayerWrapper : public QWidget {
public:
    LayerWrapper(const QString& name, QWidget* child, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(child);
    }
};

}  // namespace quillon
