// Generators and identity triggers on a Firebird database: the statements, the checks made
// before any name goes into DDL (plain identifiers, tables of that database, whole-number
// keys read as 64-bit values) and the report gathered for the commands' closing message.
#include "dataops/FirebirdGenerators.h"

#include "dataops/DataSetText.h"
#include "dataops/SqlRunners.h"
#include "db/FieldType.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "ui/DialogService.h"
#include "util/NumberText.h"

#include <QRegularExpression>

namespace qb {

namespace {

// The value of a MAX() result: 0 when null, the exact 64-bit number otherwise.
bool readWholeNumber(const TField& field, qint64& value)
{
    // A null MAX, which is what an empty table gives, counts as 0. The generator is then set to 0,
    // so the first generated key is 1.
    if (field.IsNull()) {
        value = 0;
        return true;
    }
    const QVariant v = field.AsVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integer types are taken exactly as 64-bit values.
        value = v.toLongLong();
        return true;
    default:
        break;
    }
    bool ok = false;
    // Any other type must read as a whole number from its text. "42" passes, but "42.5" or a text
    // that is not a number fails.
    value = v.toString().trimmed().toLongLong(&ok);
    return ok;
}

// Names of one column of a catalogue query, trimmed of the engine's padding.
bool catalogueNames(TQuery& query, const QString& statement, const QString& field, QStringList& names)
{
    names.clear();
    // Returns false only when the query does not open. An opened query with no rows gives an empty
    // list and true.
    if (!OpenSQL(query, statement)) return false;
    // DataSetToStrings trims each name and does not cut it, which removes the padding of
    // fixed-length catalogue columns.
    DataSetToStrings(query, names, field, QString(), false, 0, QString(), QString());
    query.Close();
    return true;
}

void addReported(GeneratorReport* report, const QString& name, const QString& reason)
{
    // A null report means the failure is not recorded.
    if (report) report->reported << name + QStringLiteral(": ") + reason;
}

// Checks a catalogue entry's table: a plain identifier and a table of the database.
bool tableUsable(const QString& table, const QStringList& tables, GeneratorReport& report)
{
    if (!IsPlainIdentifier(table)) {
        // An empty name is shown as "(vacío)" so the report line is not blank.
        addReported(&report, table.isEmpty() ? QStringLiteral("(vacío)") : table,
                    QStringLiteral("nombre de tabla no válido"));
        return false;
    }
    if (!tables.contains(table)) {
        addReported(&report, table, QStringLiteral("no es una tabla de la base de datos"));
        return false;
    }
    return true;
}

} // namespace

QString GeneratorReport::summary() const
{
    QString text;
    // The "no change" line is placed before the counts when nothing was created, set or dropped.
    if (changedNothing()) text = QStringLiteral("No se hizo ningún cambio.\n");
    text += QStringLiteral("Generadores creados: %1\nGeneradores ajustados: %2\nTriggers eliminados: %3\n"
                           "No tratados: %4")
                .arg(created.size())
                .arg(set.size())
                .arg(dropped.size())
                .arg(reported.size());
    // The not-handled names and their reasons follow after a blank line, one per line.
    if (!reported.isEmpty()) text += QStringLiteral("\n\n") + reported.join(QLatin1Char('\n'));
    return text;
}

bool IsFirebirdDatabase(const QString& databaseName)
{
    // An empty name answers false without consulting the session's aliases.
    if (databaseName.isEmpty()) return false;
    const std::optional<AliasDef> alias = Session().findAlias(databaseName);
    return alias && alias->kind == AliasKind::Firebird;
}

bool IsPlainIdentifier(const QString& name)
{
    // Only a letter followed by letters, digits, '_' or '$' passes. "CLIENTES_2" passes; "2X",
    // "A-B" and quoted names do not. Names are placed into DDL unquoted, so only these are let
    // through.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return rule.match(name).hasMatch();
}

bool ReadGeneratorCatalogue(TDataSet& catalogue, QVector<GeneratorCatalogueEntry>& entries, QString* error)
{
    entries.clear();
    TField* name = catalogue.FindField(QStringLiteral("t_nombre"));
    TField* autoInc = catalogue.FindField(QStringLiteral("t_IdAutoInc"));
    // Both catalogue fields must exist. The error names the first one missing, checking t_nombre
    // before t_IdAutoInc.
    if (!name || !autoInc) {
        if (error)
            *error = QStringLiteral("La tabla abierta no es un catálogo de tablas: le falta el campo \"%1\".")
                         .arg(!name ? QStringLiteral("t_nombre") : QStringLiteral("t_IdAutoInc"));
        return false;
    }
    catalogue.DisableControls();
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
        entries.push_back({name->AsString().trimmed().toUpper(), IsTrueText(autoInc->AsString())});
    catalogue.EnableControls();
    return true;
}

QString CreateGeneratorAndTrigger(TQuery& query, const QString& table, const QString& key, bool replaceNegative,
                                  const QString& name, GeneratorReport* report)
{
    const QString t = table.toUpper();
    const QString k = key.toUpper();
    // Table and key are upper-cased. The default name is built from them: table "clientes" and key
    // "id" give GEN_CLIENTES_ID. A given name is used unchanged.
    const QString generator = name.isEmpty() ? QStringLiteral("GEN_%1_%2").arg(t, k) : name;
    // All three names are checked before any statement runs, so a rejected name creates nothing.
    for (const QString& n : {t, k, generator}) {
        if (!IsPlainIdentifier(n)) {
            addReported(report, n.isEmpty() ? QStringLiteral("(vacío)") : n, QStringLiteral("nombre no válido"));
            return QString();
        }
    }
    if (!ExecSQL(query, QStringLiteral("CREATE GENERATOR %1;").arg(generator))) {
        addReported(report, generator, QStringLiteral("no se pudo crear el generador"));
        return QString();
    }
    const QString trigger = QStringLiteral("TRIG_%1_BI").arg(t);
    // With replaceNegative, a negative key also gets a generated value; otherwise only a NULL key
    // does.
    const QString extra = replaceNegative ? QStringLiteral(" OR (NEW.%1 < 0)").arg(k) : QString();
    const QString text = QStringLiteral("CREATE TRIGGER %1 FOR %2 \r\nACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN \r\n"
                                        "  /* first - check for NULL for this column */ \r\n"
                                        "  IF ((NEW.%3 IS NULL)%4) THEN NEW.%3 = GEN_ID(%5, 1); \r\nEND;")
                             .arg(trigger, t, k, extra, generator);
    // The trigger is named TRIG_<TABLE>_BI and fires before each insert. On success, the
    // generator's name is returned for the caller to set its start value.
    if (ExecSQL(query, text, false)) {
        if (report) report->created << generator;
        return generator;
    }
    // The trigger's own message, shown once the generator made for it is gone again.
    const QString failure = LastSQLError();
    // The error text is saved before the DROP, because running the DROP may replace the last
    // error.
    ExecSQL(query, QStringLiteral("DROP GENERATOR %1;").arg(generator));
    dialogs().messageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"), failure, QMessageBox::Ok,
                         QMessageBox::Ok);
    addReported(report, trigger, QStringLiteral("no se pudo crear el trigger (generador %1 eliminado)").arg(generator));
    return QString();
}

bool SetGeneratorToMaxKey(TQuery& query, const QString& generator, const QString& table, const QString& key,
                          GeneratorReport& report)
{
    // Key and table go into the query as given; callers pass names that have already been checked.
    if (!OpenSQL(query, QStringLiteral("SELECT MAX(%1) AS MaxVal FROM %2").arg(key, table))) {
        addReported(&report, generator, QStringLiteral("no se pudo leer la llave más alta de %1").arg(table));
        return false;
    }
    qint64 highest = 0;
    // The value is read before Close, while the result row is still available.
    const bool whole = readWholeNumber(*query.Fields(0), highest);
    query.Close();
    if (!whole) {
        addReported(&report, generator, QStringLiteral("la llave %1 de %2 no es un número entero").arg(key, table));
        return false;
    }
    if (!ExecSQL(query, QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(highest))) {
        addReported(&report, generator, QStringLiteral("no se pudo ajustar"));
        return false;
    }
    // Only a successful SET is listed, as "name = value".
    report.set << QStringLiteral("%1 = %2").arg(generator).arg(highest);
    return true;
}

QString FirstFieldOf(TQuery& query, const QString& table, bool* wholeNumber)
{
    // FIRST 1 keeps the read to at most one row; only the first column's name and type are used. A
    // failed open returns an empty name.
    if (!OpenSQL(query, QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table))) return QString();
    const TField* first = query.Fields(0);
    const QString name = first ? first->FieldName() : QString();
    // wholeNumber is false when the result has no first field.
    if (wholeNumber) *wholeNumber = first && isIntegerType(first->DataType());
    query.Close();
    return name;
}

bool UserTableNames(TQuery& query, QStringList& names)
{
    // The query lists relations without a system flag that are not views, so system tables and
    // views are excluded.
    return catalogueNames(query,
                          QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
                          QStringLiteral("RDB$RELATION_NAME"), names);
}

void SetupGenerators(TQuery& query, GeneratorReport& report)
{
    QStringList generators, tables;
    // When either catalogue read fails, the function returns at once and nothing is reported.
    if (!catalogueNames(query, QStringLiteral("SELECT * FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                        QStringLiteral("RDB$GENERATOR_NAME"), generators)
        || !UserTableNames(query, tables))
        return;
    for (const QString& generator : std::as_const(generators)) {
        // The table name is the generator name minus its last four characters. For example,
        // "CLIENTES_GEN" gives "CLIENTES".
        const QString table = generator.left(generator.size() - 4);
        if (!IsPlainIdentifier(table) || !tables.contains(table)) {
            addReported(&report, generator, QStringLiteral("no existe la tabla %1").arg(table));
            continue;
        }
        bool whole = false;
        // The table's first field is taken as its key and must be an integer type before the
        // generator is set from it.
        const QString key = FirstFieldOf(query, table, &whole);
        if (key.isEmpty()) {
            addReported(&report, generator, QStringLiteral("no se pudo leer la tabla %1").arg(table));
            continue;
        }
        if (!whole) {
            addReported(&report, generator, QStringLiteral("el primer campo de %1 no es un número entero").arg(table));
            continue;
        }
        SetGeneratorToMaxKey(query, generator, table, key, report);
    }
}

void BuildIdTriggers(const QVector<GeneratorCatalogueEntry>& entries, TQuery& query, bool replaceNegative,
                     GeneratorReport& report)
{
    QStringList tables;
    if (!UserTableNames(query, tables)) return;
    for (const GeneratorCatalogueEntry& entry : entries) {
        // Only entries marked auto-increment whose table is a valid, existing user table are
        // handled.
        if (!entry.autoInc || !tableUsable(entry.table, tables, report)) continue;
        bool whole = false;
        const QString key = FirstFieldOf(query, entry.table, &whole);
        if (key.isEmpty()) {
            addReported(&report, entry.table, QStringLiteral("no se pudo leer la tabla"));
            continue;
        }
        if (!whole) {
            addReported(&report, entry.table, QStringLiteral("el primer campo %1 no es un número entero").arg(key));
            continue;
        }
        const QString generator = CreateGeneratorAndTrigger(query, entry.table, key, replaceNegative, QString(), &report);
        // A new generator is moved to the table's highest key, so generated keys continue after
        // the existing ones.
        if (!generator.isEmpty()) SetGeneratorToMaxKey(query, generator, entry.table, key, report);
    }
}

void DropIdTriggers(const QVector<GeneratorCatalogueEntry>& entries, TQuery& query, GeneratorReport& report)
{
    QStringList triggers, tables;
    if (!catalogueNames(query, QStringLiteral("SELECT * FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                        QStringLiteral("RDB$TRIGGER_NAME"), triggers)
        || !UserTableNames(query, tables))
        return;
    for (const GeneratorCatalogueEntry& entry : entries) {
        // Only entries not marked auto-increment have their trigger and generator removed.
        if (entry.autoInc) continue;
        // The trigger "<TABLE>_ID" must already exist, compared without regard to case.
        if (!triggers.contains(entry.table + QStringLiteral("_ID"), Qt::CaseInsensitive)) continue;
        if (!tableUsable(entry.table, tables, report)) continue;
        // The names are sent in double quotes, which the run keeps, so they match exactly.
        const bool trigger = ExecSQL(query, QStringLiteral("DROP TRIGGER \"%1_ID\"").arg(entry.table), true,
                                     QuoteRule::KeepDoubleQuotes);
        // The generator drop is attempted even if the trigger drop failed.
        const bool generator = ExecSQL(query, QStringLiteral("DROP GENERATOR \"%1_GEN\"").arg(entry.table), true,
                                       QuoteRule::KeepDoubleQuotes);
        // The table is counted as dropped only when both statements succeeded; otherwise it is
        // reported.
        if (trigger && generator) report.dropped << entry.table;
        else addReported(&report, entry.table, QStringLiteral("no se pudo eliminar el trigger o el generador"));
    }
}

} // namespace qb
