#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Names the two log files of the working directory: the app's own and the
// engine's. Only computes paths; opens nothing.
class LogPathResolver : public Holder {
public:
    // Takes the working directory of AppDirectories, which must be loaded.
    explicit LogPathResolver(Container& container);
    LogPathResolver(Container& container, QString workingDir);

    const QString& workingDir() const { return m_workingDir; }
    // <working directory>/app.log
    QString appFile() const;
    // <working directory>/box.log
    QString coreFile() const;

    QString describeState() const override { return m_workingDir; }

private:
    QString m_workingDir;
};

}  // namespace quillon
