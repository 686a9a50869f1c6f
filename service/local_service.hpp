#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillon::service {

// The local account service of one data folder, as its user's programs find
// it: at most one runs for the folder (it holds the folder's lock), its state
// and the record of where it listens live in the folder, and whoever needs it
// first starts it.
//
// Users are kept apart by the kernel, not by a name on the wire: a port is
// taken as this folder's service only while its listening socket belongs to
// this user and is held by the process the folder's record names. A folder is
// private to its user, so no one else can write that record, and no other
// user's program on a recorded port is ever reached.
class LocalService {
public:
    // The file names in the data folder.
    static constexpr const char* kStateFile = "account-service.json";
    static constexpr const char* kLockFile = "account-service.lock";
    static constexpr const char* kRecordFile = "account-service.port";

    explicit LocalService(std::string dataFolder) : m_folder(std::move(dataFolder)) {}

    const std::string& folder() const { return m_folder; }
    std::string path(const char* name) const { return m_folder + '/' + name; }

    // Where the folder's service listens (`port`), which process holds it,
    // and the ports it listened on before, whose addresses may still stand
    // in a desktop entry.
    struct Record {
        int port = 0;
        pid_t pid = 0;
        std::vector<int> earlier;
    };
    std::optional<Record> record() const;
    // Written by the service once it listens; owner only.
    bool write(const Record& record) const;

    // Whether `port` is, or was, where this folder's service listens.
    bool isOwnPort(int port) const;

    // The port of this folder's service when it answers now.
    std::optional<int> answeringPort() const;

    // The answering port; when nothing answers, starts `program` for the
    // folder, detached (it outlives the caller), and waits until it answers,
    // at most `patience`, or until it has left with nothing answering.
    std::optional<int> ensure(const std::string& program,
                              std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

    // The port a user's service tries first: QUILLON_ACCOUNT_PORT when set,
    // else one of its own for each user id.
    static int firstChoice();

private:
    std::string m_folder;
};

// Kernel facts about TCP sockets on 127.0.0.1, from /proc/net/tcp.
struct LoopbackSocket {
    uid_t owner;
    unsigned long inode;
};
// The socket listening on 127.0.0.1:`port`.
std::optional<LoopbackSocket> listeningSocket(int port);
// The client's end of a connection from 127.0.0.1:`from` to 127.0.0.1:`to`.
std::optional<LoopbackSocket> clientSocket(int from, int to);
// Whether process `pid` holds the socket with this inode.
bool holdsSocket(pid_t pid, unsigned long inode);

}  // namespace quillon::service
