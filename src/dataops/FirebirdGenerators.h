// Auto-increment keys of Firebird tables: a generator and a before-insert trigger per table,
// generators set to their tables' highest keys, and the batch build and drop driven by a
// catalogue of table names. Statements go through OpenSQL/ExecSQL on the caller's query;
// what was done and what was left out is gathered in a GeneratorReport for one summary.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qb {

class TDataSet;
class TQuery;

// What a command did: objects created, generators set, trigger/generator pairs dropped, and
// the names left out with their reason (statements that failed were also shown by the runner).
struct GeneratorReport {
    QStringList created;   // generator names
    QStringList set;       // "GEN = value"
    QStringList dropped;   // table names whose trigger and generator were dropped
    QStringList reported;  // "NAME: reason"
    bool changedNothing() const { return created.isEmpty() && set.isEmpty() && dropped.isEmpty(); }
    // The closing message: the counts, "No se hizo ningún cambio." when nothing changed,
    // then one line per name left out.
    QString summary() const;
};

// One record of the catalogue the batch commands follow: "t_nombre" upper-cased and trimmed,
// "t_IdAutoInc" as a boolean text.
struct GeneratorCatalogueEntry {
    QString table;
    bool autoInc = false;
};

// True when the database name is a Firebird alias.
bool IsFirebirdDatabase(const QString& databaseName);
// A letter, then letters, digits, "_" or "$": a name that can go into DDL unquoted.
bool IsPlainIdentifier(const QString& name);

// Reads the catalogue from its first record (the data set is left after its last). False,
// with the message in *error, when it has no "t_nombre" or "t_IdAutoInc" field.
bool ReadGeneratorCatalogue(TDataSet& catalogue, QVector<GeneratorCatalogueEntry>& entries, QString* error);

// Creates the generator (name, or "GEN_<TABLE>_<KEY>" when empty) and the trigger
// "TRIG_<TABLE>_BI" filling the key from it when null (or negative with replaceNegative).
// When the trigger fails the generator is dropped again and the trigger's error shown.
// Answers the generator name, or empty when nothing was left created.
QString CreateGeneratorAndTrigger(TQuery& query, const QString& table, const QString& key, bool replaceNegative,
                                  const QString& name, GeneratorReport* report = nullptr);
// Sets a generator to the highest value of key in table (0 for an empty table). False, with
// the name reported, when the highest key cannot be read as a whole number.
bool SetGeneratorToMaxKey(TQuery& query, const QString& generator, const QString& table, const QString& key,
                          GeneratorReport& report);
// The first field of a table and whether it holds whole numbers; empty name when the table
// cannot be read (the runner showed why).
QString FirstFieldOf(TQuery& query, const QString& table, bool* wholeNumber);
// The user tables of the database (names upper-case as the engine keeps them); false when
// the list cannot be read.
bool UserTableNames(TQuery& query, QStringList& names);

// Every user generator (identity generators stay out) set to the highest key of its table,
// the table being the generator's name without its last four characters. Generators whose
// table cannot be read are reported; the others are still set.
void SetupGenerators(TQuery& query, GeneratorReport& report);
// For every entry with autoInc: generator and trigger on the table's first field, the
// generator set to the highest key.
void BuildIdTriggers(const QVector<GeneratorCatalogueEntry>& entries, TQuery& query, bool replaceNegative,
                     GeneratorReport& report);
// For every entry without autoInc whose trigger "<TABLE>_ID" exists: drops it and the
// generator "<TABLE>_GEN", both named in double quotes.
void DropIdTriggers(const QVector<GeneratorCatalogueEntry>& entries, TQuery& query, GeneratorReport& report);

} // namespace qb
