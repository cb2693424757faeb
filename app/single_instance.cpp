/*
 * Lets one program hold a local socket by name and sends later starts to it. claim() first tries
 * to reach a running program with hand_over(), and only when none answers does it listen() itself.
 * The exchange is one line each way: the later start writes the request, the running program
 * answers, emits show_requested() and closes the connection.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

namespace {

// Both ends wait for a whole line, so the line break is part of the message.
const QByteArray kShowRequest = "show\n";
const QByteArray kShowAnswer = "shown\n";
constexpr int kWaitMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString server_name, QObject* parent)
    : QObject(parent), m_server_name(std::move(server_name))
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (hand_over())
        return false;
    if (listen() != Listening::in_use)
        return true;
    // Either another start began to listen since we tried to reach it, or the socket is left
    // over from a program that ended without closing it: only one that nobody answers is stale.
    if (hand_over())
        return false;
    QLocalServer::removeServer(m_server_name);
    // If the name is in use even now, another start took it in between, and this one ends when
    // that one answers. When nobody does, this program runs without listening.
    return listen() != Listening::in_use || !hand_over();
}

bool SingleInstance::hand_over() const
{
    QLocalSocket socket;
    socket.connectToServer(m_server_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kWaitMs);
    // Ends with a whole line, a lost connection or 2 seconds without new data; the answer's text
    // is not checked.
    while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
    }
    // A program that accepted the connection runs, even if it answers too slowly.
    return true;
}

SingleInstance::Listening SingleInstance::listen()
{
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_server_name)) {
        // Where nothing can listen (no writable socket folder), running alone matters more.
        return server->serverError() == QAbstractSocket::AddressInUseError ? Listening::in_use
                                                                           : Listening::unavailable;
    }
    // The parent given above owns the server from here on; on the failure path the unique_ptr
    // deletes it.
    m_server = server.release();
    answer_later_starts();
    return Listening::listening;
}

void SingleInstance::answer_later_starts()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kShowRequest) {
                    socket->write(kShowAnswer);
                    emit show_requested();
                }
                // Closes only after the pending answer is written.
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::server_name_for(const QString& user, const QStringList& locations)
{
    // Hashing gives equal inputs the same name in every process and keeps it short, without path
    // separators: a fixed prefix and 24 hex digits.
    const QByteArray key = (user + QLatin1Char('\n') + locations.join(QLatin1Char('\n'))).toUtf8();
    return QStringLiteral("qinghe-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString SingleInstance::server_name_for_this_program()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return server_name_for(user,
                           {QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
}
