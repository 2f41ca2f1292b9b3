#pragma once

// What the tests of the order book on a server share: the private server that
// tests/orders/pg_server.sh started for them (its socket folder is written in
// the build folder), a fresh database for each test, and psql, which reads the
// book as another program would.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ServerTest {

using namespace Qt::StringLiterals;

// The folder of the server's socket; empty when no server was started.
inline QString socketFolder()
{
    QFile state(QString::fromUtf8(VERMATA_PG_STATE));
    if (!state.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(state.readAll()).trimmed();
}

// What psql prints for sql, unaligned without headers, or "<failed: …>".
inline QString psql(const QString &database, const QString &sql, const QString &user = u"postgres"_s)
{
    QProcess process;
    process.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s,
                              socketFolder(), u"-U"_s, user, u"-d"_s, database});
    process.waitForStarted();
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return u"<failed: "_s + QString::fromUtf8(process.readAllStandardError()).trimmed() + u'>';
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The book's URL for a database and a role on the private server.
inline QString url(const QString &database, const QString &user = u"postgres"_s)
{
    return u"postgresql:///%1?host=%2&user=%3"_s.arg(database, socketFolder(), user);
}

// An empty database of this name (dropped first when a run before left it).
inline bool freshDatabase(const QString &database)
{
    return psql(u"postgres"_s,
                u"DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;"_s.arg(database))
        .isEmpty();
}

// Runs scripts/setup-order-server.sh for database against the private server,
// as its administrator; its output, or "<failed: …>".
inline QString setupServer(const QString &database)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGHOST"_s, socketFolder());
    env.insert(u"PGUSER"_s, u"postgres"_s);
    env.insert(u"VERMATA"_s, QString::fromUtf8(VERMATA_PROGRAM));
    process.setProcessEnvironment(env);
    process.start(u"bash"_s,
                  {QString::fromUtf8(VERMATA_SOURCE_DIR) + u"/scripts/setup-order-server.sh"_s, database});
    process.waitForFinished(120000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return u"<failed: "_s + out + u'>';
    return out;
}

// pg_server.sh halt or resume: the server stopped at once (as in a crash) or started again.
inline bool server(const QString &command)
{
    return QProcess::execute(u"bash"_s,
                             {QString::fromUtf8(VERMATA_SOURCE_DIR) + u"/tests/orders/pg_server.sh"_s,
                              command, QString::fromUtf8(VERMATA_PG_STATE)}) == 0;
}

} // namespace ServerTest
