#pragma once

namespace quillon {

class Connection;

// Brings a database file to the current schema: creates the tables of a new
// file, or upgrades an older one step by step. Each step commits together
// with the version it reaches, so an upgrade cut short by a crash resumes at
// the step that did not complete.
class DbMigrator {
public:
    static constexpr int schemaVersion = 5;

    // Throws the error of the step that failed; the steps before it keep
    // their version. A version below 1 fails with "Unknown migration from <n>"
    // and leaves the file as it was. A version above the current one runs no
    // step and is set to the current one.
    static void migrate(const Connection& connection);

private:
    // Runs the step from `from` and gives the version it reaches.
    static int upgrade(const Connection& connection, int from);
};

}  // namespace quillon
