// A throw-away PostgreSQL server for a test: started on a free port in a folder of its
// own by tests/support/pg-test-server.sh (a server left by an earlier run that died is
// stopped first), written as alias PG into an aliases file the session reads; stopped and
// removed when the object goes.
#pragma once

#include "db/TSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace qb::test {

class PgTestServer {
public:
    PgTestServer() = default;
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;
    ~PgTestServer() { stop(); }

    // Empty when the server runs and the alias file names it; else what went wrong.
    QString start(const QString& aliasFile)
    {
        for (const QFileInfo& old : QDir(QDir::tempPath()).entryInfoList({QStringLiteral("qb-pg-*")}, QDir::Dirs))
            if (!QFileInfo::exists(QStringLiteral("/proc/") + old.fileName().mid(6)))
                QProcess::execute(script(), {QStringLiteral("stop"), old.filePath()});
        m_dir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
        const int port = 20000 + int(QRandomGenerator::global()->bounded(20000));
        QProcess pg;
        pg.start(script(), {QStringLiteral("start"), m_dir, QString::number(port)});
        if (!pg.waitForFinished(120000) || pg.exitCode() != 0)
            return QStringLiteral("PostgreSQL did not start: ") + QString::fromLocal8Bit(pg.readAllStandardError());
        QFile f(aliasFile);
        if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + aliasFile;
        f.write(QStringLiteral("[PG]\r\nType=POSTGRESQL\r\nHost=%1\r\nPort=%2\r\nDatabase=qbtest\r\nUser=postgres\r\n")
                    .arg(m_dir).arg(port).toUtf8());
        f.close();
        Session().setAliasFile(aliasFile);
        Session().setPasswordPrompt({});
        return {};
    }
    void stop()
    {
        if (!m_dir.isEmpty()) QProcess::execute(script(), {QStringLiteral("stop"), m_dir});
        m_dir.clear();
    }

private:
    static QString script() { return QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh"); }
    QString m_dir;
};

} // namespace qb::test
