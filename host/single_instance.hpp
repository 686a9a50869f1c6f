#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;

namespace quillon {

// One running program per data set. Which start is the instance is decided by
// the kernel's lock on the data set's own folder: the running program holds
// it until it ends, and only a dead holder loses it, never a slow one; no file
// that can be removed while the program runs takes it along. The instance
// listens on a local socket in the folder run/ of the data set, which only
// this user can enter; a later start hands its deep link (or nothing) over to
// it and ends. Connections from another user are refused.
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
        NoFolder,    // the folder is not private to this user: never run unlocked
    };

    // QUILLON_HOME when it is set, else the application's data folder
    // ($XDG_DATA_HOME/Quillon, else ~/.local/share/Quillon): the same for every
    // start on one data set, whatever else its environment holds. A runtime
    // folder would not do: a start without one, or after the session removed
    // it, would run a second program on the same data.
    static QString defaultDataFolder();

    // `dataFolder` carries the lock, its folder run/ the socket; both are made
    // private to this user, and made when missing.
    explicit SingleInstance(QString dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString folder() const;
    QString socketPath() const;
    // The folder that could not be made private, after a claim that found one.
    const QString& unfitFolder() const { return m_unfitFolder; }
    // Whether the instance takes later starts (its log says why not).
    bool listening() const;

    // Becomes the instance when no live program holds the lock, else hands
    // `link` (empty: none) to the running one, trying again until `patience`
    // is over. The running instance's socket is never removed here.
    Claim claim(const QString& link, std::chrono::milliseconds patience = kPatience);

    // Where the deep link stands among the program's arguments, 0 for none:
    // the first argument that is no option ('-' first) nor the value of one of
    // the toolkit's options that take the next argument.
    static int linkArgumentAt(int argc, char** argv);
    // The deep link given to the program, checked: none when there is none or
    // when it does not parse (dropped with a warning). The argument is blanked
    // in `argv` once read: it may carry tokens, and every local user can read
    // a process's command line. Called first thing, before the toolkit is up.
    static std::optional<QString> takeLinkArgument(int argc, char** argv);
    // A link that is not UTF-8 or does not parse is none.
    static std::optional<QString> checkedUtf8Link(QByteArrayView bytes);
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
    enum class Lock { Taken, Held, Failed };

    bool openDataFolder();
    Lock tryLock();
    QString socketAddress() const;
    Answer handOver(const QByteArray& message, std::chrono::steady_clock::time_point deadline);
    bool listen();
    void keepListening();
    void accept();
    void read(QLocalSocket* socket);

    QString m_dataFolder;
    QString m_unfitFolder;
    int m_dataFolderFd = -1;
    QLocalServer* m_server = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};

}  // namespace quillon
