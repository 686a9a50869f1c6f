#pragma once

#include "core/logger/logger.hpp"
#include "core/model/result.hpp"
#include "core/state/holder.hpp"
#include "features/log/data/log_path_resolver.hpp"

#include <memory>

namespace quillon {

class LogRepository {
public:
    virtual ~LogRepository() = default;
    // Makes sure the working directory and both log files exist, and empties
    // the files. Fails with a LogFailure.
    virtual Fallible<void> init() = 0;
};

class LogRepositoryImpl : public LogRepository, public InfraLogger {
public:
    explicit LogRepositoryImpl(LogPathResolver& paths) : m_paths(paths) {}

    // The app's file printer keeps app.log open in append mode, so emptying
    // the file under it leaves no gap before its next record.
    Fallible<void> init() override;

private:
    LogPathResolver& m_paths;
};

// The start-up step "logs repository": a repository over the current paths
// whose `init` succeeded. A failed `init` fails the holder with its
// LogFailure. Runs again when the path resolver or the core service changes.
class LogRepositoryProvider : public AsyncNotifier<std::shared_ptr<LogRepository>> {
public:
    explicit LogRepositoryProvider(Container& c) : AsyncNotifier(c) {}

    QString describeState() const override;

protected:
    FallibleFlow<std::shared_ptr<LogRepository>> build() override;
};

}  // namespace quillon
