// Typing into the cells of a data grid as a user does (F2, keys, Enter, moving to another
// row, the navigator's post and cancel buttons, Esc) on copies of the sample tables, with
// pinned es_ES and C locales, and reading the table file back with a fresh TTable: numbers,
// dates, texts in a multi-byte code page, logical values, memos, the new record of "+", and
// what a refused value leaves in the editor. Saves screenshots of the editors under es_ES.
#include "db/DataSetModel.h"
#include "ui/DateFieldEditor.h"
#include "ui/FieldEditorDelegate.h"
#include "ui/GridEditSession.h"
#include "ui/ScriptedDialogService.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TTable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace qb;

namespace {

const QString kSamples = QStringLiteral(QB_TEST_SOURCE_DIR "/../samples");

// A window with a navigator over a grid of one table, wired as the main window wires its own.
class GridWindow : public QWidget {
public:
    GridWindow(const QString& folder, const QString& tableName)
    {
        table.setDatabaseName(folder);
        table.setTableName(tableName);
        table.Open();
        source.setDataSet(&table);
        auto* layout = new QVBoxLayout(this);
        nav = new TDBNavigator(this);
        nav->setDataSource(&source);
        view = new QTableView(this);
        model = new DataSetModel(&source, view);
        view->setModel(model);
        session = new GridEditSession(view, model, &source);
        session->attachNavigator(nav);
        view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        layout->addWidget(nav);
        layout->addWidget(view);
        resize(900, 420);
    }
    ~GridWindow() override { delete view; }

    QWidget* edit(int row, int column)
    {
        const QModelIndex cell = model->index(row, column);
        view->setCurrentIndex(cell);
        view->scrollTo(cell);
        QTest::keyClick(view, Qt::Key_F2);
        return editor();
    }
    QWidget* editor() const
    {
        return session->delegate()->openEditor();
    }
    void moveTo(int row) { view->setCurrentIndex(model->index(row, view->currentIndex().column())); }

    TTable table;
    TDataSource source;
    TDBNavigator* nav = nullptr;
    QTableView* view = nullptr;
    DataSetModel* model = nullptr;
    GridEditSession* session = nullptr;
};

QWidget* keyTarget(QWidget* editor) { return editor->focusProxy() ? editor->focusProxy() : editor; }

// A refused value goes back into its editor through a queued call: let it run.
void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Types text key by key (QTest::keyClicks takes ASCII only).
void typeKeys(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
}

void pressEnter(QWidget* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

void replaceText(QWidget* editor, const QString& text)
{
    QWidget* target = keyTarget(editor);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    typeKeys(target, text);
}

QVariant storedValue(const QString& folder, const QString& tableName, int recNo, const QString& field)
{
    TTable t;
    t.setDatabaseName(folder);
    t.setTableName(tableName);
    t.Open();
    t.setRecNo(recNo);
    return t.FieldByName(field)->AsVariant();
}

qint64 storedCount(const QString& folder, const QString& tableName)
{
    TTable t;
    t.setDatabaseName(folder);
    t.setTableName(tableName);
    t.Open();
    return t.RecordCount();
}

// Answers like ScriptedDialogService, and takes the window's activation away while a message
// is up, as a real message box does (and without a window manager, nothing gives it back).
class ActivationTakingDialogs : public ScriptedDialogService {
public:
    QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        {
            QWidget box;
            box.show();
            box.activateWindow();
            (void)QTest::qWaitForWindowActive(&box);
        }
        QCoreApplication::processEvents();
        return ScriptedDialogService::messageBox(parent, icon, title, text, buttons, defaultButton);
    }
};

QLocale localeNamed(const QString& name) { return name == QLatin1String("C") ? QLocale::c() : QLocale(name); }

} // namespace

class TestGridEditing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedNumbers_data();
    void typedNumbers();
    void typedDates_data();
    void typedDates();
    void refusedTextStaysInTheEditorWithTheFocus();
    void textsCountBytesOfTheTablesCodePage_data();
    void textsCountBytesOfTheTablesCodePage();
    void charactersTheCodePageCannotStoreAreNamed_data();
    void charactersTheCodePageCannotStoreAreNamed();
    void logicalWordsInGridAndEditor();
    void memoEditorTakesSeveralLines();
    void gridShowsFourDigitYearsAndDeclaredDecimals();
    void editsStayInTheBufferUntilPostedOrCancelled();
    void typingOverACellEnablesPostAndCancel_data();
    void typingOverACellEnablesPostAndCancel();
    void newRecordShowsAsLastRowAndOnlyItTakesTheEdits();
    void editorScreenshots();

private:
    QString copySamples();
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
};

void TestGridEditing::init()
{
    QLocale::setDefault(QLocale::c());
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogService>();
}

void TestGridEditing::cleanup()
{
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    m_dir.reset();
    QLocale::setDefault(QLocale::c());
}

QString TestGridEditing::copySamples()
{
    for (const QString& name : QDir(kSamples).entryList(QDir::Files))
        QFile::copy(kSamples + QLatin1Char('/') + name, m_dir->path() + QLatin1Char('/') + name);
    return m_dir->path();
}

// SALDO is N(12,2), CODIGO N(6,0) in the dBASE sample. Either decimal mark is read when it is
// the only separator; what is not one plain number, or does not fit, is refused and the
// record stays as it was.
void TestGridEditing::typedNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");   // invalid: refused, the file keeps its value
    QTest::addColumn<QString>("message");   // part of the refusal's message

    const QVariant refused;
    QTest::newRow("es comma") << "es_ES" << "SALDO" << "1234,56" << QVariant(1234.56) << "";
    QTest::newRow("es point") << "es_ES" << "SALDO" << "1234.56" << QVariant(1234.56) << "";
    QTest::newRow("C comma") << "C" << "SALDO" << "1234,56" << QVariant(1234.56) << "";
    QTest::newRow("C point") << "C" << "SALDO" << "1234.56" << QVariant(1234.56) << "";
    QTest::newRow("negative half") << "es_ES" << "SALDO" << "-0,5" << QVariant(-0.5) << "";
    QTest::newRow("widest that fits") << "es_ES" << "SALDO" << "-99999999,99" << QVariant(-99999999.99) << "";
    QTest::newRow("grouping") << "es_ES" << "SALDO" << "1.234,56" << refused << "sin separador de miles";
    QTest::newRow("exponent") << "es_ES" << "SALDO" << "1e3" << refused << "no es un número válido para el campo SALDO";
    QTest::newRow("letters") << "C" << "SALDO" << "abc" << refused << "no es un número válido para el campo SALDO";
    QTest::newRow("too wide") << "es_ES" << "SALDO" << "123456789012" << refused << "tamaño 12 con 2 decimales";
    QTest::newRow("third decimal") << "es_ES" << "SALDO" << "1,234" << refused << "admite 2 decimales";
    QTest::newRow("integer with decimals") << "es_ES" << "CODIGO" << "12,5" << refused << "no admite decimales";
    QTest::newRow("integer too wide") << "C" << "CODIGO" << "1234567" << refused << "tamaño 6";
    QTest::newRow("integer") << "es_ES" << "CODIGO" << "4321" << QVariant(4321) << "";
}

void TestGridEditing::typedNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, message);
    QLocale::setDefault(localeNamed(locale));
    const QString folder = copySamples();
    const QVariant before = storedValue(folder, "CLIENTES.DBF", 2, field);
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        const int column = g.table.FieldByName(field)->Index();
        QWidget* editor = g.edit(1, column);
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), QStringLiteral("numberEditor"));
        replaceText(editor, typed);
        if (!stored.isValid()) m_dialogs->answerButton(QMessageBox::Ok);
        pressEnter(keyTarget(editor));
        if (!stored.isValid()) {
            QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
            QVERIFY2(m_dialogs->lastRequest().text.contains(message), qPrintable(m_dialogs->lastRequest().text));
            QVERIFY(g.editor());                                      // open again, with the text
            QCOMPARE(FieldEditorDelegate::editorText(g.editor()), typed);
            QCOMPARE(g.view->currentIndex(), g.model->index(1, column));
            QTest::keyClick(keyTarget(g.editor()), Qt::Key_Escape);
        }
        g.moveTo(5);                                                  // leaving the row posts it
        QCOMPARE(g.table.State(), dsBrowse);
    }
    const QVariant after = storedValue(folder, "CLIENTES.DBF", 2, field);
    if (stored.isValid())
        QCOMPARE(after.toDouble(), stored.toDouble());
    else
        QCOMPARE(after, before);
}

void TestGridEditing::typedDates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<bool>("refused");

    QTest::newRow("es full") << "es_ES" << "15/03/2024" << QDate(2024, 3, 15) << false;
    QTest::newRow("es short year") << "es_ES" << "15/3/24" << QDate(2024, 3, 15) << false;
    QTest::newRow("es last century") << "es_ES" << "1/12/87" << QDate(1987, 12, 1) << false;
    QTest::newRow("C full") << "C" << "15/03/2024" << QDate(2024, 3, 15) << false;
    QTest::newRow("ISO") << "es_ES" << "2024-03-15" << QDate(2024, 3, 15) << false;
    QTest::newRow("empty is null") << "es_ES" << "" << QDate() << false;
    QTest::newRow("31 February") << "es_ES" << "31/02/2024" << QDate() << true;
    QTest::newRow("three-digit year") << "es_ES" << "15/03/202" << QDate() << true;
    QTest::newRow("words") << "C" << "mayo" << QDate() << true;
}

void TestGridEditing::typedDates()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QFETCH(bool, refused);
    QLocale::setDefault(localeNamed(locale));
    const QString folder = copySamples();
    const QVariant before = storedValue(folder, "CLIENTES.DBF", 3, "ALTA");
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        const int column = g.table.FieldByName("ALTA")->Index();
        QWidget* editor = g.edit(2, column);
        QVERIFY(qobject_cast<DateFieldEditor*>(editor));
        // The editor starts from the stored date with its four-digit year.
        QCOMPARE(FieldEditorDelegate::editorText(editor),
                 QLocale().toString(before.toDate(), locale == "C" ? "dd/MM/yyyy" : "dd/MM/yyyy"));
        replaceText(editor, typed);
        if (refused) m_dialogs->answerButton(QMessageBox::Ok);
        pressEnter(editor);
        if (refused) {
            QVERIFY(m_dialogs->lastRequest().text.contains("no es una fecha válida para el campo ALTA (escriba dd/mm/aaaa)"));
            QCOMPARE(FieldEditorDelegate::editorText(g.editor()), typed);
            QTest::keyClick(g.editor(), Qt::Key_Escape);
        }
        g.moveTo(6);
    }
    const QVariant after = storedValue(folder, "CLIENTES.DBF", 3, "ALTA");
    if (refused)
        QCOMPARE(after, before);
    else if (stored.isValid())
        QCOMPARE(after.toDate(), stored);
    else
        QVERIFY(after.isNull() || !after.isValid());
}

// After a refused value (its message box took the window's activation) the text is in the
// editor of the same cell and the keyboard focus is in the grid, also when the user had
// clicked another row; nothing was written.
void TestGridEditing::refusedTextStaysInTheEditorWithTheFocus()
{
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    m_dialogs.reset();
    m_dialogs = std::make_unique<ActivationTakingDialogs>();
    const QString folder = copySamples();
    GridWindow g(folder, "CLIENTES.DBF");
    g.show();
    g.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    const int saldo = g.table.FieldByName("SALDO")->Index();
    QWidget* editor = g.edit(0, saldo);
    replaceText(editor, QStringLiteral("12 euros"));
    m_dialogs->answerButton(QMessageBox::Ok);
    g.moveTo(4);                                   // a click on another row ends the edit
    settle();
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
    QCOMPARE(g.view->currentIndex(), g.model->index(0, saldo));
    QVERIFY(g.editor());
    QCOMPARE(FieldEditorDelegate::editorText(g.editor()), QStringLiteral("12 euros"));
    QVERIFY(QApplication::focusWidget());
    QVERIFY(g.view->isAncestorOf(QApplication::focusWidget()));
    // Refused again with Enter, then corrected in place: it is taken, and the keyboard goes
    // on in the grid (Down moves to the next row, which writes the record).
    typeKeys(keyTarget(g.editor()), QStringLiteral("!"));
    m_dialogs->answerButton(QMessageBox::Ok);
    pressEnter(keyTarget(g.editor()));
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 2);
    QVERIFY(g.editor());
    QCOMPARE(QApplication::focusWidget(), keyTarget(g.editor()));
    replaceText(g.editor(), QStringLiteral("12"));
    pressEnter(keyTarget(g.editor()));
    QVERIFY(!g.editor());
    QCOMPARE(QApplication::focusWidget(), g.view);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(g.view->currentIndex().row(), 1);
    QCOMPARE(storedValue(folder, "CLIENTES.DBF", 1, "SALDO").toDouble(), 12.0);
}

// NOMBRE holds 10 bytes: "Muñoz Peña" is 10 characters, 10 bytes in Windows-1252 and 12
// in UTF-8. A text too long stays in the editor to be shortened.
void TestGridEditing::textsCountBytesOfTheTablesCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("fits");
    QTest::newRow("Windows-1252") << 1252 << true;
    QTest::newRow("UTF-8") << 65001 << false;
}

void TestGridEditing::textsCountBytesOfTheTablesCodePage()
{
    QFETCH(int, codePage);
    QFETCH(bool, fits);
    const QString folder = m_dir->path();
    {
        TTable t;
        t.setDatabaseName(folder);
        t.setTableName("NOMBRES.DBF");
        t.setCodePage(codePage);
        t.CreateTable({{QStringLiteral("NOMBRE"), ftString, 10, 0, false, {}}});
        t.Open();
        for (const char* name : {"Ana", "Luis"}) {
            t.Append();
            t.Fields(0)->setAsString(QString::fromLatin1(name));
            t.Post();
        }
    }
    const QString typed = QStringLiteral("Muñoz Peña");
    {
        GridWindow g(folder, "NOMBRES.DBF");
        g.show();
        QWidget* editor = g.edit(0, 0);
        QCOMPARE(editor->objectName(), QStringLiteral("textEditor"));
        replaceText(editor, typed);
        if (!fits) m_dialogs->answerButton(QMessageBox::Ok);
        pressEnter(editor);
        if (!fits) {
            QCOMPARE(m_dialogs->lastRequest().text,
                     QStringLiteral("El texto ocupa 12 bytes y el campo NOMBRE admite 10: acórtelo"));
            QCOMPARE(FieldEditorDelegate::editorText(g.editor()), typed);
            QTest::keyClick(g.editor(), Qt::Key_Backspace);    // "Muñoz Peñ": 11 bytes, still refused
            QTest::keyClick(g.editor(), Qt::Key_Backspace);    // "Muñoz Pe": 9 bytes
            pressEnter(g.editor());
        }
        g.moveTo(1);
    }
    QCOMPARE(storedValue(folder, "NOMBRES.DBF", 1, "NOMBRE").toString().trimmed(),
             fits ? typed : QStringLiteral("Muñoz Pe"));
}

// The dBASE sample is in Windows-1252: a text or memo with letters it has no byte for is
// refused with a message naming them, and stays in the editor.
void TestGridEditing::charactersTheCodePageCannotStoreAreNamed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named");
    QTest::newRow("text") << "CIUDAD" << QStringLiteral("Łódź") << QStringLiteral("Ł ź");
    QTest::newRow("memo, repeated letter") << "NOTAS" << QStringLiteral("Kraków, Łódź y Łowicz")
                                           << QStringLiteral("Ł ź");
}

void TestGridEditing::charactersTheCodePageCannotStoreAreNamed()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, named);
    const QString folder = copySamples();
    const QVariant before = storedValue(folder, "CLIENTES.DBF", 1, field);
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        QWidget* editor = g.edit(0, g.table.FieldByName(field)->Index());
        replaceText(editor, typed);
        m_dialogs->answerButton(QMessageBox::Ok);
        QTest::keyClick(keyTarget(editor), Qt::Key_Return, Qt::ControlModifier);
        settle();
        QCOMPARE(m_dialogs->lastRequest().text,
                 QStringLiteral("El texto del campo %1 tiene caracteres que la página de códigos de la tabla "
                                "(cp1252) no puede guardar: %2").arg(field, named));
        QVERIFY(g.editor());
        QCOMPARE(FieldEditorDelegate::editorText(g.editor()), typed);
        QTest::keyClick(keyTarget(g.editor()), Qt::Key_Escape);
    }
    QCOMPARE(storedValue(folder, "CLIENTES.DBF", 1, field), before);
}

void TestGridEditing::logicalWordsInGridAndEditor()
{
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    const QString folder = copySamples();
    const bool before = storedValue(folder, "CLIENTES.DBF", 1, "ACTIVO").toBool();
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        const int activo = g.table.FieldByName("ACTIVO")->Index();
        QCOMPARE(g.model->index(0, activo).data().toString(), before ? "Verdadero" : "Falso");
        QWidget* editor = g.edit(0, activo);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), before ? "Verdadero" : "Falso");
        QVERIFY(combo->findText("Verdadero") >= 0 && combo->findText("Falso") >= 0);
        // Typed words of either language are taken; others are refused.
        replaceText(editor, before ? "False" : "True");
        pressEnter(keyTarget(editor));
        QCOMPARE(g.model->index(0, activo).data().toString(), before ? "Falso" : "Verdadero");
        editor = g.edit(1, activo);
        replaceText(editor, "quizá");
        m_dialogs->answerButton(QMessageBox::Ok);
        pressEnter(keyTarget(editor));
        QVERIFY(m_dialogs->lastRequest().text.contains("Verdadero o Falso"));
        settle();
        QTest::keyClick(keyTarget(g.editor()), Qt::Key_Escape);
    }
    QCOMPARE(storedValue(folder, "CLIENTES.DBF", 1, "ACTIVO").toBool(), !before);
}

void TestGridEditing::memoEditorTakesSeveralLines()
{
    const QString folder = copySamples();
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        const int notas = g.table.FieldByName("NOTAS")->Index();
        auto* memo = qobject_cast<QPlainTextEdit*>(g.edit(0, notas));
        QVERIFY(memo);
        QVERIFY(memo->height() > g.view->rowHeight(0) * 3);
        QTest::keyClicks(memo, "Primera");
        QTest::keyClick(memo, Qt::Key_Enter);                // a new line, the editor stays
        QVERIFY(g.editor());
        QTest::keyClicks(memo, "Segunda");
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!g.editor());
        QCOMPARE(g.table.State(), dsEdit);
        g.nav->BtnClick(TDBNavigator::nbPost);
    }
    QCOMPARE(storedValue(folder, "CLIENTES.DBF", 1, "NOTAS").toString(), QStringLiteral("Primera\r\nSegunda"));
}

// Dates show a four-digit year whatever the locale's short format; numbers the field's
// declared decimals.
void TestGridEditing::gridShowsFourDigitYearsAndDeclaredDecimals()
{
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    const QString folder = copySamples();
    GridWindow g(folder, "CLIENTES.DBF");
    const int alta = g.table.FieldByName("ALTA")->Index();
    const int saldo = g.table.FieldByName("SALDO")->Index();
    g.table.First();
    const QDate date = g.table.Fields(alta)->AsDate();
    QCOMPARE(g.model->index(0, alta).data().toString(), date.toString("dd/MM/yyyy"));
    const QString shown = g.model->index(0, saldo).data().toString();
    QVERIFY2(QRegularExpression("^-?\\d+,\\d\\d$").match(shown).hasMatch(), qPrintable(shown));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    g.model->reload();
    QCOMPARE(g.model->index(0, alta).data().toString(), date.toString("MM/dd/yyyy"));
}

// Cell edits stay in the record's edit buffer: ✗ and Esc revert the whole record, moving to
// another record or ✓ writes it.
void TestGridEditing::editsStayInTheBufferUntilPostedOrCancelled()
{
    const QString folder = copySamples();
    const QString name2 = storedValue(folder, "CLIENTES.DBF", 2, "NOMBRE").toString();
    const QString city2 = storedValue(folder, "CLIENTES.DBF", 2, "CIUDAD").toString();
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        auto typeCell = [&](int row, int column, const QString& text) {
            QWidget* editor = g.edit(row, column);
            replaceText(editor, text);
            pressEnter(editor);
        };
        // Two cells, then ✗: both come back, nothing is written.
        typeCell(1, 1, "Nombre cambiado");
        typeCell(1, 2, "Soria");
        QCOMPARE(g.table.State(), dsEdit);
        QVERIFY(g.nav->button(TDBNavigator::nbPost)->isEnabled());
        QVERIFY(g.nav->button(TDBNavigator::nbCancel)->isEnabled());
        QCOMPARE(storedValue(folder, "CLIENTES.DBF", 2, "NOMBRE").toString(), name2);
        g.nav->BtnClick(TDBNavigator::nbCancel);
        QCOMPARE(g.model->index(1, 1).data().toString(), name2);
        QCOMPARE(g.model->index(1, 2).data().toString(), city2);
        g.moveTo(3);
        QCOMPARE(storedValue(folder, "CLIENTES.DBF", 2, "NOMBRE").toString(), name2);

        // Esc in the grid, and Esc in an editor, revert the record as well.
        typeCell(1, 1, "Otro nombre");
        QTest::keyClick(g.view, Qt::Key_Escape);
        QCOMPARE(g.table.State(), dsBrowse);
        QCOMPARE(g.model->index(1, 1).data().toString(), name2);
        typeCell(1, 1, "Otro más");
        QWidget* editor = g.edit(1, 2);
        replaceText(editor, "Teruel");
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(g.table.State(), dsBrowse);
        QCOMPARE(g.model->index(1, 1).data().toString(), name2);

        // Moving to another row writes the record; ✓ with an editor open writes its text too.
        typeCell(1, 1, "Nombre final");
        g.moveTo(0);
        QCOMPARE(g.table.State(), dsBrowse);
        QCOMPARE(storedValue(folder, "CLIENTES.DBF", 2, "NOMBRE").toString().trimmed(), QStringLiteral("Nombre final"));
        editor = g.edit(2, 2);
        replaceText(editor, "Huesca");
        g.nav->BtnClick(TDBNavigator::nbPost);
        QVERIFY(!g.editor());
    }
    QCOMPARE(storedValue(folder, "CLIENTES.DBF", 3, "CIUDAD").toString().trimmed(), QStringLiteral("Huesca"));
    QCOMPARE(storedCount(folder, "CLIENTES.DBF"), 300);
}

// A key typed over a cell starts a new text in its editor (the cell's word is replaced, the
// logical one included) and puts the record in edit at once: ✓ and ✗, clicked while the text
// is still in the editor, write it or drop it.
void TestGridEditing::typingOverACellEnablesPostAndCancel_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text") << "NOMBRE" << "Nuevo nombre" << QVariant(QStringLiteral("Nuevo nombre"));
    QTest::newRow("number") << "SALDO" << "1234.5" << QVariant(1234.5);
    QTest::newRow("date") << "ALTA" << "15/3/24" << QVariant(QDate(2024, 3, 15));
    QTest::newRow("logical") << "ACTIVO" << "no" << QVariant(false);  // record 1 is true
    QTest::newRow("memo") << "NOTAS" << "Nota" << QVariant(QStringLiteral("Nota"));
}

void TestGridEditing::typingOverACellEnablesPostAndCancel()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    const QString folder = copySamples();
    const QVariant before = storedValue(folder, "CLIENTES.DBF", 1, field);
    QVERIFY(before != stored);
    {
        GridWindow g(folder, "CLIENTES.DBF");
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const int column = g.table.FieldByName(field)->Index();
        QToolButton* post = g.nav->button(TDBNavigator::nbPost);
        QToolButton* cancel = g.nav->button(TDBNavigator::nbCancel);
        auto typeOver = [&] {
            g.view->setCurrentIndex(g.model->index(0, column));
            g.view->setFocus();
            QTest::keyClick(g.view, typed.at(0).toLatin1());
            QWidget* editor = g.editor();
            QVERIFY(editor);
            typeKeys(keyTarget(editor), typed.mid(1));
            QCOMPARE(FieldEditorDelegate::editorText(editor), typed);
            QCOMPARE(g.table.State(), dsEdit);
            QVERIFY(post->isEnabled());
            QVERIFY(cancel->isEnabled());
        };
        typeOver();
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!g.editor());
        QCOMPARE(g.table.State(), dsBrowse);
        QCOMPARE(storedValue(folder, "CLIENTES.DBF", 1, field), before);
        typeOver();
        QTest::mouseClick(post, Qt::LeftButton);
        QVERIFY(!g.editor());
        QCOMPARE(g.table.State(), dsBrowse);
    }
    QVariant now = storedValue(folder, "CLIENTES.DBF", 1, field);
    if (stored.typeId() == QMetaType::QString) now = now.toString().trimmed();
    QCOMPARE(now, stored);
}

// "+" on the Paradox sample: the new row appears last, in view, with CODIGO in edit; what is
// typed goes to it alone; ✗ removes it, leaving the row elsewhere writes it.
void TestGridEditing::newRecordShowsAsLastRowAndOnlyItTakesTheEdits()
{
    const QString folder = copySamples();
    {
        GridWindow g(folder, "CLIENTES.DB");
        g.show();
        QCOMPARE(g.model->rowCount(), 300);
        g.nav->BtnClick(TDBNavigator::nbInsert);
        QCOMPARE(g.model->rowCount(), 301);
        QCOMPARE(g.view->currentIndex(), g.model->index(300, 0));
        QVERIFY(g.editor());
        QVERIFY(g.view->visualRect(g.model->index(300, 0)).intersects(g.view->viewport()->rect()));
        g.nav->BtnClick(TDBNavigator::nbCancel);
        QCOMPARE(g.model->rowCount(), 300);
        QCOMPARE(g.table.State(), dsBrowse);

        g.nav->BtnClick(TDBNavigator::nbInsert);
        QWidget* editor = g.editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, "301");
        pressEnter(editor);
        QCOMPARE(g.model->index(300, 0).data().toString(), QStringLiteral("301"));
        QCOMPARE(g.model->index(299, 0).data().toString(), QStringLiteral("300"));
        QCOMPARE(storedCount(folder, "CLIENTES.DB"), 300);
        g.moveTo(299);                                 // the user leaves the new row
        QCOMPARE(g.table.State(), dsBrowse);
        QCOMPARE(g.model->rowCount(), 301);

        // A new row left without any change is dropped, not written empty.
        g.nav->BtnClick(TDBNavigator::nbInsert);
        g.moveTo(10);
        QCOMPARE(g.model->rowCount(), 301);
    }
    QCOMPARE(storedCount(folder, "CLIENTES.DB"), 301);
    QCOMPARE(storedValue(folder, "CLIENTES.DB", 300, "CODIGO").toInt(), 300);
    QCOMPARE(storedValue(folder, "CLIENTES.DB", 301, "CODIGO").toInt(), 301);
}

void TestGridEditing::editorScreenshots()
{
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    const QString folder = copySamples();
    GridWindow g(folder, "CLIENTES.DBF");
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const QString out = QDir::tempPath() + QStringLiteral("/quillbrook-grid-");
    struct Shot { const char* field; const char* file; };
    for (const Shot& s : {Shot{"SALDO", "number"}, Shot{"ALTA", "date"}, Shot{"ACTIVO", "logical"},
                          Shot{"NOMBRE", "text"}, Shot{"NOTAS", "memo"}}) {
        QWidget* editor = g.edit(2, g.table.FieldByName(s.field)->Index());
        QVERIFY(editor);
        if (auto* date = qobject_cast<DateFieldEditor*>(editor)) {
            date->showCalendar();
            QVERIFY(date->calendar()->isVisible());
            QVERIFY(date->calendar()->grab().save(out + "calendar.png"));
            date->calendar()->hide();
        }
        QVERIFY(g.grab().save(out + QLatin1String(s.file) + ".png"));
        QTest::keyClick(keyTarget(editor), Qt::Key_Escape);
    }
}

QTEST_MAIN(TestGridEditing)
#include "tst_grid_editing.moc"
