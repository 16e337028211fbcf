// The catalogue reports through the scripted seam: an empty catalogue, a new report made
// from the blank template (replacing a file only when the user says so, refused names), the
// designer called on it, a report chosen and printed to PDF with its counter, and the
// per-record loop with ReportNo stopped between records.
#include "InputDialogScript.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "reports/ReportFile.h"
#include "reportui/TfrmFReports.h"
#include "ui/ScriptedDialogService.h"
#include "util/TScripFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qb;

namespace {

// Queues an answer for the next input dialog: the description goes in control 2 and the file name
// in control 3, then OK is pressed, so the new-report dialog must keep those two edits at those
// positions.
void answerNew(const QString& description, const QString& name)
{
    onDialog([=](TdlgInputBox* dlg) {
        qobject_cast<QLineEdit*>(dlg->control(2))->setText(description);
        qobject_cast<QLineEdit*>(dlg->control(3))->setText(name);
        dlg->okButton()->click();
    });
}

// Control 0 is handled as either a combo box or a list, so the selection works whichever widget
// the dialog builds; control 1 is the preview box, and chooseAndPrint leaves it unticked so the
// report goes to the PDF printer.
void answerSelect(const QString& description, bool preview)
{
    onDialog([=](TdlgInputBox* dlg) {
        if (auto* combo = qobject_cast<QComboBox*>(dlg->control(0))) combo->setCurrentText(description);
        if (auto* list = qobject_cast<QListWidget*>(dlg->control(0)))
            for (QListWidgetItem* item : list->findItems(description, Qt::MatchExactly)) list->setCurrentItem(item);
        qobject_cast<QCheckBox*>(dlg->control(1))->setChecked(preview);
        dlg->okButton()->click();
    });
}

// Extracts the PDF's text with the external pdftotext tool writing to standard output; if the tool
// is absent or exceeds 30 seconds, the text comes back empty and the callers' checks fail,
// printing that empty text.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The slots share this state and run in declaration order, so later tests see what earlier ones
// left: m_designed and the catalogue grow across tests, and the counter table moves from 41 to 43
// in chooseAndPrint before perRecordLoop uses 44 and 45.
class TstReportCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder holding the dBASE tables, a subfolder of the temporary directory that every query
    // in this test points at.
    QString m_data;
    // Holds the queued answers (answerButton, onDialog) and records each request, which the tests
    // read back through lastRequest and problems.
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    // The catalogue file, with one section per report group whose entries read description=file,
    // for example Facturas=NUEVO_01.frf.
    std::unique_ptr<TScripFile> m_script;
    std::unique_ptr<TfrmFReports> m_service;
    // Paths the designer hook received, recorded only when the function list offered to the
    // designer includes GETCOUNTER, which also checks that the user functions are passed on.
    QStringList m_designed;
    // Every print overwrites salida.pdf, which is why each test reads or removes the file right
    // after printing.
    QPrinter m_printer{QPrinter::HighResolution};

    // Runs one statement on a fresh query against m_data; it is used only to build the tables
    // during setup.
    void exec(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(m_data);
        q.SQL() = {sql};
        q.ExecSQL();
    }
    QString pdf() const { return m_dir.filePath(QStringLiteral("salida.pdf")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("datos"));
        QVERIFY(QDir().mkpath(m_data));
        exec(QStringLiteral("CREATE TABLE \"CLIENTES.DBF\" (NOMBRE VARCHAR(20))"));
        for (const char* n : {"Alba", "Bruno", "Carmen"})
            exec(QStringLiteral("INSERT INTO \"CLIENTES.DBF\" (NOMBRE) VALUES ('%1')").arg(QLatin1String(n)));
        // The counter table: FACTURA starts at 41, so the first run that calls
        // GETCOUNTER('factura') prints 42.
        exec(QStringLiteral("CREATE TABLE \"Consecutivos.DBF\" (Nombre VARCHAR(20), Valor INTEGER)"));
        exec(QStringLiteral("INSERT INTO \"Consecutivos.DBF\" (Nombre, Valor) VALUES ('FACTURA', 41)"));

        m_dialogs = std::make_unique<ScriptedDialogService>();
        m_script = std::make_unique<TScripFile>(m_dir.filePath(QStringLiteral("quillbrook.rpt")));
        m_service = std::make_unique<TfrmFReports>();
        // Replaces the interactive designer with a hook that never blocks and always reports
        // success.
        m_service->setDesigner([this](const QString& file, const QStringList& functions, TDataSet*, QWidget*) -> bool {
            if (functions.contains(QStringLiteral("GETCOUNTER"))) m_designed << file;
            return true;
        });
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(pdf());
        m_service->setPrinter(&m_printer);

        // The listing the runs use: each record's name, the run's invoice number and ReportNo.
        reports::ReportDesign design = reports::ReportFile::blank();
        // The memo is added only to master-data bands, so it prints once per record with the name,
        // the run's counter and ReportNo.
        reports::ReportObject memo;
        memo.name = QStringLiteral("memLinea");
        memo.rect = QRectF(0, 0, 190, 6);
        memo.text = QStringLiteral("[NOMBRE] factura [GETCOUNTER('factura')] numero [ReportNo]");
        for (reports::ReportBand& band : design.bands)
            if (band.kind == reports::BandKind::MasterData) band.objects.push_back(memo);
        QString error;
        QVERIFY2(reports::ReportFile::write(m_dir.filePath(QStringLiteral("lista.frf")), design, error), qPrintable(error));
        // The letter of the per-record loop: the current record only.
        for (reports::ReportBand& band : design.bands)
            if (band.kind == reports::BandKind::MasterData) band.range = reports::DataRange::Current;
        // carta.frf is the same listing with its master-data range set to the current record, so
        // each run of the per-record loop prints a single line.
        QVERIFY2(reports::ReportFile::write(m_dir.filePath(QStringLiteral("carta.frf")), design, error), qPrintable(error));
    }

    void emptyCatalogue()
    {
        QString file;
        m_dialogs->answerButton(QMessageBox::Ok);
        // The VACIO section does not exist, so SelectReport shows the info message (answered Ok),
        // returns false and leaves file empty.
        QVERIFY(!m_service->SelectReport(nullptr, *m_script, QStringLiteral("VACIO"), QString(), true, false, file));
        QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No existen reportes predefinidos"));
        QVERIFY(file.isEmpty());
    }

    void newReport()
    {
        const QString blank = m_dir.filePath(QStringLiteral("blank.frf"));
        const QString made = m_dir.filePath(QStringLiteral("NUEVO_01.frf"));
        // blank.frf is absent at first; NewReport must make it from the blank template, as the
        // check after the call shows.
        QVERIFY(!QFileInfo::exists(blank));
        answerNew(QStringLiteral("Facturas"), QStringLiteral("NUEVO_01"));
        m_service->NewReport(nullptr, *m_script, QStringLiteral("NUEVO"), QStringLiteral("Título"));
        QVERIFY(QFileInfo::exists(blank));
        QVERIFY(QFileInfo::exists(made));
        QCOMPARE(m_designed, QStringList{made});
        QStringList lines;
        m_script->ReadSectionLines(QStringLiteral("NUEVO"), lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Facturas=NUEVO_01.frf")});

        // The same name again: the designed file is kept unless the user says Sí.
        QFile designed(made);
        // Appending one byte makes the designed file's size differ from blank.frf, so a later size
        // comparison shows whether it was replaced.
        QVERIFY(designed.open(QIODevice::Append));
        designed.write("\n");
        designed.close();
        const qint64 size = QFileInfo(made).size();
        // Answering No to the overwrite question keeps the file's size and skips the designer; the
        // Yes case that follows recopies the blank (equal sizes) and calls the designer a second
        // time.
        m_dialogs->answerButton(QMessageBox::No);
        answerNew(QStringLiteral("Otra"), QStringLiteral("NUEVO_01"));
        m_service->NewReport(nullptr, *m_script, QStringLiteral("NUEVO"), QString());
        QVERIFY(m_dialogs->lastRequest().text.startsWith(QStringLiteral("El archivo [%1] ya existe.").arg(made)));
        QCOMPARE(QFileInfo(made).size(), size);
        QCOMPARE(m_designed.size(), 1);
        m_dialogs->answerButton(QMessageBox::Yes);
        answerNew(QStringLiteral("Otra"), QStringLiteral("NUEVO_01"));
        m_service->NewReport(nullptr, *m_script, QStringLiteral("NUEVO"), QString());
        QCOMPARE(QFileInfo(made).size(), QFileInfo(blank).size());
        QCOMPARE(m_designed.size(), 2);
    }

    // Each row must be refused: an empty name, names containing a forward slash or a backslash,
    // and a description containing '=', the character that separates description from file in
    // catalogue entries.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << "Lista" << "";
        QTest::newRow("slash") << "Lista" << "../fuera";
        QTest::newRow("backslash") << "Lista" << "a\\b";
        QTest::newRow("equals in description") << "a=b" << "BIEN";
    }
    void refusedNames()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        // The count is taken first because m_designed still holds the calls made in newReport.
        const int designed = m_designed.size();
        m_dialogs->answerButton(QMessageBox::Ok);
        answerNew(description, name);
        m_service->NewReport(nullptr, *m_script, QStringLiteral("REFUSED"), QString());
        QCOMPARE(m_dialogs->lastRequest().title, QStringLiteral("Error"));
        QCOMPARE(m_designed.size(), designed);
        QVERIFY(!m_script->SectionExists(QStringLiteral("REFUSED")));
        // BIEN.frf is checked because the '=' row pairs a valid name with the bad description, so
        // nothing may be written for it either.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("BIEN.frf"))));
    }

    void chooseAndPrint()
    {
        m_script->WriteValue(QStringLiteral("LISTAS"), QStringLiteral("Lista de clientes"), QStringLiteral("lista.frf"));
        TTable table;
        table.setDatabaseName(m_data);
        table.setTableName(QStringLiteral("CLIENTES.DBF"));
        table.Open();
        for (const QString& number : {QStringLiteral("42"), QStringLiteral("43")}) {
            // Removing the old PDF means an earlier printout cannot satisfy the checks.
            QFile::remove(pdf());
            answerSelect(QStringLiteral("Lista de clientes"), false);
            QString file;
            QVERIFY2(m_service->SelectReport(&table, *m_script, QStringLiteral("LISTAS"), QStringLiteral("Clientes"), true, false, file),
                     qPrintable(m_dialogs->lastRequest().text + m_dialogs->problems().join(QLatin1Char('\n'))));
            // The chosen file comes back as a full path inside the catalogue's folder, not as the
            // bare name stored in the entry.
            QCOMPARE(file, m_dir.filePath(QStringLiteral("lista.frf")));
            const QString text = pdfText(pdf());
            // One number for the whole run, the next one for the next run.
            for (const char* name : {"Alba", "Bruno", "Carmen"})
                QVERIFY2(text.contains(QStringLiteral("%1 factura %2").arg(QLatin1String(name), number)), qPrintable(text));
        }
    }

    void perRecordLoop()
    {
        TQuery data;
        data.setDatabaseName(m_data);
        // Sorting by NOMBRE fixes the order Alba, Bruno, Carmen.
        data.SQL() = {QStringLiteral("SELECT NOMBRE FROM \"CLIENTES.DBF\" ORDER BY NOMBRE")};
        data.Open();
        int runs = 0;
        // The callback is asked after each record; returning true on its second call stops the
        // loop after Bruno's run, and RunForEachRecord then returns false.
        QVERIFY(!m_service->RunForEachRecord(m_dir.filePath(QStringLiteral("carta.frf")), QStringLiteral("x"), false, data, 5,
                                             [&runs] { return ++runs == 2; }));
        QCOMPARE(runs, 2);
        // The last printout is the second record's run: its own ReportNo and a new number.
        const QString text = pdfText(pdf());
        // Exactly one invoice line shows the letter printed only the current record; ReportNo
        // counts from 5, so Bruno's second run gets 6, and the counter gives 45 because
        // chooseAndPrint already used 42 and 43.
        QCOMPARE(text.trimmed().split(QLatin1Char('\n')).filter(QStringLiteral("factura")),
                 QStringList{QStringLiteral("Bruno factura 45 numero 6")});
    }
};

// QTEST_MAIN creates a full application object, which the dialogs and the printer need.
QTEST_MAIN(TstReportCatalogue)
#include "tst_report_catalogue.moc"
