#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace quillon {

// One running program per user. Which start is the instance is decided by a
// lock file in a folder only this user can enter: the running program holds
// it until it ends, and only a dead holder loses it, never a slow one. The
// instance listens on a local socket there; a later start hands its deep link
// (or nothing) over to it and ends. Connections from another user are refused.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Longest message taken from a later start, in bytes without its line end.
    static constexpr qsizetype kMaxMessage = 16 * 1024;
    // How long a later start waits for a running instance that does not answer
    // (it may be busy, swapped out or stopped).
    static constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(15);

    enum class Claim {
        Instance,    // this start is the instance (and listens when it can)
        HandedOver,  // the running instance took the link
        TooLong,     // the running instance refused the link as too long
        NoAnswer,    // the running instance did not answer in time
    };

    // $XDG_RUNTIME_DIR/quillon, else quillon-<uid> in the temporary folder;
    // under QUILLON_HOME when that is set.
    static QString defaultFolder();

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString socketPath() const;
    QString lockPath() const;

    // Becomes the instance when no live program holds the lock, else hands
    // `link` (empty: none) to the running one, trying again until `patience`
    // is over. The running instance's socket is never removed here. When the
    // folder is unsafe this start runs alone, without lock or socket.
    Claim claim(const QString& link, std::chrono::milliseconds patience = kPatience);

    // A deep link given to the program, checked: none when there is none or
    // when it does not parse (dropped with a warning). Arguments starting
    // with '-' are options, not links.
    static std::optional<QString> linkArgument(const QStringList& arguments);
    static std::optional<QString> checkedLink(const QString& text);
    // The link for log lines: no query, fragment or user info.
    static QString loggable(const QString& link);

Q_SIGNALS:
    // A later start handed over its link or nothing; comes before the link.
    void startedAgain();
    // A later start handed this link over.
    void linkReceived(const QString& link);

private:
    enum class Answer { Taken, TooLong, None, Unreachable };

    bool safeFolder(bool create) const;
    bool tryLock();
    Answer handOver(const QByteArray& message, std::chrono::steady_clock::time_point deadline);
    bool listen();
    void accept();
    void read(QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace quillon
