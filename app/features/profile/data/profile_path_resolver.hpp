#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Names the files of each profile, under "configs" in the working directory.
// Only computes paths; touches no file.
class ProfilePathResolver : public Holder {
public:
    // Takes the working directory of AppDirectories, which must be loaded.
    explicit ProfilePathResolver(Container& container);
    ProfilePathResolver(Container& container, QString workingDir);

    QString directory() const;
    // <directory>/<id>.json
    QString file(const QString& id) const;
    // <directory>/<id>.tmp.json
    QString tempFile(const QString& id) const;

    QString describeState() const override { return directory(); }

private:
    QString m_workingDir;
};

}  // namespace quillon
