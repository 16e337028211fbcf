// Builds the bundled sample tables in samples/ with the engine itself: CLIENTES.DBF (with a
// memo field), CLIENTES.DB (Paradox, memo in .MB) and CLIENTES.TXT (text table with its
// .SCH, without the memo field, which text tables cannot hold).
// Usage: make-samples OUTPUT_DIR [RECORDS]
#include "db/EDBEngineError.h"
#include "db/TBatchMove.h"
#include "db/TTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>

using namespace qb;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("uso: make-samples CARPETA [REGISTROS]\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // When the count argument is absent, 300 records are built. atoi gives 0 for non-numeric
    // input, and then the tables are created with no records.
    const int n = argc > 2 ? std::atoi(argv[2]) : 300;
    QDir().mkpath(dir);
    // The names are UTF-8 literals decoded with fromUtf8. The array sizes 14, 13 and 12 must stay
    // equal to the divisors used when picking from them.
    static const char* const first[] = {"María", "José", "Begoña", "Íñigo", "Lucía", "Andrés", "Nuria",
                                        "Raúl", "Ángela", "Sebastián", "Zoë", "Martín", "Inés", "Joaquín"};
    static const char* const last[] = {"Núñez", "Peña", "Muñoz", "Ibáñez", "García", "Cañas", "Álvarez",
                                       "Ordóñez", "Castaño", "Jiménez", "Gómez", "Rodríguez", "Viñas"};
    static const char* const cities[] = {"Madrid", "Logroño", "Cádiz", "A Coruña", "Ávila", "Málaga",
                                         "León", "Córdoba", "Jaén", "Cáceres", "Almería", "Segovia"};
    try {
        TTable t;
        t.setDatabaseName(dir);
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.CreateTable({
            {QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
            {QStringLiteral("NOMBRE"), ftString, 40, 0, false, {}},
            {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
            {QStringLiteral("SALDO"), ftFloat, 12, 2, false, {}},
            {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}},
            {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
            {QStringLiteral("NOTAS"), ftMemo, 0, 0, false, {}},
        });
        t.Open();
        quint32 seed = 2010;
        // The fixed seed makes every run produce the same records. Each call keeps bits 8–23 of
        // the state, giving 0–65535.
        auto rnd = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFF; };
        for (int i = 1; i <= n; ++i) {
            const quint32 a = rnd(), b = rnd(), c = rnd();
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(i);
            t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(
                QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(first[a % 14]), QString::fromUtf8(last[b % 13]),
                                               QString::fromUtf8(last[c % 13])));
            // Dividing by 14 first stops the city index from simply repeating the first-name index
            // taken from the same value.
            t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QString::fromUtf8(cities[(a / 14) % 12]));
            // b % 500000 − 100000 is in cents, so balances run from −1000.00 to 3999.99.
            t.FieldByName(QStringLiteral("SALDO"))->setAsFloat(double(int(b % 500000) - 100000) / 100.0);
            t.FieldByName(QStringLiteral("ALTA"))->setAsVariant(QDate(2004, 1, 1).addDays(c % 2400));
            t.FieldByName(QStringLiteral("ACTIVO"))->setAsBoolean(a % 5 != 0);
            // Every seventh record gets a memo containing CR LF and a literal "%"; arg fills %1
            // with 10–29.
            if (i % 7 == 0)
                t.FieldByName(QStringLiteral("NOTAS"))->setAsString(
                    QStringLiteral("Cliente preferente.\r\nLlamar antes de las 14:00; pedir señal del %1 %.").arg(10 + i % 20));
            t.Post();
        }
        {
            TTable dest;
            dest.setDatabaseName(dir);
            dest.setTableName(QStringLiteral("CLIENTES.DB"));
            // This batch move is the only step that writes CLIENTES.DB, since no CreateTable
            // precedes it. The memo travels with it to the Paradox table.
            TBatchMove m;
            m.Source = &t;
            m.Destination = &dest;
            m.Mode = batCopy;
            m.Execute();
        }
        {
            // A text table holds no memo: the same records without NOTAS (the last field).
            TTable dest;
            dest.setDatabaseName(dir);
            dest.setTableName(QStringLiteral("CLIENTES.TXT"));
            QVector<FieldDef> fields;
            // The condition i + 1 < FieldCount skips only the last field, so NOTAS must remain
            // last in the definitions above.
            for (int i = 0; i + 1 < t.FieldCount(); ++i) fields << t.Fields(i)->Def();
            dest.CreateTable(fields);
            dest.Open();
            // t stays open after the batch move, so First rewinds it before the copy.
            for (t.First(); !t.Eof(); t.Next()) {
                dest.Append();
                // Copying by position works because the destination fields are the leading fields
                // of t, in the same order.
                for (int i = 0; i < fields.size(); ++i) dest.Fields(i)->setAsVariant(t.Fields(i)->AsVariant());
                dest.Post();
            }
            dest.Close();
        }
        t.Close();
    } catch (const EDBEngineError& e) {
        std::fprintf(stderr, "make-samples: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
