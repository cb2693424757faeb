#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One program at a time for a user and a settings and data location: the first start listens on
// a local socket of that name; a later one hands over to it (the first shows and raises its
// window) and ends, before it opens the browser profile or the history.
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
    // The name for this process: its user and its settings and data locations.
    static QString server_name_for_this_program();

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
