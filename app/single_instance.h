#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One program at a time for a user and a settings and data location: the first start listens on
// a local socket of that name, which only its user may reach; a later one hands over to it (the
// first shows and raises its window) and ends, before it opens the browser profile or the
// history. Each end of a connection makes sure, where the system tells, that the other runs as the
// same user.
class SingleInstance final : public QObject
{
    Q_OBJECT

  public:
    explicit SingleInstance(QString server_name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other program of this name runs: this one listens for later starts from now
    // on. False when another one runs and was asked to show its window: this one should end.
    // Waits a few seconds at most, before any window exists.
    bool claim();

    // The socket name for `user` and the program's `locations` (settings, data): programs of
    // other users or with other locations, such as tests with private directories, never meet.
    static QString server_name_for(const QString& user, const QStringList& locations);
    // The name for this process: its user and its settings and data locations, as a path in the
    // folder of socket_folder() beside the data (nobody but the user may make a socket there, nor
    // find out its name). Empty where there is no such folder: the program then runs alone.
    static QString server_name_for_this_program();
    // Where this user's socket goes: $XDG_RUNTIME_DIR where the desktop session made it the user's
    // alone, else `own_folder` (made if missing, 0700; its mode mended where it lets the group or
    // others in). Empty where `own_folder` is not a folder (a link, say) owned by the user, and on
    // Windows, where the name is a named pipe's.
    static QString socket_folder(const QString& own_folder);

  signals:
    // A later start asked this program to show its window.
    void show_requested();

  private:
    enum class Listening
    {
        listening,
        in_use,      // a socket of that name exists
        unavailable, // no socket can be made
    };

    // Whether a running program took the request to show its window.
    bool hand_over() const;
    Listening listen();
    void answer_later_starts();

    QString m_server_name;
    QLocalServer* m_server = nullptr;
};
