// The .SCH schema of a text table: reading it (tolerant of the variants found in files
// written by other programs) and writing it. Also the mapping between BDE language-driver
// short names (CHARSET = ascii, ANSIINTL ...) and Windows code pages.
#pragma once

#include "db/TableDriver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qb {

struct TextSchema {
    QString tableName;          // the [NAME] line
    bool fixed = false;         // FILETYPE = FIXED; otherwise VARYING
    char separator = ',';       // VARYING only
    char delimiter = '"';       // VARYING only; 0: character fields are not enclosed
    QString charset;            // as written in the file, empty when absent
    int charsetCodePage = 0;    // code page named by CHARSET, 0 when absent or unknown
    QVector<FieldDef> fields;
    QVector<int> widths;        // bytes per field (FIXED) / declared width (VARYING)
    QVector<int> offsets;       // byte offset of each field from the start of a line
    QString readOnlyReason;     // non-empty when the layout cannot be written safely

    // Parses the bytes of a .SCH file. Problems that can be worked around are appended to
    // *warnings; others throw EDBEngineError naming schPath, the line and the problem.
    static TextSchema parse(const QByteArray& bytes, const QString& schPath, QStringList* warnings);
    // The .SCH text for this schema, CR LF line ends, encoded in `codePage`.
    QByteArray serialize(int codePage) const;

    // "ANSIINTL" -> 1252, "ascii" -> 437 ...; also plain numbers and "UTF-8". 0 if unknown.
    static int codePageForCharset(const QString& name);
    // The CHARSET value to write for a code page ("ANSIINTL" for 1252).
    static QString charsetForCodePage(int codePage);
    // The schema type name (CHAR, FLOAT ...) for an engine field type; empty if it has none.
    static QString typeNameFor(TFieldType t);
    // Width used when a definition gives none.
    static int defaultWidth(TFieldType t);
};

} // namespace qb
