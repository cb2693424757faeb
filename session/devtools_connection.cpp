#include "session/devtools_connection.h"

#include <QJsonDocument>
#include <QTimer>
#include <utility>

namespace {

const QString kGoneError = QStringLiteral("the browser has ended");

} // namespace

DevToolsConnection::DevToolsConnection(Sender send, QObject* parent)
    : QObject(parent), m_send(std::move(send))
{}

DevToolsConnection::~DevToolsConnection() = default;

void DevToolsConnection::command(const QString& method, const QJsonObject& params,
                                 const QString& session, ReplyHandler on_reply)
{
    if (m_closed) {
        if (on_reply)
            answer_later(std::move(on_reply), {{}, kGoneError});
        return;
    }
    const qint64 id = m_next_id++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    if (!session.isEmpty())
        message.insert(QStringLiteral("sessionId"), session);
    if (on_reply)
        m_waiting.emplace(id, std::move(on_reply));
    m_send(QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
}

DevToolsCall DevToolsConnection::call(const QString& method, const QJsonObject& params,
                                      const QString& session)
{
    return DevToolsCall(*this, method, params, session);
}

void DevToolsConnection::receive(const std::string& message)
{
    const QJsonObject object =
        QJsonDocument::fromJson(
            QByteArray::fromRawData(message.data(), static_cast<qsizetype>(message.size())))
            .object();
    const QString session = object.value(QStringLiteral("sessionId")).toString();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isUndefined()) {
        const QString method = object.value(QStringLiteral("method")).toString();
        if (!method.isEmpty())
            emit event(session, method, object.value(QStringLiteral("params")).toObject());
        return;
    }
    const auto waiting = m_waiting.find(id.toInteger());
    if (waiting == m_waiting.end())
        return;
    ReplyHandler handler = std::move(waiting->second);
    m_waiting.erase(waiting);
    const QJsonObject error = object.value(QStringLiteral("error")).toObject();
    DevToolsReply reply{object.value(QStringLiteral("result")).toObject(), {}};
    if (object.contains(QStringLiteral("error")))
        reply.error = error.value(QStringLiteral("message")).toString(QStringLiteral("error"));
    handler(reply);
}

void DevToolsConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    std::map<qint64, ReplyHandler> waiting = std::exchange(m_waiting, {});
    for (auto& [id, handler] : waiting)
        answer_later(std::move(handler), {{}, kGoneError});
}

void DevToolsConnection::answer_later(ReplyHandler handler, DevToolsReply reply)
{
    // From the event loop, never inside the call that made the command or closed the connection.
    QTimer::singleShot(
        0, this, [handler = std::move(handler), reply = std::move(reply)] { handler(reply); });
}

DevToolsCall::DevToolsCall(DevToolsConnection& connection, QString method, QJsonObject params,
                           QString session)
    : m_connection(&connection), m_method(std::move(method)), m_params(std::move(params)),
      m_session(std::move(session))
{}

void DevToolsCall::await_suspend(std::coroutine_handle<> waiting)
{
    m_shared->waiting = waiting;
    m_guard = std::make_unique<QObject>();
    const auto resume_later = [shared = std::weak_ptr<Shared>(m_shared),
                               guard =
                                   QPointer<QObject>(m_guard.get())](const DevToolsReply& reply) {
        const std::shared_ptr<Shared> still_waiting = shared.lock();
        if (!still_waiting || !guard)
            return;
        still_waiting->reply = reply;
        // Resumed from the event loop: the task may well end the browser whose reply this is.
        QTimer::singleShot(0, guard, [still_waiting] { still_waiting->waiting.resume(); });
    };
    if (!m_connection) {
        resume_later({{}, kGoneError});
        return;
    }
    m_connection->command(m_method, m_params, m_session, resume_later);
}
