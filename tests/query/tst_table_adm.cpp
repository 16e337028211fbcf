// The query window and the main window's typed SQL on a folder database: option flags, the
// SELECT-only rule, stored query sections (default line, flattened SQL, overwrite rule,
// read back by a fresh window), parameter captions, the editable result and memo hint, and
// RunSql / "Consulta SQL" with the SQL view window and the main table closed around updates.
// Slow statements cancelled from the window (button, Esc) leave it usable.
#include "InputDialogScript.h"
#include "db/DataSetModel.h"
#include "dialogs/MultiInputBox.h"
#include "query/SQLView.h"
#include "ui/ScriptedDialogService.h"
#include "app/SharedIni.h"
#include "query/TDBGridEasy.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "util/TScripFile.h"
#include "db/TTable.h"
#include "query/TableAdm.h"
#include "query/ElidedLabel.h"
#include "db/TableDriver.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace qb;

namespace {

// Fills one entry of an input dialog by the kind of widget behind it. Line edits and plain text
// edits take the text as given. A check box is checked only when the text is exactly "1", so "0"
// or any other text unchecks it. Any other widget kind fails the running test, though QFAIL only
// returns from this helper.
void setEntry(TdlgInputBox* dlg, int index, const QString& text)
{
    QWidget* w = dlg->control(index);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(text);
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text == QLatin1String("1"));
    else QFAIL("unexpected entry kind");
}

// Clicks the OK button the way a user would, so the dialog's own accept path runs instead of a
// direct accept() call.
void accept(TdlgInputBox* dlg) { dlg->okButton()->click(); }

// T.DBF with 3000 rows: its self cross join has 9,000,000 pairs, far too many steps to end
// before a cancel asked for at the first progress call.
void makeBigTable(const QString& dir)
{
    // Builds T.DBF with an integer K and a BCD N of 10 digits and 2 decimals in the given folder,
    // then closes it so later queries open it fresh.
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("T.DBF"));
    t.CreateTable({{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 10, 2, false, {}}});
    t.Open();
    // N is K times 1.5, so the values run 1.5, 3.0, 4.5 and so on up to 4500.0.
    for (int k = 1; k <= 3000; ++k) t.Driver()->appendRecord(RecordValues{k, k * 1.5});
    t.Close();
}

// Nearly every pair has a.N + b.N above 10, so the count has to walk all 9,000,000 pairs and
// cannot finish before a cancel.
const QString kSlowCount = QStringLiteral("SELECT COUNT(*) FROM T.DBF a, T.DBF b WHERE a.N + b.N > 10");
// Its one row (1, 1) is the first pair: opening is quick, counting the rows is slow.
const QString kSlowRows = QStringLiteral("SELECT a.K FROM T.DBF a, T.DBF b WHERE a.N + b.N < 4");
// The engine's text for a cancelled statement. The tests expect it after "Error con la sentencia
// [sql]" and a CR LF in the window's error message.
const QString kCancelled = QStringLiteral("Error SQL: Consulta cancelada por el usuario");

} // namespace

// Each slot gets a fresh home folder, a fresh data folder and a fresh scripted dialog service from
// init. cleanup closes self-deleting query windows and checks the service before the next slot
// runs.
class TestTableAdm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Each _data function adds named rows, and QTest runs the matching slot once per row, with
    // QFETCH reading that row's columns.
    void optionFlags_data();
    void optionFlags();
    void selectOnlyRule_data();
    void selectOnlyRule();
    void hiddenSecondStatementNeverRuns();
    void engineErrorLeavesWindowUsable();
    void startSqlCancelledLeavesWindowAsItWas();
    void longCaptionElidedWithoutWideningTheWindow();
    void missingSectionGetsDefaultLine();
    void storedQueriesEditedAndReadBack();
    void overwriteNeedsConfirmation();
    void parameterCaptions();
    void editableResultKeepsRecordAndMemoHint();
    void layoutRemembered();
    void fitWidthToColumns();
    void slowQueryCancelledByButton();
    void slowCountCancelledByEscape();
    void dialogOpenedDuringRunCanBeAnswered();

    void runSqlUpdateReopensTable();
    void sqliteAliasWindowAndRunSql();
    void runSqlQueryShowsSqlView();
    void runSqlErrorStillReopensTable();
    void consultaSqlDialog_data();
    void consultaSqlDialog();

private:
    // Opens a query window titled "Consulta" on CLIENTES in the data folder with no script file.
    // As optionFlags shows, the start SQL then runs at once and the stored-query band stays
    // hidden. The caller owns the window.
    std::unique_ptr<TfrmTableAdm> window(quint8 flags, const QString& startSql = QStringLiteral("SELECT * FROM CLIENTES"));
    // Counts rows with a separate TQuery, outside any window, so a check sees what is really
    // stored on disk.
    int rowsOf(const QString& sql);

    // m_home holds the shared ini, the script file and the SQLite files; m_data holds the DBF
    // tables.
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    // Plays scripted answers to message boxes queued by answerButton and records the requests so
    // they can be read back through lastRequest and countOf.
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    // Script file whose sections hold the stored queries, one "name=SQL" line per query.
    std::unique_ptr<TScripFile> m_script;
};

void TestTableAdm::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // Points QUILLBROOK_HOME at the fresh home folder before the shared ini is created there.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
    // Created before any window opens, so every message box raised during the slot goes through
    // the scripted answers.
    m_dialogs = std::make_unique<ScriptedDialogService>();
    TQuery q;
    q.setDatabaseName(m_data->path());
    // NOTA is a BLOB(10,1) memo; editableResultKeepsRecordAndMemoHint relies on it for the tooltip
    // check.
    q.SQL() = {QStringLiteral("CREATE TABLE \"CLIENTES.DBF\" (CODIGO INTEGER, NOMBRE CHAR(20), CIUDAD CHAR(12), "
                              "NOTA BLOB(10,1))")};
    q.ExecSQL();
    // Four clients, two of them in LIMA, which is why every LIMA filter below expects 2 rows and
    // the unfiltered table 4.
    const char* rows[][3] = {{"1", "ANA", "LIMA"}, {"2", "BETO", "QUITO"}, {"3", "CARLA", "LIMA"},
                             {"4", "DARIO", "CUSCO"}};
    for (const auto& r : rows) {
        // Only the row with CODIGO 2 (BETO) gets the memo text 'nota larga'; every other row
        // stores NULL in NOTA.
        q.SQL() = {QStringLiteral("INSERT INTO \"CLIENTES.DBF\" (CODIGO, NOMBRE, CIUDAD, NOTA) VALUES (%1, '%2', '%3', %4)")
                       .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]),
                            QLatin1String(r[0]) == QLatin1String("2") ? QStringLiteral("'nota larga'")
                                                                        : QStringLiteral("NULL"))};
        q.ExecSQL();
    }
    m_script = std::make_unique<TScripFile>(m_home->filePath(QStringLiteral("quillbrook.rpt")));
}

// Closes only query windows with WA_DeleteOnClose, which free themselves. Windows held by a
// unique_ptr or on the stack are freed by their owners instead. Posting DeferredDelete then
// destroys the closed ones before the next slot starts.
void TestTableAdm::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmTableAdm*>(w) && w->testAttribute(Qt::WA_DeleteOnClose)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Any problem the scripted dialog service recorded fails the slot here, with all of them
    // joined into the failure message.
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    m_script.reset();
    // The shared ini is freed last, after the windows and the script file that may still write to
    // it are gone.
    FreeSharedIni();
}

std::unique_ptr<TfrmTableAdm> TestTableAdm::window(quint8 flags, const QString& startSql)
{
    auto w = std::make_unique<TfrmTableAdm>(nullptr, SharedIni());
    // Arguments in order: window title, table name, database folder, an empty string, no script
    // file, start SQL and option flags.
    w->ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(), nullptr,
                       startSql, flags);
    return w;
}

int TestTableAdm::rowsOf(const QString& sql)
{
    TQuery q;
    q.setDatabaseName(m_data->path());
    q.SQL() = {sql};
    q.Open();
    return int(q.RecordCount());
}

// In these rows 0 acts as 14, and 14 is 8 plus 6. Flag 8 alone gives record editing but no report
// or graph button, so the 6 (bits 2 and 4) is behind those two buttons. Flag 16 swaps them for the
// totals band, and 1 hides the tool panel.
void TestTableAdm::optionFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("tools");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<bool>("editRecords");
    QTest::addColumn<bool>("totals");
    QTest::newRow("0 means 14") << 0 << true << true << true << true << false;
    QTest::newRow("14") << 14 << true << true << true << true << false;
    QTest::newRow("1 hides tools") << 1 << false << false << false << false << false;
    QTest::newRow("16 totals row") << 16 << true << false << false << false << true;
    QTest::newRow("8 alone") << 8 << true << false << false << true << false;
}

void TestTableAdm::optionFlags()
{
    QFETCH(int, flags);
    QFETCH(bool, tools);
    QFETCH(bool, report);
    QFETCH(bool, graph);
    QFETCH(bool, editRecords);
    QFETCH(bool, totals);
    auto w = window(quint8(flags));
    // Flags() reports 14 when 0 was passed, so callers read back the effective value rather than
    // the raw argument.
    QCOMPARE(w->Flags(), quint8(flags == 0 ? 14 : flags));
    QCOMPARE(w->panTools->isVisibleTo(w.get()), tools);
    // Visibility is checked relative to panTools, so each button's own state is tested even when
    // the panel itself is hidden.
    QCOMPARE(w->sbtnReport->isVisibleTo(w->panTools), report);
    QCOMPARE(w->sbtnGraph->isVisibleTo(w->panTools), graph);
    QCOMPARE(w->EditRecords(), editRecords);
    QCOMPARE(w->panTotals->isVisibleTo(w.get()), totals);
    // The edit check box is shown exactly when the totals band is, i.e. for flag 16 in these rows.
    QCOMPARE(w->chkEditOn->isVisibleTo(w->panTools), totals);
    // With totals on, the band shows but its data part stays hidden until something fills it.
    if (totals) QVERIFY(!w->panTotalsData->isVisibleTo(w.get()));
    // Without a script file the start SQL ran and the stored-query band is hidden.
    QVERIFY(w->dbgrdResult->isVisibleTo(w.get()));
    QVERIFY(!w->panSQLnav->isVisibleTo(w.get()));
    QVERIFY(w->SectionName().isEmpty());
    QCOMPARE(w->QryData->RecordCount(), 4);
}

// The keyword must be SELECT in any case, followed by a plain space. Blanks and line breaks before
// it are fine, but a line break or a tab right after it is refused, as is a longer word such as
// SELECTION.
void TestTableAdm::selectOnlyRule_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("runs");
    QTest::newRow("lower case") << "select nombre from clientes where ciudad = 'LIMA'" << true;
    QTest::newRow("leading blanks and line break") << "  \r\n SELECT nombre FROM CLIENTES WHERE CIUDAD = 'LIMA'" << true;
    QTest::newRow("SELECT then line break") << "SELECT\r\nnombre FROM CLIENTES" << false;
    QTest::newRow("SELECT then tab") << "SELECT\tnombre FROM CLIENTES" << false;
    QTest::newRow("update") << "UPDATE CLIENTES SET NOMBRE = 'X'" << false;
    QTest::newRow("selection word") << "SELECTION" << false;
}

void TestTableAdm::selectOnlyRule()
{
    QFETCH(QString, sql);
    QFETCH(bool, runs);
    auto w = window(0);
    const QString before = w->CurrentSQL();
    // A refused statement raises a message box, so the Ok answer is queued before the call that
    // raises it.
    if (!runs) m_dialogs->answerButton(QMessageBox::Ok);
    QCOMPARE(w->ExecuteSelect(sql, QStringLiteral("suffix")), runs);
    if (runs) {
        // Both accepted rows filter on LIMA, hence 2 rows. The tooltip keeps the full statement,
        // and the caption is the suffix after a blank.
        QCOMPARE(w->CurrentSQL(), sql);
        QCOMPARE(w->QryData->RecordCount(), 2);
        QCOMPARE(w->lblGridCaption->toolTip(), sql);
        QCOMPARE(w->GridCaption(), QStringLiteral(" suffix"));
    } else {
        QCOMPARE(m_dialogs->lastRequest().text,
                 QStringLiteral("NO se ejecuta. No es un comando SELECT, otros comandos se desabilitan por razones "
                                "de seguridad"));
        // A refusal leaves the previous SQL and its 4-row result in place.
        QCOMPARE(w->CurrentSQL(), before);
        QCOMPARE(w->QryData->RecordCount(), 4);
    }
    // Confirms the refused UPDATE row changed no data.
    QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM CLIENTES WHERE NOMBRE = 'X'")), 0);
}

// A SELECT followed by ";" and a second statement is refused as a whole with a critical message.
// The table still has its 4 rows and no NOMBRE 'X'.
void TestTableAdm::hiddenSecondStatementNeverRuns()
{
    auto w = window(0);
    for (const char* sql : {"SELECT * FROM CLIENTES; DELETE FROM CLIENTES",
                            "SELECT * FROM CLIENTES WHERE CODIGO = 1; UPDATE CLIENTES SET NOMBRE = 'X'"}) {
        m_dialogs->answerButton(QMessageBox::Ok);
        QVERIFY(!w->ExecuteSelect(QString::fromLatin1(sql), QString()));
        QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    }
    QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM CLIENTES")), 4);
    QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM CLIENTES WHERE NOMBRE = 'X'")), 0);
}

// An engine error (an unknown column) shows a message starting "Error con la sentencia [" but
// leaves the window able to run the next statement.
void TestTableAdm::engineErrorLeavesWindowUsable()
{
    auto w = window(0);
    m_dialogs->answerButton(QMessageBox::Ok);
    QVERIFY(!w->ExecuteSelect(QStringLiteral("SELECT NOEXISTE FROM CLIENTES"), QStringLiteral("x")));
    QVERIFY(m_dialogs->lastRequest().text.startsWith(QStringLiteral("Error con la sentencia [")));
    // Caption and hint follow the refused text; the next query runs normally.
    QCOMPARE(w->lblGridCaption->toolTip(), QStringLiteral("SELECT NOEXISTE FROM CLIENTES"));
    QVERIFY(w->ExecuteSelect(QStringLiteral("SELECT CODIGO FROM CLIENTES"), QString()));
    QCOMPARE(w->QryData->RecordCount(), 4);
}

void TestTableAdm::startSqlCancelledLeavesWindowAsItWas()
{
    // A start SQL with a parameter: cancelling its dialog runs nothing and changes nothing.
    const QString filtered = QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = '&Ciudad&'");
    // A window never shown before: its start SQL has a parameter, and the handler leaves the
    // "Parametros" dialog without accepting it. ShowQueryWindow then returns false, the window is
    // not shown and no query is opened.
    auto fresh = std::make_unique<TfrmTableAdm>(nullptr, SharedIni());
    onDialog([](TdlgInputBox* dlg) { QCOMPARE(dlg->windowTitle(), QStringLiteral("Parametros")); });
    QVERIFY(!fresh->ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                                    nullptr, filtered, 0));
    QVERIFY(!fresh->isVisible());
    QVERIFY(!fresh->QryData->Active());

    // CODIGO < 4 keeps rows 1, 2 and 3, hence 3.
    auto w = window(0, QStringLiteral("SELECT * FROM CLIENTES WHERE CODIGO < 4"));
    QCOMPARE(w->QryData->RecordCount(), 3);
    const QString caption = w->lblGridCaption->text();
    // A second ShowQueryWindow on a window already showing a result, again not accepted: title,
    // SQL, rows and caption all stay as they were.
    onDialog([](TdlgInputBox*) {});
    QVERIFY(!w->ShowQueryWindow(QStringLiteral("Otra"), QStringLiteral("CLIENTES"), m_data->path(), QString(), nullptr,
                                filtered, 0));
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Consulta"));
    QCOMPARE(w->CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES WHERE CODIGO < 4"));
    QCOMPARE(w->QryData->RecordCount(), 3);
    QCOMPARE(w->lblGridCaption->text(), caption);
    // No SQL at all: every record of the table.
    auto all = window(0, QString());
    QCOMPARE(all->CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES"));
    QCOMPARE(all->QryData->RecordCount(), 4);

    onDialog([](TdlgInputBox* dlg) { setEntry(dlg, 0, QStringLiteral("lima")); accept(dlg); });
    // The answer "lima" goes into the statement upper-cased as 'LIMA', which matches the 2 LIMA
    // rows.
    auto w2 = window(0, QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = '&Ciudad&'"));
    QCOMPARE(w2->CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    QCOMPARE(w2->QryData->RecordCount(), 2);
}

void TestTableAdm::missingSectionGetsDefaultLine()
{
    // The start SQL argument names the script section here. "Ventas" does not exist yet, so the
    // window creates it with a single default line.
    TfrmTableAdm w(nullptr, SharedIni());
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("Ventas"), 0);
    QCOMPARE(w.cboSelection->count(), 1);
    QCOMPARE(w.cboSelection->currentText(), QStringLiteral("Todos los registros"));
    QVERIFY(!w.dbgrdResult->isVisibleTo(&w));   // nothing runs before the user asks
    // A second TScripFile on the same file reads the default line back, so it was really written
    // to the file.
    TScripFile other(m_script->FileName());
    QStringList lines;
    other.ReadSectionLines(QStringLiteral("Ventas"), lines);
    QCOMPARE(lines, QStringList{QStringLiteral("Todos los registros=SELECT * FROM CLIENTES")});
    QTest::keyClick(w.cboSelection, Qt::Key_Return);   // Enter in the selector runs it
    QCOMPARE(w.QryData->RecordCount(), 4);
    QCOMPARE(w.GridCaption(), QStringLiteral("Todos los registros "));   // no parameters: name and a blank
}

// The edit dialog is titled with the section name and proposes the current selector name in entry
// 0. Entry 1 takes the SQL.
void TestTableAdm::storedQueriesEditedAndReadBack()
{
    TfrmTableAdm w(nullptr, SharedIni());
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("Ventas"), 0);
    // A new name: stored without confirmation, line breaks flattened, not run.
    onDialog([](TdlgInputBox* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Consulta SQL [Ventas]"));
        QCOMPARE(qobject_cast<QLineEdit*>(dlg->control(0))->text(), QStringLiteral("Todos los registros"));
        setEntry(dlg, 0, QStringLiteral("Por ciudad"));
        // Both "\n" and "\r\n" end up as a single space in the stored line, as the QueryList check
        // below shows.
        setEntry(dlg, 1, QStringLiteral("SELECT NOMBRE FROM CLIENTES\nWHERE CIUDAD = '&Ciudad&'\r\nORDER BY NOMBRE"));
        accept(dlg);
    });
    w.mnuEditNewSQLClick();
    // The new name joins the selector, but the selection stays on the first entry and nothing
    // runs.
    QCOMPARE(w.cboSelection->count(), 2);
    QCOMPARE(w.cboSelection->currentIndex(), 0);
    QVERIFY(!w.QryData->Active());

    // Another run of the program reads the section back exactly.
    TScripFile other(m_script->FileName());
    // A window with no shared ini still loads the section from a separate TScripFile, giving both
    // lines in file order.
    TfrmTableAdm w2(nullptr, nullptr);
    w2.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(), &other,
                       QStringLiteral("Ventas"), 0);
    QCOMPARE(w2.QueryList(),
             (QStringList{QStringLiteral("Todos los registros=SELECT * FROM CLIENTES"),
                          QStringLiteral("Por ciudad=SELECT NOMBRE FROM CLIENTES WHERE CIUDAD = '&Ciudad&' ORDER BY NOMBRE")}));

    // An empty name only runs the text, with its parameters asked under "Consulta SQL".
    onDialog([](TdlgInputBox* dlg) {
        setEntry(dlg, 0, QString());
        setEntry(dlg, 1, QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = '&Ciudad&'"));
        accept(dlg);
        onDialog([](TdlgInputBox* p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("Consulta SQL"));
            setEntry(p, 0, QStringLiteral("quito"));
            accept(p);
        });
    });
    w2.mnuEditNewSQLClick();
    // 'quito' matches only BETO. The caption shows "Consulta SQL" and the answer as typed, after a
    // period and a blank.
    QCOMPARE(w2.QryData->RecordCount(), 1);
    QCOMPARE(w2.lblGridCaption->text(), QStringLiteral("Consulta SQL. quito"));
    QCOMPARE(w2.QueryList().size(), 2);
}

void TestTableAdm::overwriteNeedsConfirmation()
{
    // Seeds the section with one query so the window opens with "Lima" selected.
    m_script->WriteValue(QStringLiteral("Ventas"), QStringLiteral("Lima"), QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    TfrmTableAdm w(nullptr, nullptr);
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("Ventas"), 0);
    QCOMPARE(w.QueryList(), QStringList{QStringLiteral("Lima=SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'")});
    // Registers the handler for the edit dialog, then opens it. A confirmation answer has to be
    // queued before calling this, since the question comes while mnuEditNewSQLClick runs.
    const auto edit = [&](const QString& name, const QString& sql) {
        onDialog([=](TdlgInputBox* dlg) { setEntry(dlg, 0, name); setEntry(dlg, 1, sql); accept(dlg); });
        w.mnuEditNewSQLClick();
    };
    // Same name as the selector, ignoring case: No keeps the old text.
    m_dialogs->answerButton(QMessageBox::No);
    // "LIMA" matches the selected "Lima" ignoring case, so the question names the stored "Lima",
    // and No keeps the old text.
    edit(QStringLiteral("LIMA"), QStringLiteral("SELECT 1 FROM CLIENTES"));
    QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("Sobreescribir la definición de \"Lima\" ?"));
    QCOMPARE(w.QueryList().size(), 1);
    QCOMPARE(w.QueryList().first(), QStringLiteral("Lima=SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    // Yes replaces it.
    m_dialogs->answerButton(QMessageBox::Yes);
    edit(QStringLiteral("Lima"), QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    QCOMPARE(w.QueryList(), QStringList{QStringLiteral("Lima=SELECT CODIGO FROM CLIENTES WHERE CIUDAD = 'LIMA'")});
    // A name other than the selector's is stored without asking; an empty SQL does nothing.
    const int asked = m_dialogs->countOf(ScriptedDialogService::Kind::Message);
    // "Otra" is stored without a question. A blank-only SQL stores nothing, so the list holds Lima
    // and Otra: 2.
    edit(QStringLiteral("Otra"), QStringLiteral("SELECT * FROM CLIENTES"));
    edit(QStringLiteral("Vacía"), QStringLiteral("   "));
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), asked);
    QCOMPARE(w.QueryList().size(), 2);
    // A name holding "=" cannot be a key: the write fails with a message, nothing is stored.
    m_dialogs->answerButton(QMessageBox::Ok);
    // A key cannot hold "=" in a "name=SQL" line. The write fails with a critical message, and the
    // file keeps its 2 lines.
    edit(QStringLiteral("a=b"), QStringLiteral("SELECT * FROM CLIENTES"));
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QStringList lines;
    TScripFile(m_script->FileName()).ReadSectionLines(QStringLiteral("Ventas"), lines);
    QCOMPARE(lines.size(), 2);
}

void TestTableAdm::parameterCaptions()
{
    // Two parameters, each between ampersands: Ciudad, and Desde written with a "|0" part.
    m_script->WriteValue(QStringLiteral("P"), QStringLiteral("Por ciudad"),
                         QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = '&Ciudad&' AND CODIGO > &Desde|0&"));
    TfrmTableAdm w(nullptr, nullptr);
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("P"), 0);
    onDialog([](TdlgInputBox* dlg) {
        // The parameter dialog is titled with the stored query's name.
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Por ciudad"));
        setEntry(dlg, 0, QStringLiteral("lima"));
        setEntry(dlg, 1, QStringLiteral("1"));
        accept(dlg);
    });
    w.sbtnExecSQLClick();
    // CIUDAD 'LIMA' and CODIGO > 1 leave only CARLA (CODIGO 3). The caption is the name, a colon,
    // and the answers as typed joined by ", ".
    QCOMPARE(w.CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA' AND CODIGO > 1"));
    QCOMPARE(w.QryData->RecordCount(), 1);
    QCOMPARE(w.GridCaption(), QStringLiteral("Por ciudad: lima, 1"));
    // A cancelled parameter dialog runs nothing and keeps the result.
    onDialog([](TdlgInputBox*) {});
    w.sbtnExecSQLClick();
    QCOMPARE(w.QryData->RecordCount(), 1);
    // An answer that would escape its place is refused by the parameter expansion.
    m_dialogs->answerButton(QMessageBox::Ok);
    // An answer carrying ";" and a second statement is refused with a message. rowsOf then shows
    // that all 4 rows remain.
    onDialog([](TdlgInputBox* dlg) {
        setEntry(dlg, 0, QStringLiteral("lima"));
        setEntry(dlg, 1, QStringLiteral("0; DELETE FROM CLIENTES"));
        accept(dlg);
    });
    w.sbtnExecSQLClick();
    QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM CLIENTES")), 4);
}

void TestTableAdm::editableResultKeepsRecordAndMemoHint()
{
    // Flag 16 makes the edit check box visible. The query includes the NOTA memo as column 2.
    auto w = window(16, QStringLiteral("SELECT CODIGO, NOMBRE, NOTA FROM CLIENTES"));
    QVERIFY(w->chkEditOn->isVisibleTo(w->panTools));
    // Moves to CODIGO 3 so the toggles below can show that switching the live mode keeps the
    // current record in both directions.
    w->QryData->Locate(QStringLiteral("CODIGO"), 3);
    w->chkEditOn->click();
    QVERIFY(w->QryData->RequestLive());
    QVERIFY(w->QryData->CanModify());
    QCOMPARE(w->QryData->Fields(0)->AsInteger(), 3);
    w->chkEditOn->click();
    QVERIFY(!w->QryData->CanModify());
    QCOMPARE(w->QryData->Fields(0)->AsInteger(), 3);

    auto* model = w->dbgrdResult->model();
    // Grid row 1 is CODIGO 2, the only row with a memo, so its NOTA cell gives the tooltip "nota
    // larga".
    w->dbgrdResultCellClick(model->index(1, 2));
    QCOMPARE(w->dbgrdResult->toolTip(), QStringLiteral("nota larga"));
    w->dbgrdResultCellClick(model->index(0, 2));   // empty memo
    QVERIFY(w->dbgrdResult->toolTip().isEmpty());
    // Sets the hint first, so the next click shows that a non-memo cell clears it.
    w->dbgrdResultCellClick(model->index(1, 2));
    w->dbgrdResultCellClick(model->index(1, 1));   // not a memo
    QVERIFY(w->dbgrdResult->toolTip().isEmpty());
}

void TestTableAdm::layoutRemembered()
{
    {
        // Moving and resizing the first window and destroying it at the end of the block leaves
        // its layout for the next window, which reopens at 500 by 300.
        auto w = window(0);
        w->setGeometry(70, 80, 500, 300);
    }
    auto w = window(0);
    QCOMPARE(w->size(), QSize(500, 300));
    // Saved on a screen arrangement that is gone: restored inside this screen's work area.
    SharedIni()->writeInteger(QStringLiteral("frmTableAdm"), QStringLiteral("Left"), -258);
    SharedIni()->writeInteger(QStringLiteral("frmTableAdm"), QStringLiteral("Width"), 5000);
    TfrmTableAdm again(nullptr, SharedIni());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(again.x() >= area.left());
    QVERIFY(again.frameGeometry().right() <= area.right());
}

void TestTableAdm::longCaptionElidedWithoutWideningTheWindow()
{
    // A statement far wider than the screen: shown cut, whole in the tooltip, and the
    // window can still be as narrow as its controls.
    QString sql = QStringLiteral("SELECT CODIGO, NOMBRE, CIUDAD FROM CLIENTES WHERE ");
    // Forty extra conditions make a statement far wider than any screen.
    for (int i = 0; i < 40; ++i) sql += QStringLiteral("NOMBRE <> 'nadie %1' AND ").arg(i);
    sql += QStringLiteral("CODIGO > 0");
    TfrmMain main;
    QVERIFY(main.OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    // The handler fills only the SQL entry and leaves the second entry as proposed, so the result
    // opens in a query window.
    onDialog([&](TdlgInputBox* dlg) {
        setEntry(dlg, 0, sql);
        accept(dlg);
    });
    main.sbtnSQLQueryClick();
    // QPointer because the window opened from the main window frees itself when closed.
    QPointer<TfrmTableAdm> w = main.lastQueryWindow();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    const QRect area = w->screen()->availableGeometry();
    QVERIFY2(w->minimumSizeHint().width() < 700, qPrintable(QString::number(w->minimumSizeHint().width())));
    QVERIFY(w->frameGeometry().right() <= area.right());
    QCOMPARE(w->lblGridCaption->text(), sql);
    QCOMPARE(w->lblGridCaption->toolTip(), sql);
    // shownText is the cut text actually drawn. It ends with an ellipsis and, without it, is a
    // prefix of the full statement.
    const QString shown = static_cast<ElidedLabel*>(w->lblGridCaption)->shownText();
    QVERIFY(shown.endsWith(QStringLiteral("…")));
    QVERIFY(sql.startsWith(shown.chopped(1)));
    w->close();
}

void TestTableAdm::fitWidthToColumns()
{
    // Flag 32: the window narrows to its columns, and they all stay in view.
    auto w = window(32, QStringLiteral("SELECT CODIGO, CIUDAD FROM CLIENTES"));
    // The narrowing to columns is checked after the window is exposed and pending events are
    // handled.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    QVERIFY2(w->width() < 400, qPrintable(QString::number(w->width())));
    // A scroll bar maximum of 0 means both columns fit without horizontal scrolling.
    QCOMPARE(w->dbgrdResult->horizontalScrollBar()->maximum(), 0);
    // Without it the width is left alone.
    auto w2 = window(0, QStringLiteral("SELECT CODIGO, CIUDAD FROM CLIENTES"));
    QVERIFY(w2->width() > w->width());
}

void TestTableAdm::slowQueryCancelledByButton()
{
    // The slow count runs on T.DBF; the window's stored section "Ventas" is missing and gets its
    // default line, which the run button uses later.
    makeBigTable(m_data->path());
    TfrmTableAdm w(nullptr, SharedIni());
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("Ventas"), 0);
    QVERIFY(!w.btnCancelSQL->isEnabled());
    // At the first progress call: the window shows it runs, refuses a second run, and the
    // user presses "Cancelar consulta".
    bool sawRunning = false;
    bool secondRunRefused = false;
    // A zero timer fires only once ExecuteSelect handles events during the run. So the lambda sees
    // the running state, tries both ways of starting a second run, and then presses the cancel
    // button.
    QTimer::singleShot(0, &w, [&] {
        sawRunning = w.Running() && w.btnCancelSQL->isEnabled() && !w.sbtnExecSQL->isEnabled()
                     && w.lblGridCaption->text() == QStringLiteral("Ejecutando consulta...");
        w.sbtnExecSQLClick();
        // The refused second run raises no message, which is why the count below stays at 1.
        secondRunRefused = !w.ExecuteSelect(QStringLiteral("SELECT * FROM CLIENTES"), QString());
        QTest::mouseClick(w.btnCancelSQL, Qt::LeftButton);
    });
    m_dialogs->answerButton(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    // The cancel turns into an engine error: ExecuteSelect returns false and the single queued Ok
    // answers the critical message.
    QVERIFY(!w.ExecuteSelect(kSlowCount, QStringLiteral("x")));
    // Twenty seconds is far below the time needed for 9,000,000 pairs, so passing shows the run
    // stopped at the cancel.
    QVERIFY2(clock.elapsed() < 20000, "the statement ran on after the cancel");
    QVERIFY(sawRunning);
    QVERIFY(secondRunRefused);
    // The runner's message, as for any engine error; the query is closed, the grid empty.
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QCOMPARE(m_dialogs->lastRequest().text,
             QStringLiteral("Error con la sentencia [%1]\r\n%2").arg(kSlowCount, kCancelled));
    QVERIFY(!w.QryData->Active());
    QCOMPARE(w.dbgrdResult->model()->rowCount(), 0);
    QVERIFY(!w.Running());
    QVERIFY(!w.btnCancelSQL->isEnabled());
    // The busy cursor set during the run is gone again.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The run button works again and shows the rows of the stored query.
    QVERIFY(w.sbtnExecSQL->isEnabled());
    QTest::mouseClick(w.sbtnExecSQL, Qt::LeftButton);
    QVERIFY(w.QryData->Active());
    QCOMPARE(w.dbgrdResult->model()->rowCount(), 4);
    QCOMPARE(w.GridCaption(), QStringLiteral("Todos los registros "));
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
}

// A modal dialog opened by another part of the program while a statement runs (a timer's
// message) takes the user's clicks; otherwise neither it nor the statement could end.
void TestTableAdm::dialogOpenedDuringRunCanBeAnswered()
{
    makeBigTable(m_data->path());
    TfrmTableAdm w(nullptr, SharedIni());
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(),
                      m_script.get(), QStringLiteral("Ventas"), 0);
    bool answered = false;
    // Runs during the statement. The modal box's zero timer clicks OK, and the 3-second timer
    // rejects it only if that click never arrived, so answered tells the two apart. Clicking
    // cancel afterwards ends the statement.
    QTimer::singleShot(0, &w, [&] {
        QDialog box(&w);
        box.setModal(true);
        auto* ok = new QPushButton(QStringLiteral("Aceptar"), &box);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        QTimer::singleShot(0, &box, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        QTimer::singleShot(3000, &box, [&box] { box.reject(); }); // the click was swallowed
        answered = box.exec() == QDialog::Accepted;
        QTest::mouseClick(w.btnCancelSQL, Qt::LeftButton);
    });
    m_dialogs->answerButton(QMessageBox::Ok);
    // The cancel makes ExecuteSelect fail with the usual message, answered by the queued Ok.
    QVERIFY(!w.ExecuteSelect(kSlowCount, QStringLiteral("x")));
    QVERIFY(answered);
    QVERIFY(!w.Running());
}

void TestTableAdm::slowCountCancelledByEscape()
{
    makeBigTable(m_data->path());
    auto w = window(0);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    bool sawRunning = false;
    // Inside the run, Esc goes to the window itself; the slot expects it to cancel the statement.
    QTimer::singleShot(0, w.get(), [&] {
        sawRunning = w->Running();
        QTest::keyClick(w.get(), Qt::Key_Escape);
    });
    m_dialogs->answerButton(QMessageBox::Ok);
    QVERIFY(!w->ExecuteSelect(kSlowRows, QString()));
    QVERIFY(sawRunning);
    QCOMPARE(m_dialogs->lastRequest().text,
             QStringLiteral("Error con la sentencia [%1]\r\n%2").arg(kSlowRows, kCancelled));
    // Esc cancelled the statement and closed nothing; the grid holds no half-counted result.
    QVERIFY(w->isVisible());
    QVERIFY(!w->QryData->Active());
    QCOMPARE(w->dbgrdResult->model()->rowCount(), 0);
    // Afterwards a LIMA query runs normally and fills the grid with 2 rows.
    QVERIFY(w->ExecuteSelect(QStringLiteral("SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'"), QString()));
    QCOMPARE(w->dbgrdResult->model()->rowCount(), 2);
}

void TestTableAdm::runSqlUpdateReopensTable()
{
    TfrmMain main;
    QVERIFY(main.OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    // beforeClose counts how often the main table closes around the statement.
    QSignalSpy closes(main.TblTable, &TDataSet::beforeClose);
    // Deletes the 2 LIMA rows. The table is closed exactly once and reopened showing the 2 left,
    // and the status bar shows the count and the statement time. A non-SELECT opens no SQL view.
    main.RunSql(QStringLiteral("DELETE FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    QCOMPARE(closes.count(), 1);
    QVERIFY(main.TblTable->Active());
    QCOMPARE(main.TblTable->RecordCount(), 2);
    QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("2 Registros"));
    QVERIFY(main.statusPanel(1)->text().startsWith(QStringLiteral("Last SQL time : ")));
    QVERIFY(main.statusPanel(1)->text().endsWith(QStringLiteral(" Seconds")));
    QVERIFY(!main.sqlView());
}

// The same rules on an SQLite alias: the window runs SELECTs only and never a hidden second
// statement; RunSql executes a change with the alias table closed and reopened around it.
void TestTableAdm::sqliteAliasWindowAndRunSql()
{
    const QString file = m_home->filePath(QStringLiteral("lite.sqlite"));
    {
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QFile aliases(m_home->filePath(QStringLiteral("aliases.ini")));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    // The alias file defines LITE as an SQLite database stored in the empty file created just
    // above.
    aliases.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(file).toUtf8());
    aliases.close();
    Session().setAliasFile(aliases.fileName());
    TQuery q;
    q.setDatabaseName(QStringLiteral("LITE"));
    for (const char* sql : {"CREATE TABLE CLIENTES (CODIGO INTEGER PRIMARY KEY, NOMBRE VARCHAR(20), CIUDAD VARCHAR(12))",
                            "INSERT INTO CLIENTES VALUES (1, 'ANA', 'LIMA')", "INSERT INTO CLIENTES VALUES (2, 'BETO', 'QUITO')",
                            "INSERT INTO CLIENTES VALUES (3, 'CARLA', 'LIMA')", "INSERT INTO CLIENTES VALUES (4, 'DARIO', 'CUSCO')"}) {
        q.SQL() = {QString::fromLatin1(sql)};
        q.ExecSQL();
    }
    // Reuses q for a COUNT(*) with an optional WHERE, closing it after reading, so data is checked
    // outside the window.
    auto count = [&q](const QString& where) {
        q.SQL() = {QStringLiteral("SELECT COUNT(*) FROM CLIENTES ") + where};
        q.Open();
        const int n = q.Fields(0)->AsInteger();
        q.Close();
        return n;
    };

    TfrmTableAdm w(nullptr, SharedIni());
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), QStringLiteral("LITE"), QString(), nullptr,
                      QStringLiteral("SELECT * FROM CLIENTES"), 0);
    QCOMPARE(w.QryData->RecordCount(), 4);
    // Leading blanks and lower case are accepted on SQLite too; the first of the 2 LIMA rows is
    // ANA.
    QVERIFY(w.ExecuteSelect(QStringLiteral("  select nombre from clientes where ciudad = 'LIMA'"), QString()));
    QCOMPARE(w.QryData->RecordCount(), 2);
    QCOMPARE(w.QryData->Fields(0)->AsString(), QStringLiteral("ANA"));
    for (const char* refused : {"SELECT\r\nnombre FROM CLIENTES", "UPDATE CLIENTES SET NOMBRE = 'X'"}) {
        m_dialogs->answerButton(QMessageBox::Ok);
        QVERIFY(!w.ExecuteSelect(QString::fromLatin1(refused), QString()));
        QVERIFY(m_dialogs->lastRequest().text.startsWith(QStringLiteral("NO se ejecuta. No es un comando SELECT")));
    }
    m_dialogs->answerButton(QMessageBox::Ok);
    QVERIFY(!w.ExecuteSelect(QStringLiteral("SELECT * FROM CLIENTES; DELETE FROM CLIENTES"), QString()));
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QVERIFY(w.ExecuteSelect(QStringLiteral("SELECT * FROM CLIENTES"), QString()));
    QCOMPARE(w.QryData->RecordCount(), 4);
    QCOMPARE(count(QStringLiteral("WHERE NOMBRE = 'X'")), 0);

    // RunSql on the alias table: one close, then reopened with 2 rows after the LIMA rows are
    // deleted.
    TfrmMain main;
    QVERIFY(main.OpenTable(QStringLiteral("CLIENTES"), QStringLiteral("LITE")));
    QSignalSpy closes(main.TblTable, &TDataSet::beforeClose);
    main.RunSql(QStringLiteral("DELETE FROM CLIENTES WHERE CIUDAD = 'LIMA'"));
    QCOMPARE(closes.count(), 1);
    QVERIFY(main.TblTable->Active());
    QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("2 Registros"));
    QVERIFY(main.statusPanel(1)->text().startsWith(QStringLiteral("Last SQL time : ")));
    QCOMPARE(count(QString()), 2);
    // Clears the alias file again.
    Session().setAliasFile(QString());
}

void TestTableAdm::runSqlQueryShowsSqlView()
{
    TfrmMain main;
    QVERIFY(main.OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    QSignalSpy closes(main.TblTable, &TDataSet::beforeClose);
    // A SELECT leaves the main table open (no beforeClose) and shows its rows in the SQL view.
    main.RunSql(QStringLiteral("  select NOMBRE\r\nfrom CLIENTES\nwhere CIUDAD = 'LIMA'"));
    QCOMPARE(closes.count(), 0);
    TfrmSQLView* view = main.sqlView();
    QVERIFY(view && view->isVisible());
    // The view title is "Consulta SQL : " followed by the statement with each line break, "\r\n"
    // or "\n", turned into one space and the leading blanks kept.
    QCOMPARE(view->windowTitle(), QStringLiteral("Consulta SQL :   select NOMBRE from CLIENTES where CIUDAD = 'LIMA'"));
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->DBNavigator1->DataSource(), main.DSSQLResult);
    // The navigator works on main.DSSQLResult, so moving to the last record moves the grid to row
    // 1, the second of the 2 rows.
    view->DBNavigator1->BtnClick(TDBNavigator::nbLast);
    QCOMPARE(view->DBGrid1->currentIndex().row(), 1);
    // A second SELECT reuses the same view and refills it with 4 rows.
    main.RunSql(QStringLiteral("SELECT * FROM CLIENTES"));
    QCOMPARE(main.sqlView(), view);   // created once
    QCOMPARE(view->model()->rowCount(), 4);
}

void TestTableAdm::runSqlErrorStillReopensTable()
{
    TfrmMain main;
    QVERIFY(main.OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    m_dialogs->answerButton(QMessageBox::Ok);
    // A failing UPDATE still ends with a critical message, the table reopened with its 4 rows, the
    // time shown and the cursor restored.
    main.RunSql(QStringLiteral("UPDATE NOEXISTE SET A = 1"));
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QVERIFY(main.TblTable->Active());
    QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("4 Registros"));
    QVERIFY(main.statusPanel(1)->text().startsWith(QStringLiteral("Last SQL time : ")));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Three routes for the "Consulta SQL" dialog. A SELECT with the check box off opens a query
// window, the check box on opens the SQL view, and a non-SELECT runs at once.
void TestTableAdm::consultaSqlDialog_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("simpleView");
    QTest::addColumn<QString>("expect");   // "view", "window" or "executed"
    QTest::newRow("select in a query window") << "SELECT * FROM CLIENTES WHERE CIUDAD = 'LIMA'" << false << "window";
    QTest::newRow("simple data view") << "select * from CLIENTES" << true << "view";
    QTest::newRow("update runs directly") << "UPDATE CLIENTES SET NOMBRE = 'Z' WHERE CODIGO = 4" << false << "executed";
}

void TestTableAdm::consultaSqlDialog()
{
    QFETCH(QString, sql);
    QFETCH(bool, simpleView);
    QFETCH(QString, expect);
    TfrmMain main;
    QVERIFY(main.sbtnSQLQuery->isEnabled());
    // No table open: the proposed text names no table.
    onDialog([&](TdlgInputBox* dlg) {
        QCOMPARE(qobject_cast<QPlainTextEdit*>(dlg->control(0))->toPlainText(), QStringLiteral("SELECT * FROM "));
    });
    main.sbtnSQLQueryClick();
    QVERIFY(main.OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    onDialog([&](TdlgInputBox* dlg) {
        // With CLIENTES.DBF open, the proposed text names the file with its extension. Entry 1 is
        // the simple-view check box, filled with "1" or "0".
        QCOMPARE(qobject_cast<QPlainTextEdit*>(dlg->control(0))->toPlainText(), QStringLiteral("SELECT * FROM CLIENTES.DBF"));
        setEntry(dlg, 0, sql);
        setEntry(dlg, 1, simpleView ? QStringLiteral("1") : QStringLiteral("0"));
        accept(dlg);
    });
    main.sbtnSQLQueryClick();
    // SqlText keeps the statement exactly as typed, whichever route it took.
    QCOMPARE(main.SqlText, sql);
    if (expect == QLatin1String("window")) {
        QPointer<TfrmTableAdm> w = main.lastQueryWindow();
        QVERIFY(w && w->isVisible());
        // The window gets the title "Consulta SQL", the default flags 14, and the statement itself
        // as grid caption.
        QCOMPARE(w->windowTitle(), QStringLiteral("Consulta SQL"));
        QCOMPARE(w->QryData->RecordCount(), 2);
        QCOMPARE(w->GridCaption(), sql);
        QCOMPARE(w->Flags(), quint8(14));
        w->close();
        // Delivering the deferred delete shows that closing the window freed it, which empties the
        // QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());   // frees itself
    } else if (expect == QLatin1String("view")) {
        QVERIFY(!main.lastQueryWindow());
        QVERIFY(main.sqlView() && main.sqlView()->isVisible());
    } else {
        QVERIFY(!main.lastQueryWindow() && !main.sqlView());
        // The UPDATE changed DARIO (CODIGO 4) to 'Z', and the main table is active again
        // afterwards.
        QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM CLIENTES WHERE NOMBRE = 'Z'")), 1);
        QVERIFY(main.TblTable->Active());
    }
}

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each.
QTEST_MAIN(TestTableAdm)
#include "tst_table_adm.moc"
