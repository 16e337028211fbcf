// The open-from-alias dialog over a stand-in alias catalogue: the first alias selected
// without filling the table list, the message when no alias exists, the table list of a
// chosen alias, an alias that cannot be read, and the results of "Abrir" and "Cancelar".
#include "db/EDBEngineError.h"
#include "ui/ScriptedDialogService.h"
#include "app/TfrmOpenDBTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace qb;

// Each slot builds its own ScriptedDialogService before the dialog, and queues an answer with
// answerButton before any step that makes the dialog show a message.
class TestOpenDBTable : public QObject {
    Q_OBJECT
private slots:
    void aliasesTablesAndResults();
    void noAliasConfigured();
};

void TestOpenDBTable::aliasesTablesAndResults()
{
    ScriptedDialogService dialogs;
    QStringList asked;
    // The first callable is the alias catalogue. The second returns the tables of one alias and
    // records each alias it is asked for in `asked`. For ROTA it throws EDBEngineError, which is
    // the alias that cannot be read.
    TfrmOpenDBTable dlg([] { return QStringList{"NOMINA", "CONTABLE", "ROTA"}; },
                        [&](const QString& alias) -> QStringList {
                            asked << alias;
                            if (alias == QLatin1String("ROTA")) throw EDBEngineError("sin acceso");
                            return alias == QLatin1String("NOMINA") ? QStringList{"EMPLEADOS", "CARGOS"}
                                                                    : QStringList{"ASIENTOS"};
                        });
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Cargar Tabla"));
    QVERIFY(dlg.prepare(QString()));
    QCOMPARE(dlg.cboAliasName->count(), 3);
    // The catalogue returns NOMINA, CONTABLE, ROTA; sorted they read CONTABLE, NOMINA, ROTA, so
    // CONTABLE comes first.
    QCOMPARE(dlg.cboAliasName->currentText(), QStringLiteral("CONTABLE"));  // sorted, first selected
    QVERIFY(asked.isEmpty());                                                 // table list not filled
    QCOMPARE(dlg.lbxTableNames->count(), 0);

    // Setting the combo's text asks for that alias's tables within this call, so `asked` holds
    // exactly one entry right after it.
    dlg.cboAliasName->setCurrentText(QStringLiteral("NOMINA"));
    QCOMPARE(asked, QStringList{"NOMINA"});
    QCOMPARE(dlg.lbxTableNames->count(), 2);
    // The callable returns EMPLEADOS, CARGOS; sorted, CARGOS is row 0, and the name field takes
    // that first row.
    QCOMPARE(dlg.lbxTableNames->item(0)->text(), QStringLiteral("CARGOS"));   // sorted list
    QCOMPARE(dlg.edtTableName->text(), QStringLiteral("CARGOS"));

    // The answer is queued before the switch because the thrown error is shown as a message during
    // setCurrentText.
    dialogs.answerButton(QMessageBox::Ok);
    dlg.cboAliasName->setCurrentText(QStringLiteral("ROTA"));
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("Accesso denegado a la base de datos ?"));
    // After the failed read, both the name field and the list are empty rather than still holding
    // NOMINA's tables.
    QVERIFY(dlg.edtTableName->text().isEmpty());
    QCOMPARE(dlg.lbxTableNames->count(), 0);

    dlg.cboAliasName->setCurrentText(QStringLiteral("NOMINA"));
    dlg.edtTableName->setText(QStringLiteral("EMPLEADOS"));
    dlg.btnOkClick();
    QCOMPARE(dlg.AliasName(), QStringLiteral("NOMINA"));
    QCOMPARE(dlg.TableName(), QStringLiteral("EMPLEADOS"));
    // Cancel empties the table name but leaves the alias chosen before it.
    dlg.btnCancelClick();
    QCOMPARE(dlg.AliasName(), QStringLiteral("NOMINA"));
    QVERIFY(dlg.TableName().isEmpty());
    QVERIFY(dialogs.problems().isEmpty());
}

void TestOpenDBTable::noAliasConfigured()
{
    ScriptedDialogService dialogs;
    // Both callables return empty lists, so there is no alias to select.
    TfrmOpenDBTable dlg([] { return QStringList(); }, [](const QString&) { return QStringList(); });
    dialogs.answerButton(QMessageBox::Ok);
    // Execute returns false once the "not found" message has been answered with the queued Ok.
    QVERIFY(!dlg.Execute(QString()));
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("Request Alias <> Not Found"));
    QVERIFY(dialogs.problems().isEmpty());
}

QTEST_MAIN(TestOpenDBTable)
#include "tst_open_db_table.moc"
