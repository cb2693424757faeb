#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShowAnswer = "shown\n";
constexpr int kWaitMs = 2000;

#ifndef Q_OS_WIN
constexpr mode_t kOthersAccess = S_IRWXG | S_IRWXO;

// A folder, not a link to one, that only this user owns.
bool is_own_folder(const QString& path, struct stat& status)
{
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

bool is_private_folder(const QString& path)
{
    struct stat status = {};
    return is_own_folder(path, status) && (status.st_mode & kOthersAccess) == 0;
}
#endif

// Whether the process at the other end of a connected local socket runs as this user. Where the
// system does not tell, the folder of the socket, which only this user may enter, stands for it.
bool peer_is_this_user([[maybe_unused]] qintptr descriptor)
{
#ifdef SO_PEERCRED
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == geteuid();
#else
    return true;
#endif
}

} // namespace

SingleInstance::SingleInstance(QString server_name, QObject* parent)
    : QObject(parent), m_server_name(std::move(server_name))
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    // Without a private folder for the socket nobody else may be trusted to answer: this one runs
    // alone, as where no socket can be made.
    if (m_server_name.isEmpty())
        return true;
    if (hand_over())
        return false;
    if (listen() != Listening::in_use)
        return true;
    // Either another start began to listen since we tried to reach it, or the socket is left
    // over from a program that ended without closing it: only one that nobody answers is stale.
    if (hand_over())
        return false;
    QLocalServer::removeServer(m_server_name);
    return listen() != Listening::in_use || !hand_over();
}

bool SingleInstance::hand_over() const
{
    QLocalSocket socket;
    socket.connectToServer(m_server_name);
    if (!socket.waitForConnected(kWaitMs) || !peer_is_this_user(socket.socketDescriptor()))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kWaitMs);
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
            if (!peer_is_this_user(socket->socketDescriptor())) {
                socket->disconnectFromServer();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kShowRequest) {
                    socket->write(kShowAnswer);
                    emit show_requested();
                }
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

QString SingleInstance::socket_folder([[maybe_unused]] const QString& own_folder)
{
#ifdef Q_OS_WIN
    // A named pipe, which Windows keeps apart from any folder; the user's access only, as asked of
    // the server.
    return QString();
#else
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(session) && is_private_folder(session))
        return session;
    QDir().mkpath(QFileInfo(own_folder).absolutePath());
    ::mkdir(QFile::encodeName(own_folder).constData(), S_IRWXU);
    struct stat status = {};
    if (!is_own_folder(own_folder, status))
        return QString();
    if ((status.st_mode & kOthersAccess) != 0)
        ::chmod(QFile::encodeName(own_folder).constData(), S_IRWXU);
    return is_private_folder(own_folder) ? own_folder : QString();
#endif
}

QString SingleInstance::server_name_for_this_program()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString name = server_name_for(
        user, {QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), data});
#ifdef Q_OS_WIN
    return name;
#else
    const QString folder = socket_folder(data + QStringLiteral("/run"));
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
#endif
}
