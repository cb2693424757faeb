#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The browser's answer to one command: its result, or why there is none.
struct DevToolsReply
{
    QJsonObject result;
    // The browser's own error message, or that it went before it answered; empty on success.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class DevToolsCall;

// The program's end of one browser's DevTools protocol, on the window thread: commands with their
// replies, and the browser's events. Whatever carries the messages hands each one whole to
// receive() and takes what `send` is given.
class DevToolsConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevToolsConnection)

  public:
    using Sender = std::function<void(std::string message)>;
    using ReplyHandler = std::function<void(const DevToolsReply& reply)>;

    explicit DevToolsConnection(Sender send, QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Sends `method` to the page session `session`, or to the browser itself without one. The
    // handler, if any, gets the reply from the event loop, or an error once the browser is gone.
    void command(const QString& method, const QJsonObject& params = {}, const QString& session = {},
                 ReplyHandler on_reply = {});
    // The same, for a task to await.
    DevToolsCall call(const QString& method, const QJsonObject& params = {},
                      const QString& session = {});

    // One message from the browser.
    void receive(const std::string& message);
    // The browser is gone: every command still waiting is answered with an error, and commands
    // sent from now on are answered so at once.
    void close();
    bool is_closed() const { return m_closed; }

  signals:
    // An event of the page session `session` (empty: of the browser itself).
    void event(const QString& session, const QString& method, const QJsonObject& params);

  private:
    void answer_later(ReplyHandler handler, DevToolsReply reply);

    Sender m_send;
    std::map<qint64, ReplyHandler> m_waiting;
    qint64 m_next_id = 1;
    bool m_closed = false;
};

// An awaited command: resumes the task from the event loop with the reply. A task destroyed while
// it waits is not resumed.
class DevToolsCall final
{
  public:
    DevToolsCall(DevToolsConnection& connection, QString method, QJsonObject params,
                 QString session);
    DevToolsCall(const DevToolsCall&) = delete;
    DevToolsCall& operator=(const DevToolsCall&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    DevToolsReply await_resume() { return std::move(m_shared->reply); }

  private:
    struct Shared
    {
        DevToolsReply reply;
        std::coroutine_handle<> waiting;
    };
    QPointer<DevToolsConnection> m_connection;
    QString m_method;
    QJsonObject m_params;
    QString m_session;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    // The resumption's context: gone with the await, so that a destroyed task is never resumed.
    std::unique_ptr<QObject> m_guard;
};
