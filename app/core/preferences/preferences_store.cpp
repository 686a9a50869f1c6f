/*
 * Opens the settings store in build and hands it out from the holder's state. A store passed to
 * opened is used as it is; otherwise build makes a JSON file store in the base directory. A
 * failure while opening is logged and returned as a result, not thrown, while asking for the store
 * without an open one throws.
 */
#include "core/preferences/preferences_store.hpp"

#include "core/directories/app_directories.hpp"
#include "core/logger/logger.hpp"

#include "key_value_store/json_file_key_value_store.hpp"

#include <QDir>

#include <stdexcept>

namespace quillon {


PreferencesStore::PreferencesStore(Container& c) : AsyncNotifier(c) {}

std::unique_ptr<PreferencesStore> PreferencesStore::opened(
    Container& c, std::shared_ptr<platform::KeyValueStore> store) {
    auto holder = std::make_unique<PreferencesStore>(c);
    // Must be set before build runs, or build would open the file instead.
    holder->m_given = std::move(store);
    return holder;
}

platform::KeyValueStore& PreferencesStore::store() const {
    return *sharedStore();
}

std::shared_ptr<platform::KeyValueStore> PreferencesStore::sharedStore() const {
    // A missing value and a null pointer are both refused here, so store() can dereference the
    // result without its own check.
    if (!state().hasValue() || !state().value())
        throw std::logic_error("preferences are not open yet");
    return state().value();
}

QString PreferencesStore::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    return QStringLiteral("open");
}

FallibleFlow<std::shared_ptr<platform::KeyValueStore>> PreferencesStore::build() {
    // A copy: QCoro moves from what is given to co_return, members too.
    if (m_given) co_return std::shared_ptr<platform::KeyValueStore>(m_given);
    auto& log = Logger::named(QStringLiteral("preferences"));
    log.debug(QStringLiteral("initializing preferences"));
    try {
        const auto directories = AppDirectories::resolve();
        // Thrown so that a directory failure takes the same path as a failure of the store: the
        // catch below logs and returns both.
        if (!directories) throw FailureException(directories.error());
        auto store = std::make_shared<platform::JsonFileKeyValueStore>(
            QDir(directories->baseDir).filePath(QStringLiteral("preferences.json")));
        // A recovered file does not stop the opening: the warning names the backup, and the store
        // is used.
        if (const auto& recovery = store->recovery())
            log.warning(QStringLiteral("preferences file was damaged (%1), kept it as [%2]")
                            .arg(recovery->reason, recovery->backupPath));
        co_return std::shared_ptr<platform::KeyValueStore>(std::move(store));
    } catch (...) {
        auto [error, stack] = currentFailure();
        log.error(QStringLiteral("error initializing preferences"), error, stack);
        co_return fail(error);
    }
}

}  // namespace quillon
