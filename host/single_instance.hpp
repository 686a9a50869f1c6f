#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quillon {

// One running program per user. The first start listens on a local socket
// in a folder only this user can enter; a later start hands its deep link
// (or nothing) to it and ends. Connections from another user are refused.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Longest message taken from a later start.
    static constexpr qsizetype kMaxMessage = 16 * 1024;

    // $XDG_RUNTIME_DIR/quillon, else quillon-<uid> in the temporary folder;
    // under QUILLON_HOME when that is set.
    static QString defaultFolder();

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString socketPath() const;

    // Hands `link` (empty: none) to a running instance; true once it took it.
    bool handOver(const QString& link,
                  std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Becomes the running instance; false when the folder is unsafe or the
    // socket cannot be made.
    bool listen();

    // A deep link given to the program, checked: none when there is none or
    // when it does not parse (dropped with a warning). Arguments starting
    // with '-' are options, not links.
    static std::optional<QString> linkArgument(const QStringList& arguments);
    static std::optional<QString> checkedLink(const QString& text);
    // The link for log lines: no query, fragment or user info.
    static QString loggable(const QString& link);

Q_SIGNALS:
    // A later start handed this link over.
    void linkReceived(const QString& link);

private:
    bool safeFolder(bool create) const;
    void accept();
    void read(QLocalSocket* socket);

    QString m_folder;
    QLocalServer* m_server = nullptr;
};

}  // namespace quillon
