#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillon {

// The program's side of its user's local account service: whether the
// addresses it was started with are that service's, and bringing the service
// up when nothing answers there. `scripts/run` asks the program for the same
// (`quillon --account-service`), so both follow this one rule.
class LocalAccountService {
public:
    // The application's data folder, where the service keeps its state:
    // QUILLON_HOME/support when QUILLON_HOME is set, else Quillon in the
    // user's data folder.
    static QString standardFolder();
    // The service's program, next to this one.
    static QString standardProgram();

    explicit LocalAccountService(QString folder = standardFolder(),
                                 QString program = standardProgram())
        : m_folder(std::move(folder)), m_program(std::move(program)) {}

    // Whether QUILLON_API_BASE names this folder's service, at the port it
    // listens on or listened on before.
    bool isGiven() const;

    // The port where the service answers, started first when nothing
    // answers; none when it did not come up. Blocks until then: call it off
    // the UI thread.
    std::optional<int> ensure() const;

    // The service's addresses at `port`, as NAME=VALUE.
    static QStringList addresses(int port);

    // Sets the service's addresses, before any other thread runs, so that
    // `use` later only swaps values that are already there.
    static void prepare();
    // Points the application at `port` when the addresses it was started
    // with name another.
    static void use(int port);

private:
    QString m_folder;
    QString m_program;
};

}  // namespace quillon
