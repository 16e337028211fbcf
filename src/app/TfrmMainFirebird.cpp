// The main window's submenu "Firebird DataBase": build one table's generator and trigger,
// set every generator to its table's highest key, and build or drop them for the tables a
// catalogue lists. Only on a Firebird alias; DDL runs with the grid's table closed around it,
// and each command ends with its summary.
#include "app/TfrmMain.h"

#include "dataops/FirebirdGenerators.h"
#include "db/FieldType.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TTable.h"

#include <QAction>

namespace qb {

namespace {

// This caption is used for every summary box the Firebird commands show.
const QString kTitle = QStringLiteral("Firebird DataBase");

// The box is Information when report.reported is empty and Warning otherwise, and its text comes
// from report.summary().
void showSummary(QWidget* parent, const GeneratorReport& report)
{
    dialogs().messageBox(parent, report.reported.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, kTitle,
                         report.summary(), QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

void TfrmMain::connectFirebirdCommands()
{
    connect(Buildtablegenerator1, &QAction::triggered, this, [this] { Buildtablegenerator1Click(); });
    connect(Setupgenerators1, &QAction::triggered, this, [this] { Setupgenerators1Click(); });
    connect(BuildgeneratorsandIdtriggers1, &QAction::triggered, this, [this] { BuildgeneratorsandIdtriggers1Click(); });
    connect(Dropgeneratorsandtriggers1, &QAction::triggered, this, [this] { Dropgeneratorsandtriggers1Click(); });
}

bool TfrmMain::firebirdTableReady()
{
    // A closed table makes every Firebird command stop without a message.
    if (!TblTable->Active()) return false;
    if (!IsFirebirdDatabase(TblTable->DatabaseName())) {
        dialogs().showWarning(this, QStringLiteral("Solo para bases de datos Firebird"));
        return false;
    }
    // With a Firebird table open, the answer is whether the pending edit could be written.
    return postPendingEdit();
}

// reopenAround reports its problem through failure rather than by a return value, so an empty
// string means the statements ran without a reported failure.
void TfrmMain::runFirebirdDdl(const std::function<void()>& statements)
{
    QString failure;
    // The failure text is shown only when it is set; the caller still shows its report afterwards.
    m_session->reopenAround(statements, &failure);
    if (!failure.isEmpty()) dialogs().showError(this, failure);
}

void TfrmMain::Buildtablegenerator1Click()
{
    guarded([this] {
        if (!firebirdTableReady()) return;
        const QString table = TblTable->TableName();
        const TField* first = TblTable->Fields(0);
        const QString key = first->FieldName();
        // The key is always the table's first field, and it must be an integer type because a
        // generator only supplies integer values.
        if (!isIntegerType(first->DataType())) {
            dialogs().showWarning(this, QStringLiteral("El primer campo (%1) no es un número entero: no puede tomar "
                                                       "su valor de un generador.").arg(key));
            return;
        }
        // The proposed name is built from the table and the key; for table CLIENTES and key ID it
        // is GEN_CLIENTES_ID. The user may edit it, and a cancel stops the command.
        QString name = QStringLiteral("GEN_%1_%2").arg(table, key);
        if (!dialogs().inputQuery(this, QStringLiteral("Generador para llave primaria :"), QStringLiteral("Nombre Generador"),
                                  name))
            return;
        GeneratorReport report;
        runFirebirdDdl([&] {
            // The answer is trimmed before use. An empty returned generator name means none was
            // created, so the step that sets it to the highest key is skipped.
            const QString generator = CreateGeneratorAndTrigger(*QrySQLResult, table, key, false, name.trimmed(), &report);
            if (!generator.isEmpty()) SetGeneratorToMaxKey(*QrySQLResult, generator, table, key, report);
        });
        // The summary is shown even when runFirebirdDdl has already shown an error.
        showSummary(this, report);
    });
}

void TfrmMain::Setupgenerators1Click()
{
    guarded([this] {
        if (!firebirdTableReady()) return;
        GeneratorReport report;
        // Unlike the other three commands, this one calls SetupGenerators directly and does not
        // run it through runFirebirdDdl.
        SetupGenerators(*QrySQLResult, report);
        showSummary(this, report);
    });
}

void TfrmMain::BuildgeneratorsandIdtriggers1Click()
{
    guarded([this] {
        if (!firebirdTableReady()) return;
        QVector<GeneratorCatalogueEntry> entries;
        QString error;
        // The catalogue is read from the open table; when the read fails, its error text is shown
        // as a warning and no DDL runs.
        if (!ReadGeneratorCatalogue(*TblTable, entries, &error)) {
            dialogs().showWarning(this, error);
            return;
        }
        GeneratorReport report;
        runFirebirdDdl([&] { BuildIdTriggers(entries, *QrySQLResult, true, report); });
        showSummary(this, report);
    });
}

void TfrmMain::Dropgeneratorsandtriggers1Click()
{
    guarded([this] {
        if (!firebirdTableReady()) return;
        QVector<GeneratorCatalogueEntry> entries;
        QString error;
        if (!ReadGeneratorCatalogue(*TblTable, entries, &error)) {
            dialogs().showWarning(this, error);
            return;
        }
        GeneratorReport report;
        // Dropping uses the same catalogue entries and summary path as building.
        runFirebirdDdl([&] { DropIdTriggers(entries, *QrySQLResult, report); });
        showSummary(this, report);
    });
}

} // namespace qb
