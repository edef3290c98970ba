/*
 * Keeps one running instance per user and data folder, using a local socket. listen() claims the
 * socket name, clearing one that a crashed instance left behind, and turns each incoming
 * newline-terminated line into a signal through handleLine(). A second process instead calls
 * forwardToRunningInstance(), which encodes its command line with messageLinesForArguments() and
 * writes it to the socket. Both sides must build the same name with serverNameForDataFolder().
 */
#include "NBInstanceChannel.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include "Diagnostics.h"

namespace {

constexpr qint64 kMaximumMessageSize = 1 << 20;

}  // namespace

// The name joins the user id with the first 16 hex digits of the SHA-1 of the folder's absolute
// path. A relative and an absolute spelling of one folder therefore give the same name, and two
// users never share one.
QString NBInstanceChannel::serverNameForDataFolder(const QString& dataFolder) {
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(dataFolder).absoluteFilePath().toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("numbera-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

NBInstanceChannel::NBInstanceChannel(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

NBInstanceChannel::~NBInstanceChannel() {
    if (m_server) m_server->close();
}

QStringList NBInstanceChannel::messageLinesForArguments(const QStringList& arguments) {
    QStringList lines;
    for (const QString& argument : arguments) {
        // An empty argument is dropped, and so is one holding a newline, because a newline ends a
        // message line and would split it.
        if (argument.isEmpty() || argument.contains('\n')) continue;
        const QUrl url(argument);
        if (url.scheme() == QLatin1String("numbera")) {
            lines << QStringLiteral("url ") + argument;
        } else if (url.isLocalFile()) {
            lines << QStringLiteral("open ") + url.toLocalFile();
        } else if (!argument.startsWith('-')) {
            lines << QStringLiteral("open ") + QFileInfo(argument).absoluteFilePath();
        }
    }
    // Even with nothing to hand over, the running instance is still asked to come forward.
    if (lines.isEmpty()) lines << QStringLiteral("activate");
    return lines;
}

bool NBInstanceChannel::forwardToRunningInstance(const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    const QByteArray message = messageLinesForArguments(arguments).join('\n').toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    // disconnectFromServer can finish at once, and then there is nothing to wait for.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool NBInstanceChannel::listen() {
    if (m_server && m_server->isListening()) return true;
    delete m_server;
    m_server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answers on a name that is taken: a crashed instance left its socket.
        if (anotherInstanceAnswers()) {
            Diagnostics::error("Another instance is running for this data folder");
            return false;
        }
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            Diagnostics::error("Cannot listen for other instances: " +
                               m_server->errorString().toStdString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // More than 1 MiB waiting at once drops the connection instead of being read.
                if (socket->bytesAvailable() > kMaximumMessageSize) {
                    Diagnostics::error("Ignored an oversized message from another instance");
                    socket->abort();
                    return;
                }
                // Only complete lines are read; a partial line stays buffered until its newline
                // arrives, and trimming removes that newline.
                while (socket->canReadLine())
                    handleLine(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
    return true;
}

bool NBInstanceChannel::isListening() const { return m_server && m_server->isListening(); }

bool NBInstanceChannel::anotherInstanceAnswers(int timeoutMs) const {
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    return probe.waitForConnected(timeoutMs);
}

void NBInstanceChannel::handleLine(const QString& line) {
    // The prefixes "url " and "open " are 4 and 5 characters long, and everything after them is
    // the payload.
    if (line.startsWith(QLatin1String("url "))) {
        emit urlReceived(line.mid(4));
    } else if (line.startsWith(QLatin1String("open "))) {
        emit fileReceived(line.mid(5));
    } else if (line == QLatin1String("activate")) {
        emit activationRequested();
    } else if (!line.isEmpty()) {
        Diagnostics::error("Ignored an unknown message from another instance");
    }
}
