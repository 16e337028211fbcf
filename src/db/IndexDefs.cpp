// Reading and writing the ".qix" definitions file of secondary orders.
#include "db/IndexDefs.h"

#include "db/EDBEngineError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qb {

void IndexDefs::checkName(const QString& name)
{
    // Comparing with the trimmed name catches blanks at either end, so " A" and "A " are refused
    // while "A B" passes.
    bool bad = name.trimmed().isEmpty() || name.trimmed() != name;
    for (const QChar c : name) {
        const QChar::Category k = c.category();
        // Brackets, '=' and ';' carry meaning in the lines load parses: brackets around a name,
        // '=' between key and value, and ';' for comment lines and field lists.
        bad |= c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char(';') ||
               k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
               k == QChar::Separator_Paragraph;
    }
    if (!bad) return;
    QString shown; // control characters written as \uXXXX so that the message stays on one line
    for (const QChar c : name)
        shown += c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                     ? QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')) : QString(c);
    throw EDBEngineError(QStringLiteral("El nombre de índice '%1' no es válido: no puede estar vacío, empezar o terminar "
                                        "con espacios, ni contener [ ] = ; o caracteres de control").arg(shown));
}

QString IndexDefs::definitionsPath(const QString& tablePath)
{
    // The table's extension is kept, so "CLIENTES.DBF" gives "CLIENTES.DBF.qix".
    return tablePath + QStringLiteral(".qix");
}

QVector<IndexDef> IndexDefs::load(const QString& tablePath)
{
    QVector<IndexDef> defs;
    QFile f(definitionsPath(tablePath));
    if (!f.exists())
        return defs;
    if (!f.open(QIODevice::ReadOnly))
        throw EDBEngineError(QStringLiteral("No se puede leer %1: %2").arg(f.fileName(), f.errorString()));
    int lineNo = 0;
    while (!f.atEnd()) {
        // Trimming also drops the "\r\n" that save writes. lineNo counts blank and comment lines
        // too, so messages give the file's own line number.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            IndexDef d;
            d.name = line.mid(1, line.size() - 2).trimmed();
            defs.push_back(d);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without '=', or a key before the first section, marks the file as damaged; keys
        // other than Fields and Descending are ignored.
        if (eq < 0 || defs.isEmpty())
            throw EDBEngineError(QStringLiteral("Archivo de órdenes dañado %1, línea %2: corríjalo o bórrelo para volver a "
                                                "usar los índices de la tabla").arg(f.fileName()).arg(lineNo));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Fields"), Qt::CaseInsensitive) == 0) {
            for (const QString& p : value.split(QLatin1Char(';')))
                if (!p.trimmed().isEmpty()) defs.back().fields << p.trimmed(); // "A; ;B" names two fields
        } else if (key.compare(QLatin1String("Descending"), Qt::CaseInsensitive) == 0) {
            // Only the exact value "1" makes an order descending.
            defs.back().descending = value == QLatin1String("1");
        }
    }
    // Checked after the whole file is read, so an empty "[]" or a section with no Fields line
    // fails here.
    for (const IndexDef& d : defs)
        if (d.name.isEmpty() || d.fields.isEmpty())
            throw EDBEngineError(QStringLiteral("Archivo de órdenes dañado %1: orden '%2' sin campos").arg(f.fileName(), d.name));
    return defs;
}

void IndexDefs::save(const QString& tablePath, const QVector<IndexDef>& defs)
{
    const QString path = definitionsPath(tablePath);
    // No definitions means no file, so a later load returns an empty list without opening
    // anything.
    if (defs.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous
    // definitions.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EDBEngineError(QStringLiteral("No se puede escribir %1: %2").arg(path, f.errorString()));
    // The header starts with ';' so load skips it.
    QByteArray text = "; Quillbrook secondary orders of " + QFileInfo(tablePath).fileName().toUtf8() + "\r\n";
    for (const IndexDef& d : defs) {
        text += "[" + d.name.toUtf8() + "]\r\nFields=" + d.fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        if (d.descending) text += "Descending=1\r\n";
    }
    f.write(text);
    if (!f.commit())
        throw EDBEngineError(QStringLiteral("No se puede escribir %1: %2").arg(path, f.errorString()));
}

bool IndexDefs::find(const QString& tablePath, const QString& name, IndexDef* out)
{
    // The first case-blind match wins; out may be null when only existence matters.
    for (const IndexDef& d : load(tablePath))
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (out) *out = d;
            return true;
        }
    return false;
}

void IndexDefs::add(const QString& tablePath, const IndexDef& def)
{
    if (def.name.trimmed().isEmpty() || def.fields.isEmpty())
        throw EDBEngineError(QStringLiteral("Un orden necesita un nombre y al menos un campo"));
    checkName(def.name);
    for (const QString& field : def.fields) {
        // The fields are written as one line separated by ';'.
        bool bad = field.isEmpty() || field.contains(QLatin1Char(';')) || field.trimmed() != field;
        for (const QChar c : field) bad |= c.category() == QChar::Other_Control;
        if (bad) throw EDBEngineError(QStringLiteral("El campo '%1' no puede formar parte de un índice por su nombre").arg(field));
    }
    // The file is read fresh, the new order is appended last, and the whole list is saved back.
    QVector<IndexDef> defs = load(tablePath);
    for (const IndexDef& d : defs)
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw EDBEngineError(QStringLiteral("El índice %1 ya existe en la tabla %2")
                                     .arg(def.name, QFileInfo(tablePath).fileName()));
    defs.push_back(def);
    save(tablePath, defs);
}

void IndexDefs::remove(const QString& tablePath, const QString& name)
{
    QVector<IndexDef> defs = load(tablePath);
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            // Removing the last order saves an empty list, which deletes the file.
            defs.removeAt(i);
            save(tablePath, defs);
            return;
        }
    throw EDBEngineError(QStringLiteral("El índice %1 no existe en la tabla %2")
                             .arg(name, QFileInfo(tablePath).fileName()));
}

void IndexDefs::removeAll(const QString& tablePath)
{
    QFile::remove(definitionsPath(tablePath));
}

} // namespace qb
