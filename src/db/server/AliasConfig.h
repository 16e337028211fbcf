// The aliases file: each [NAME] section names a database the program can open by that
// name — a folder of table files, an SQLite file, a Firebird or a PostgreSQL database.
// Passwords never live here (docs/aliases.md); a section holding one is refused.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qb {

enum class AliasKind { Folder, SQLite, Firebird, PostgreSQL };

struct AliasDef {
    QString name;            // as written in the section header; matched without regard to case
    AliasKind kind = AliasKind::Folder;
    QString path;            // Folder: the folder; SQLite: the file; Firebird: file, host:file or host/port:file
    QString tableFormat;     // Folder: extension of tables named without one ("DBF" or "DB")
    QString host;            // PostgreSQL
    int port = 0;            // PostgreSQL; 0: the client's default
    QString database;        // PostgreSQL
    QString user;            // Firebird, PostgreSQL; empty: the client's default (ISC_USER, PGUSER)
    QString charset;         // Firebird connection character set (default UTF8)
    QString problem;         // why the section cannot be used, empty when it can
    bool isServer() const { return kind != AliasKind::Folder; }
};

// Reads an aliases file (UTF-8 or Windows-1252; ';' and '#' start comments). A missing file
// gives no aliases; sections that cannot be used are kept with `problem` set.
QVector<AliasDef> loadAliases(const QString& filePath);

} // namespace qb
