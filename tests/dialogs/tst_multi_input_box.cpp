// The multi-field input dialog driven through its controls (offscreen): the splitting rule,
// each type's default and answer, typing, Enter and Esc, range validation messages through
// the scripted seam, previous values and ValueLines, list boxes and value columns, lists
// that depend on earlier answers over the sample CLIENTES table, the extended editor, the
// browse button, layout rules, and AskParameters (dates in the SQL date format in force).
#include "util/ApplicationClock.h"
#include "dialogs/MultiInputBox.h"
#include "dataops/SqlDialect.h"
#include "ui/ScriptedDialogService.h"
#include "db/TQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <optional>

using namespace qb;

namespace {

// Pins Today() so that date entries are deterministic: an empty or unparsable date default answers
// "16/12/26" once initTestCase has set the Ecuador Spanish locale (entries 10 and 13 of
// defaultsAndAnswers).
class FixedClock : public TAppClock {
public:
    QDate Today() const override { return QDate(2026, 12, 16); }
};

// Reads the application-wide focus widget so QTRY_COMPARE can poll until the dialog has handed the
// focus back after a refused value.
QWidget* focused() { return QApplication::focusWidget(); }

// Replaces the whole content of an entry. Ctrl+A selects any default first, so typed text never
// mixes with it. For empty text, Delete clears the selection instead of typing nothing.
void typeInto(QWidget* w, const QString& text)
{
    // The focus is set first so that focus-driven behaviour of the dialog also happens here, as
    // for a user: lists that fill when entered, and checks when an entry is left.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(w, Qt::Key_Delete);
    else
        QTest::keyClicks(w, text);
}

// Runs `script` once the (innermost) modal dialog is up; closes it if the script did not.
bool runDialog(const std::function<bool()>& execute, const std::function<void(TdlgInputBox*)>& script)
{
    // Queued before execute() enters the modal loop, so the lambda runs inside that loop once the
    // dialog is the active modal widget. With nested dialogs, that is the innermost one.
    QTimer::singleShot(0, [script] {
        auto* dlg = qobject_cast<TdlgInputBox*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        // Waits for activation, so key clicks and focus changes made by the script reach a window
        // that can take them.
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        script(dlg);
        // A script that neither accepted nor rejected gets a queued reject, so Execute returns
        // false instead of hanging. The second visibility check covers a close that was already
        // pending.
        if (dlg->isVisible())
            QTimer::singleShot(0, dlg, [dlg] { if (dlg->isVisible()) dlg->reject(); });
    });
    // Blocks in the dialog's modal loop. The result is what Execute returns: true on accept, false
    // on cancel or reject.
    return execute();
}

// Defaults to no previous values, no dataset and no option bits.
bool runBox(TdlgInputBox& box, const QStringList& lines, const std::function<void(TdlgInputBox*)>& script,
            const QStringList& previous = {}, TQuery* dataset = nullptr, quint8 options = 0)
{
    // Capturing by reference is sound because runDialog calls execute synchronously, while box,
    // lines and previous are still alive.
    return runDialog([&] { return box.Execute("Prueba", lines, previous, dataset, options); }, script);
}

// The key goes to the focused control, as a user's Enter would, so per-control handling is
// exercised. The memo takes Enter as a new line, and ranged edits validate. It falls back to the
// dialog itself when nothing has focus.
void pressEnter(TdlgInputBox* dlg) { QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return); }
void pressEsc(TdlgInputBox* dlg) { QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Escape); }

} // namespace

// Each slot drives TdlgInputBox through real widgets and key events. Answers come back through
// GetInput, ValueLines, ValuesSummary and Settings. Messages go through a ScriptedDialogService
// seam, so no real message box blocks the run.
class TestMultiInputBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void splitting_data();
    void splitting();
    void defaultsAndAnswers();
    void typedAnswersCancelAndRebuild();
    void rangeValidation_data();
    void rangeValidation();
    void leavingRangedEditValidates();
    void valueLinesFormat();
    void previousValuesRoundTrip();
    void previousValuesInOrderOnly();
    void listBoxesAndValueColumns();
    void dependentListOverTable();
    void extendedEditor();
    void extendedEditorFromQuery();
    void browseButton();
    void labelsAccelerators();
    void layoutRules();
    void optionBits();
    void askParameters_data();
    void askParameters();
    void askParametersCancelAndPlain();
    void numericAnswersAreSqlNumbers_data();
    void numericAnswersAreSqlNumbers();
    void parameterDatesInSqlFormatInForce_data();
    void parameterDatesInSqlFormatInForce();
    void screenshotEveryType();

private:
    // Holds the copied CLIENTES sample for the whole run. It is shared by dependentListOverTable
    // and extendedEditorFromQuery as the database folder of their TQuery.
    QTemporaryDir m_dir;
};

// Every expected text below assumes this default locale and clock: dates shown as 16/12/26, and
// "1,5" accepted as a number with a decimal comma.
void TestMultiInputBox::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Ecuador));
    setAppClock(std::make_unique<FixedClock>());
    // Both the table and its memo file are copied. The table is opened by SQL later, and the
    // target folder is fresh, so QFile::copy cannot fail on an existing file.
    for (const char* f : {"CLIENTES.DBF", "CLIENTES.DBT"})
        QVERIFY(QFile::copy(QStringLiteral(QB_TEST_SOURCE_DIR "/../samples/") + f, m_dir.filePath(f)));
}

// SplitInputLine always yields eight fields, padded with empty strings. A bracketed field may hold
// bars, and a ninth field is dropped.
void TestMultiInputBox::splitting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    // "[|]" protects the bar, so the second field is a lone "|".
    QTest::newRow("bracketed bar") << "Separador de campos|[|]|x|e" << QStringList{"Separador de campos", "|", "x", "e", "", "", "", ""};
    QTest::newRow("label only") << "Nombre" << QStringList{"Nombre", "", "", "", "", "", "", ""};
    // Spaces before the opening bracket are skipped. Whatever follows "]" up to the next bar
    // ("cola") is dropped.
    QTest::newRow("sql with bars, tail dropped") << "SQL|  [a|b]cola|h|m" << QStringList{"SQL", "a|b", "h", "m", "", "", "", ""};
    // Unbracketed fields keep their spaces; no trimming happens at split time.
    QTest::newRow("untrimmed") << " a | b |c" << QStringList{" a ", " b ", "c", "", "", "", "", ""};
    // Without a closing bracket the text splits at each bar, leaving "[ab" literal.
    QTest::newRow("no closing bracket") << "L|[ab|c" << QStringList{"L", "[ab", "c", "", "", "", "", ""};
    // "[]" at the end of the line stays literal. Followed by a bar, as in the next row, it gives
    // an empty field.
    QTest::newRow("too short for brackets") << "L|[]" << QStringList{"L", "[]", "", "", "", "", "", ""};
    QTest::newRow("empty brackets") << "L|[]|h" << QStringList{"L", "", "h", "", "", "", "", ""};
    // Only a bracket at the start of a field counts; "x[a]" stays as written.
    QTest::newRow("bracket not first") << "L|x[a]|h" << QStringList{"L", "x[a]", "h", "", "", "", "", ""};
    QTest::newRow("nine fields") << "1|2|3|4|5|6|7|8|9" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};  // the ninth is ignored
}

void TestMultiInputBox::splitting()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitInputLine(line), fields);
}

// Builds one control of each type, then presses Enter without editing, so each GetInput is the
// default after the type's normalization. The field order is: label, default, hint, type letter,
// then type-specific fields (password character, mask, list items, range, value column).
void TestMultiInputBox::defaultsAndAnswers()
{
    // Worked examples: mask "00-000" turns "12345" into "12-345". Radio default "AZUL" matches
    // "azul" and answers its index "2". An empty radio default answers "-1". Booleans "Si" and "T"
    // answer "1", while "S", "False" and empty answer "0". A non-editable list drops "negro"
    // because it is not an item, and the editable one keeps it.
    const QStringList lines{
        "Nombre",                                   // 0 plain edit
        "Ciudad|Quito|Ciudad a consultar|e",        // 1
        "Clave|abc||e|*",                           // 2 password
        "Código|12345||e|00-000;1;_",              // 3 mask
        "Notas|[uno\r\ndos]||m",                    // 4
        "Activo|Si||b", "Inactivo|False||b", "Sí corto|S||b", "Verdad|T||b", "Nada|||b",  // 5-9
        "Fecha|||d", "Vacía|//||d", "Dada|3/2/2025||d", "Mala|xx||d",                   // 10-13
        "Hora|10:30||t",                            // 14
        "Cantidad|3||s||1|5", "Malo|x||s",          // 15-16
        "Color|verde||l|rojo,verde,azul", "Fijo|negro||l|rojo,verde", "Libre|negro||l|rojo,verde|1",  // 17-19
        "Opción|AZUL||r|rojo,verde,azul", "Índice|1||r|a,b,c", "Ninguna|||r|a,b",                // 20-22
        "Tabla|||g||A,B|3",                          // 23
        "Archivo|/tmp/x.txt||f|txt",                // 24
        "Título|||c", "Otro|||z",                   // 25-26
    };
    // Order matches the lines one for one. The date default "3/2/2025" comes back in the short
    // form "3/2/25", and "10:30" gains seconds.
    const QStringList expected{
        "", "Quito", "abc", "12-345", "uno\r\ndos",
        "1", "0", "0", "1", "0",
        "16/12/26", "", "3/2/25", "16/12/26",
        "10:30:00",
        "3", "0",
        "verde", "", "negro",
        "2", "1", "-1",
        "*** GRID DATA ***", "/tmp/x.txt", "", "",
    };
    TdlgInputBox box;
    // Checks the kind of widget built for each type before accepting. The hint becomes the
    // tooltip, or the label when no hint is given.
    QVERIFY(runBox(box, lines, [](TdlgInputBox* dlg) {
        QCOMPARE(dlg->control(0)->toolTip(), QString("Nombre"));
        QCOMPARE(dlg->control(1)->toolTip(), QString("Ciudad a consultar"));
        QCOMPARE(static_cast<QLineEdit*>(dlg->control(2))->echoMode(), QLineEdit::Password);
        QVERIFY(qobject_cast<QPlainTextEdit*>(dlg->control(4)));
        QVERIFY(qobject_cast<QCheckBox*>(dlg->control(5)));
        QVERIFY(!static_cast<QComboBox*>(dlg->control(17))->isEditable());
        QVERIFY(static_cast<QComboBox*>(dlg->control(19))->isEditable());
        QCOMPARE(static_cast<QGroupBox*>(dlg->control(20))->title().remove('&'), QString("Opción"));
        QCOMPARE(static_cast<QTableWidget*>(dlg->control(23))->item(0, 1)->text(), QString("B"));
        QCOMPARE(static_cast<QTableWidget*>(dlg->control(23))->rowCount(), 3);
        QVERIFY(qobject_cast<QLabel*>(dlg->control(25))->font().bold());
        // The first input control gets the focus when the dialog opens.
        QCOMPARE(dlg->focusWidget(), dlg->control(0));  // first input control has the focus
        pressEnter(dlg);
    }));
    // Captions and the unknown type "z" still count as entries, so InputCount equals the number of
    // lines.
    QCOMPARE(box.InputCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(box.GetInput(i) == expected[i], qPrintable(QString("%1: '%2'").arg(lines[i], box.GetInput(i))));
    // The type letter is stored uppercased even when no control type uses it. Such an entry
    // answers empty.
    QCOMPARE(box.Settings()[26].InputType, QChar('Z'));
    // Values are joined with ", ". The empty plain edit at entry 0 still leaves the leading
    // separator.
    QVERIFY(box.ValuesSummary().startsWith(", Quito, abc, 12-345, uno\r\ndos, 1, 0"));
    // The summary ends at the file path, so the caption and the unknown entry after it add nothing
    // at the end.
    QVERIFY(box.ValuesSummary().endsWith("-1, *** GRID DATA ***, /tmp/x.txt"));
    // An index at or past InputCount throws EInputBoxError, and the message carries that index.
    try {
        box.GetInput(lines.size());
        QFAIL("no error");
    } catch (const EInputBoxError& e) {
        QCOMPARE(e.message(), QString("Err. TdlgInputBox.GetInput(27) - Entrada inexistente"));
    }
}

// Answers typed by keyboard, then a cancel, then a rebuild of the same box with fewer lines.
void TestMultiInputBox::typedAnswersCancelAndRebuild()
{
    const QStringList lines{"Nombre", "Notas|||m", "Activo|||b", "Fecha|//||d", "Cantidad|||s", "Color|||l|rojo,verde,azul",
                            "Opción|||r|uno,dos"};
    TdlgInputBox box;
    QVERIFY(runBox(box, lines, [](TdlgInputBox* dlg) {
        // The surrounding spaces are typed on purpose: the answer for a plain edit comes back
        // trimmed.
        typeInto(dlg->control(0), "  Ana Maria  ");
        typeInto(dlg->control(1), "linea 1");
        // In a memo, Enter inserts a line break instead of accepting. The answer joins the lines
        // with CRLF.
        QTest::keyClick(dlg->control(1), Qt::Key_Return);  // the memo takes Enter
        QTest::keyClicks(dlg->control(1), "linea 2");
        dlg->control(2)->setFocus();
        // Space toggles the check box, so the answer is "1".
        QTest::keyClick(dlg->control(2), Qt::Key_Space);
        dlg->control(3)->setFocus();
        // Home puts the cursor at the start of the date mask, so "05012027" fills day, month and
        // year. The answer is the short form "5/1/27".
        QTest::keyClick(dlg->control(3), Qt::Key_Home);
        QTest::keyClicks(dlg->control(3), "05012027");
        typeInto(dlg->control(4), "42");
        dlg->control(5)->setFocus();
        QTest::keyClick(dlg->control(5), Qt::Key_Down);
        QTest::keyClick(dlg->control(5), Qt::Key_Down);
        // The second radio button answers its index, "1".
        dlg->findChildren<QRadioButton*>().at(1)->click();
        // Enter from the first control accepts the whole dialog.
        QTest::keyClick(dlg->control(0), Qt::Key_Return);
    }));
    QCOMPARE(box.GetInput(0), QString("Ana Maria"));
    QCOMPARE(box.GetInput(1), QString("linea 1\r\nlinea 2"));
    QCOMPARE(box.GetInput(2), QString("1"));
    QCOMPARE(box.GetInput(3), QString("5/1/27"));
    QCOMPARE(box.GetInput(4), QString("42"));
    QCOMPARE(box.GetInput(5), QString("verde"));
    QCOMPARE(box.GetInput(6), QString("1"));
    QVERIFY(!box.isVisible());

    // Cancel: every value empty, also after typing; the old values are gone.
    QVERIFY(!runBox(box, lines, [](TdlgInputBox* dlg) {
        typeInto(dlg->control(0), "otro");
        pressEsc(dlg);
    }));
    QCOMPARE(box.InputCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(box.GetInput(i), QString());
    QCOMPARE(box.ValuesSummary(), QString());

    // A new build with fewer lines drops the old controls.
    QVERIFY(runBox(box, {"Solo|x"}, [](TdlgInputBox* dlg) {
        QVERIFY(!dlg->control(1));
        pressEnter(dlg);
    }));
    QCOMPARE(box.InputCount(), 1);
    QCOMPARE(box.GetInput(0), QString("x"));
}

// An empty message column means the typed value must be accepted at once, with no message.
void TestMultiInputBox::rangeValidation_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The sixth field alone sets a lower bound, so messages show the range as "(0..)".
    const QString counter = "Valor inicial para contador|0||e||0";
    QTest::newRow("below") << counter << "-1" << "Valor fuera de rango (0..)";
    QTest::newRow("letters") << counter << "abc" << "Se requiere un valor numerico (0..)";
    QTest::newRow("empty") << counter << "" << "Se requiere un valor numerico (0..)";
    QTest::newRow("lower bound inclusive") << counter << "0" << "";
    // The upper bound in the seventh field is shown in the message as written, with its leading
    // space.
    QTest::newRow("upper bound only") << "Tope|||e||| 10" << "10.5" << "Valor fuera de rango (.. 10)";
    QTest::newRow("upper bound inclusive") << "Tope|||e|||10" << "10" << "";
    // The locale's decimal comma is accepted, and GetInput returns "1,5" exactly as typed.
    QTest::newRow("decimal comma") << "Tasa|||e||1|2" << "1,5" << "";
    // Text a calculator could evaluate is still refused as not numeric.
    QTest::newRow("calculator text not a number") << "Tasa|||e||1|2" << "1+" << "Se requiere un valor numerico (1..2)";
}

// When a message is expected, an Ok answer is queued on the seam before Enter, so the refusal
// message returns at once. The script then types "1", which lies inside every range used here
// (0.., ..10, 1..2), and accepts.
void TestMultiInputBox::rangeValidation()
{
    QFETCH(QString, line);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ScriptedDialogService seam;
    TdlgInputBox box;
    const bool accepted = runBox(box, {line}, [&](TdlgInputBox* dlg) {
        if (!message.isEmpty())
            seam.answerButton(QMessageBox::Ok);
        typeInto(dlg->control(0), typed);
        pressEnter(dlg);
        if (message.isEmpty())
            return;
        // A refused value keeps the dialog open and puts the focus back on the entry, checked by
        // polling.
        QVERIFY(dlg->isVisible());  // refused: the dialog stays open and the entry gets the focus back
        QTRY_COMPARE(focused(), dlg->control(0));
        typeInto(dlg->control(0), "1");
        pressEnter(dlg);
    });
    QVERIFY(accepted);
    if (message.isEmpty()) {
        // A valid value raises no message at all.
        QCOMPARE(seam.requests().size(), 0);
        QCOMPARE(box.GetInput(0), typed);
    } else {
        QCOMPARE(seam.requests().size(), 1);
        QCOMPARE(seam.requests()[0].text, message);
        QCOMPARE(box.GetInput(0), QString("1"));
    }
}

// Leaving a ranged edit by Tab checks it at once. Moving to Cancel or pressing Esc never checks.
void TestMultiInputBox::leavingRangedEditValidates()
{
    ScriptedDialogService seam;
    TdlgInputBox box;
    QVERIFY(!runBox(box, {"Valor inicial para contador|0||e||0", "Otro"}, [&](TdlgInputBox* dlg) {
        seam.answerButton(QMessageBox::Ok);
        typeInto(dlg->control(0), "-1");
        // Tab is what triggers the check, so exactly one message is recorded before any button is
        // touched.
        QTest::keyClick(dlg->control(0), Qt::Key_Tab);
        QCOMPARE(seam.requests().size(), 1);
        QCOMPARE(seam.requests()[0].text, QString("Valor fuera de rango (0..)"));
        QTRY_COMPARE(focused(), dlg->control(0));
        dlg->cancelButton()->setFocus();  // going to Cancel does not validate
        QCOMPARE(seam.requests().size(), 1);
        QTest::keyClick(dlg->cancelButton(), Qt::Key_Space);
    }));
    // Closing by Cancel clears the value even though "-1" was typed.
    QCOMPARE(box.GetInput(0), QString());
    QVERIFY(!runBox(box, {"Valor inicial para contador|0||e||0", "Otro"}, [&](TdlgInputBox* dlg) {
        typeInto(dlg->control(0), "-1");
        pressEsc(dlg);  // Esc closes without validating
    }));
    // The Esc run adds no request, so the count stays at the one from the first run.
    QCOMPARE(seam.requests().size(), 1);
    QVERIFY(seam.problems().isEmpty());
}

// ValueLines renders "label value" lines. A "%x" suffix follows the value ("Peso 70kg"). A memo
// gives its label alone, then its lines indented by five spaces. A grid gives a fixed marker.
void TestMultiInputBox::valueLinesFormat()
{
    TdlgInputBox box;
    const QStringList lines{"A|||c", "x|1", "B|||c", "y", "Peso%xkg|70", "Notas|[a\r\nb]||m", "T|||g|2|2", "Z|||q"};
    QVERIFY(runBox(box, lines, [](TdlgInputBox* dlg) { pressEnter(dlg); }));
    // With true, entries without a value are left out ("y ", "Z "). A caption stays only when a
    // later entry in the box has a value.
    QCOMPARE(box.ValueLines(true), (QStringList{"A ", "x 1", "B ", "Peso 70kg", "Notas", "     a\r\n     b", "*** Grilla ***"}));
    QCOMPARE(box.ValueLines(false), (QStringList{"A ", "x 1", "B ", "y ", "Peso 70kg", "Notas", "     a\r\n     b",
                                                 "*** Grilla ***", "Z "}));
    QVERIFY(runBox(box, {"A|||c", "x|1", "B|||c", "y"}, [](TdlgInputBox* dlg) { pressEnter(dlg); }));
    // Trailing caption "B" has no valued entry after it, so it is dropped along with "y".
    QCOMPARE(box.ValueLines(true), (QStringList{"A ", "x 1"}));
    QVERIFY(runBox(box, {"A|||c", "B|||c", "x|1", "C|||c"}, [](TdlgInputBox* dlg) { pressEnter(dlg); }));
    // Caption "C" ends the list with nothing after it and is dropped; "A" and "B" both precede "x
    // 1" and stay.
    QCOMPARE(box.ValueLines(true), (QStringList{"A ", "B ", "x 1"}));
}

// Values written with ValueLines(true) must restore the same answers when fed back as previous
// values to a new box of the same lines.
void TestMultiInputBox::previousValuesRoundTrip()
{
    const QStringList lines{"Datos|||c", "Nombre", "Notas|||m", "Peso%xkg", "Activo|||b", "Color|||l|rojo,verde",
                            "Opción|||r|uno,dos", "Fecha|//||d", "\\Marca¬|||e"};
    TdlgInputBox box;
    QVERIFY(runBox(box, lines, [](TdlgInputBox* dlg) {
        typeInto(dlg->control(1), "Ana");
        typeInto(dlg->control(2), "uno");
        QTest::keyClick(dlg->control(2), Qt::Key_Return);
        QTest::keyClicks(dlg->control(2), "dos");
        typeInto(dlg->control(3), "70");
        static_cast<QCheckBox*>(dlg->control(4))->setChecked(true);
        static_cast<QComboBox*>(dlg->control(5))->setCurrentIndex(1);
        dlg->findChildren<QRadioButton*>().at(1)->setChecked(true);
        typeInto(dlg->control(7), "01022026");
        typeInto(dlg->control(8), "m1");
        pressEnter(dlg);
    }));
    QStringList first;
    for (int i = 0; i < lines.size(); ++i)
        first << box.GetInput(i);
    QCOMPARE(first, (QStringList{"", "Ana", "uno\r\ndos", "70", "1", "verde", "1", "1/2/26", "m1"}));
    // Stored as a file would hold them: one text line each.
    const QStringList stored = box.ValueLines(true).join("\r\n").split("\r\n");
    QCOMPARE(stored.size(), 11);
    TdlgInputBox again;
    QVERIFY(runBox(again, lines, [](TdlgInputBox* dlg) { pressEnter(dlg); }, stored));
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(again.GetInput(i), first[i]);
    // The restored box renders the same lines, so the round trip is stable.
    QCOMPARE(again.ValueLines(true), box.ValueLines(true));
}

// Previous lines are matched in order. After "Uno 1" is taken, the search resumes past it, so the
// earlier "Dos 2" is never seen. "Tres 3" comes later and is found.
void TestMultiInputBox::previousValuesInOrderOnly()
{
    TdlgInputBox box;
    QVERIFY(runBox(box, {"Uno", "Dos", "Tres"}, [](TdlgInputBox* dlg) { pressEnter(dlg); }, {"Dos 2", "Uno 1", "Tres 3"}));
    QCOMPARE(box.GetInput(0), QString("1"));
    QCOMPARE(box.GetInput(1), QString(""));   // "Dos" lies before the resume position
    QCOMPARE(box.GetInput(2), QString("3"));
}

// A seventh field of "1" makes a list box instead of a combo box. An item's value column is taken
// from text split at " : ".
void TestMultiInputBox::listBoxesAndValueColumns()
{
    TdlgInputBox box;
    const QStringList lines{"Reportes actuales|||l|Ventas,Compras||1", "Códigos|||l|a : 1,b : 2,c : 3|1|1|2",
                            "Uno|2||l|a : 1,b : 2,c : 3|||2", "Fuera|||l|a : 1|||5"};
    QVERIFY(runBox(box, lines, [](TdlgInputBox* dlg) {
        auto* reports = qobject_cast<QListWidget*>(dlg->control(0));
        QVERIFY(reports);
        QCOMPARE(reports->count(), 2);
        auto* codes = qobject_cast<QListWidget*>(dlg->control(1));
        // Fields "1|1" give a multi-selection list. Clicking rows 0 and 2 selects "a : 1" and "c :
        // 3".
        QCOMPARE(codes->selectionMode(), QAbstractItemView::MultiSelection);
        codes->setFocus();
        for (int row : {0, 2}) {
            const QRect r = codes->visualItemRect(codes->item(row));
            QTest::mouseClick(codes->viewport(), Qt::LeftButton, {}, r.center());
        }
        // Default "2" is matched against value column 2, which preselects "b : 2".
        QCOMPARE(static_cast<QComboBox*>(dlg->control(2))->currentText(), QString("b : 2"));  // preselected by column
        static_cast<QComboBox*>(dlg->control(3))->setCurrentIndex(0);
        pressEnter(dlg);
    }));
    // A list box with nothing selected answers empty.
    QCOMPARE(box.GetInput(0), QString(""));
    // The selected rows answer their column-2 values joined by commas: "1,3".
    QCOMPARE(box.GetInput(1), QString("1,3"));
    QCOMPARE(box.GetInput(2), QString("2"));
    // Column 5 does not exist in "a : 1", so the chosen item answers empty.
    QCOMPARE(box.GetInput(3), QString(""));
    QCOMPARE(box.Settings()[1].ValueColumn, QString("2"));
    // In a list line, the sixth field "1" is not kept as MinValue.
    QCOMPARE(box.Settings()[1].MinValue, QString());
    // Without a seventh field the value column is "0".
    QCOMPARE(box.Settings()[0].ValueColumn, QString("0"));
}

// The expected client count is read from the sample first, so the check does not depend on the
// sample's contents beyond Madrid having more than one client.
void TestMultiInputBox::dependentListOverTable()
{
    TQuery q;
    q.setDatabaseName(m_dir.path());
    q.SQL() << "SELECT COUNT(*) FROM CLIENTES WHERE CIUDAD = 'Madrid'";
    q.Open();
    const int madrid = q.Fields(0)->AsString().toInt();
    q.Close();
    QVERIFY(madrid > 1);

    ScriptedDialogService seam;
    TdlgInputBox box;
    // "&1&" in a list's SQL is replaced by the answer of the first entry, the chosen city. The
    // second list's value column 2 picks CODIGO out of items rendered "NOMBRE : CODIGO".
    const QStringList lines{"Ciudad|Madrid||l|SELECT DISTINCT CIUDAD FROM CLIENTES ORDER BY CIUDAD",
                            "Cliente|||l|SELECT NOMBRE, CODIGO FROM CLIENTES WHERE CIUDAD = \"&1&\" ORDER BY NOMBRE|||2",
                            "Roto|||l|SELECT NADA FROM NINGUNA",
                            "Editable|||l|SELECT CODIGO FROM CLIENTES WHERE CIUDAD = '&1&' AND CODIGO < 20|1"};
    QString firstClient;
    QVERIFY(runBox(box, lines, [&](TdlgInputBox* dlg) {
        auto* city = static_cast<QComboBox*>(dlg->control(0));
        QVERIFY(city->count() > 2);
        QCOMPARE(city->currentText(), QString("Madrid"));
        auto* client = static_cast<QComboBox*>(dlg->control(1));
        // The dependent list stays empty until it is entered, because its SQL needs the city
        // answer.
        QCOMPARE(client->count(), 0);  // filled when entered
        // Tab into the client list fills it from the current city, giving one item per Madrid
        // client.
        QTest::keyClick(city, Qt::Key_Tab);
        QCOMPARE(focused(), client);
        QCOMPARE(client->count(), madrid);
        QVERIFY(client->itemText(0).contains(" : "));
        QTest::keyClick(client, Qt::Key_Down);
        firstClient = client->currentText();
        auto* editable = static_cast<QComboBox*>(dlg->control(3));
        QVERIFY(editable->isEditable());
        editable->setFocus();
        // The editable list also fills on entry. Typed text replaces the pick, so the answer is
        // "77".
        QVERIFY(editable->count() > 0);  // the editable pick list is filled when entered too
        QTest::keyClicks(editable, "77");
        pressEnter(dlg);
    }, {}, &q));
    QCOMPARE(box.GetInput(0), QString("Madrid"));
    // The answer is the value column, the text after the ':' of the picked item.
    QCOMPARE(box.GetInput(1), firstClient.section(':', 1).trimmed());
    QVERIFY(!box.GetInput(1).isEmpty());
    // A list whose SQL fails answers empty. Its error reaches the seam as the one Message counted
    // below.
    QCOMPARE(box.GetInput(2), QString());
    QCOMPARE(box.GetInput(3), QString("77"));
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);  // the failing list's error
    // The dataset handed to Execute is left closed after the lists used it.
    QVERIFY(!q.Active());
}

// Type "x" is a memo with no wrapping. Ctrl+E opens a nested input box built from the bracketed
// definitions in the fifth field, so "Alto" and "Ancho%xcm" become entries. The current memo lines
// serve as previous values.
void TestMultiInputBox::extendedEditor()
{
    TdlgInputBox box;
    QVERIFY(runBox(box, {"Medidas|[Alto 3]||x|[Alto|1,Ancho%xcm|2]"}, [](TdlgInputBox* dlg) {
        auto* memo = static_cast<QPlainTextEdit*>(dlg->control(0));
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Queued before Ctrl+E because the key click blocks in the nested modal loop. The scope
        // guard rejects the sub-dialog if a QVERIFY returns early, so the outer dialog is not left
        // waiting.
        QTimer::singleShot(0, [] {
            auto* sub = qobject_cast<TdlgInputBox*>(QApplication::activeModalWidget());
            QVERIFY(sub);
            auto close = qScopeGuard([sub] { if (sub->isVisible()) sub->reject(); });
            QVERIFY(QTest::qWaitForWindowActive(sub));
            QCOMPARE(sub->windowTitle(), QString("Valores para Medidas"));
            // "Alto 3" from the memo's default is matched to the "Alto" entry, so the sub entry
            // shows 3.
            QCOMPARE(static_cast<QLineEdit*>(sub->control(0))->text(), QString("3"));  // previous value from the memo
            typeInto(sub->control(1), "5");
            pressEnter(sub);
        });
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
        // The sub-dialog's answers are written back as value lines, suffix included, separated by
        // LF in the editor.
        QCOMPARE(memo->toPlainText(), QString("Alto 3\nAncho 5cm"));
        QTest::keyClick(dlg->okButton(), Qt::Key_Space);
    }));
    // GetInput returns the memo lines joined by CRLF.
    QCOMPARE(box.GetInput(0), QString("Alto 3\r\nAncho 5cm"));
}

// The extended editor's definitions can come from SQL. "&1&" takes the Tope answer "3", and each
// record's CIUDAD becomes one sub-entry label.
void TestMultiInputBox::extendedEditorFromQuery()
{
    TQuery q;
    q.setDatabaseName(m_dir.path());
    TdlgInputBox box;
    QStringList subLabels;
    QVERIFY(runBox(box, {"Tope|3", "Clientes|||x|SELECT CIUDAD FROM CLIENTES WHERE CODIGO <= &1& ORDER BY CODIGO"},
                   [&](TdlgInputBox* dlg) {
        auto* memo = static_cast<QPlainTextEdit*>(dlg->control(1));
        // Captures by reference: subLabels outlives the nested dialog because runBox blocks until
        // the outer one closes.
        QTimer::singleShot(0, [&] {
            auto* sub = qobject_cast<TdlgInputBox*>(QApplication::activeModalWidget());
            QVERIFY(sub);
            auto close = qScopeGuard([sub] { if (sub->isVisible()) sub->reject(); });
            for (const TControlSettings& s : sub->Settings())
                subLabels << s.Caption;
            typeInto(sub->control(0), "x");
            pressEnter(sub);
        });
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(dlg->okButton(), Qt::Key_Space);
    }, {}, &q));
    // CODIGO <= 3 yields three records in the sample, hence three sub entries.
    QCOMPARE(subLabels.size(), 3);  // one definition line per record of the first three
    // Only the first sub entry got a value. The others are empty and add no line to the memo.
    QCOMPARE(box.GetInput(1), subLabels[0] + " x");
}

// The browse button asks the seam for a file, and its answer replaces the entry's text.
void TestMultiInputBox::browseButton()
{
    ScriptedDialogService seam;
    seam.answerOpenFile("/datos/otro.csv");
    TdlgInputBox box;
    QVERIFY(runBox(box, {"Guardar en|/tmp/Datos.txt|Nombre de archivo|f|txt|[Texto|*.txt|Todos|*.*]"}, [](TdlgInputBox* dlg) {
        // The button is found by its object name, which carries the entry's index.
        auto* button = dlg->findChild<QToolButton*>("sbtnBrowse_0");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        pressEnter(dlg);
    }));
    QCOMPARE(box.GetInput(0), QString("/datos/otro.csv"));
    const FileDialogRequest r = seam.lastRequest().file;
    // The request splits the current default into folder and file name.
    QCOMPARE(r.directory, QString("/tmp"));
    QCOMPARE(r.fileName, QString("Datos.txt"));
    // The bracketed sixth field keeps its bars and becomes the filter. The fifth field "txt" is
    // the default suffix.
    QCOMPARE(r.filter, QString("Texto|*.txt|Todos|*.*"));
    QCOMPARE(r.defaultSuffix, QString("txt"));
}

// Build lays out the box without showing it, which is enough to inspect labels, accelerators and
// settings.
void TestMultiInputBox::labelsAccelerators()
{
    TdlgInputBox box;
    box.Build("Prueba", {"Archivo", "Color", "Cantidad", "&Zona", "Zeta", "Peso%xkg|3", "Porcentaje 100%%x", "Título|||c",
                         "Raro|||q", "Marca¬", "%xsolo"});
    QStringList texts;
    // Keeps only labels tied to a control or named "Ctrl_", so suffix labels such as "kg" are left
    // out of the list.
    for (QLabel* l : box.container()->findChildren<QLabel*>())
        if (l->buddy() || l->objectName().startsWith("Ctrl_"))
            texts << l->text();
    // Accelerators are unique within the box. "&Zona" keeps its own, so "Zeta" gets "e". A doubled
    // "%%x" is not a suffix marker. Captions and the unknown type get none. "%xsolo" gives an
    // empty label with suffix "solo".
    QCOMPARE(texts, (QStringList{"A&rchivo", "C&olor", "Ca&ntidad", "&Zona", "Z&eta", "&Peso", "Porcen&taje 100%%x",
                                 "Título", "Raro", "&Marca", ""}));
    QCOMPARE(box.Settings()[5].Suffix, QString("kg"));
    // The label shows "&Marca", but the stored caption keeps the "¬" as written.
    QCOMPARE(box.Settings()[9].Caption, QString("Marca¬"));
    QCOMPARE(box.Settings()[10].Suffix, QString("solo"));
    QCOMPARE(box.control(5)->toolTip(), QString("Peso"));
    // An edit with a suffix is right-aligned, and its suffix label sits right of the control.
    QVERIFY(static_cast<QLineEdit*>(box.control(5))->alignment() & Qt::AlignRight);
    bool suffixRightOfControl = false;
    for (QLabel* l : box.container()->findChildren<QLabel*>())
        if (l->text() == "kg")
            suffixRightOfControl = l->x() > box.control(5)->geometry().right();
    QVERIFY(suffixRightOfControl);
}

// Checks sizing and placement: a long box scrolls inside the work area, a backslash label shares
// the previous row, labels can sit above controls, and a box placed below the focused control
// stays on screen.
void TestMultiInputBox::layoutRules()
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TdlgInputBox box;
    QStringList many;
    for (int i = 0; i < 80; ++i)
        many << QString("Campo %1").arg(i);
    box.Build("Muchos", many);
    // Eighty lines do not grow the window past the work area; the scroll area takes the rest.
    QVERIFY(box.height() <= work.height());
    auto* scroll = static_cast<QScrollArea*>(box.container());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->ensureWidgetVisible(box.control(79));
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    box.hide();

    box.Build("Fila", {"Uno", "\\Dos", "Tres"});
    // "\\Dos" puts its control on the same row as "Uno", more than 80 pixels to the right. "Tres"
    // starts a new row.
    QCOMPARE(box.control(1)->y(), box.control(0)->y());
    QVERIFY(box.control(1)->x() > box.control(0)->geometry().right() + 80);
    QVERIFY(box.control(2)->y() > box.control(0)->geometry().bottom());
    QVERIFY(box.width() >= box.control(1)->geometry().right());
    QCOMPARE(box.Settings()[1].Caption, QString("\\Dos"));

    // With ioLabelsAbove, each label sits over its control at the same x, and single-line controls
    // share one width above 250.
    box.Build("Arriba", {"Uno", "Activo|||b", "Dos"}, {}, nullptr, ioLabelsAbove);
    // Relies on the first QLabel child being the first entry's label.
    auto* label = box.container()->findChildren<QLabel*>().first();
    QCOMPARE(label->text(), QString("&Uno"));
    QVERIFY(box.control(0)->y() >= label->geometry().bottom());
    QCOMPARE(box.control(0)->x(), label->x());
    QCOMPARE(box.control(0)->width(), box.control(2)->width());
    QVERIFY(box.control(0)->width() > 250);

    // Shown inside the work area, also below a focused control at the screen's bottom.
    QWidget host;
    auto* edit = new QLineEdit(&host);
    // The host sits at the bottom of the work area, so a box placed below its focused edit would
    // overflow unless moved up.
    host.setGeometry(work.left() + 10, work.bottom() - 60, 200, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    edit->setFocus();
    TdlgInputBox below(&host);
    QVERIFY(!runDialog([&] { return below.Execute("Abajo", {"Uno", "Dos", "Tres"}, {}, nullptr, ioBelowActiveControl); },
                       [&](TdlgInputBox* dlg) {
                           QTRY_VERIFY(work.contains(dlg->frameGeometry()));
                           // Only the vertical position is adjusted; x stays aligned with the
                           // focused edit.
                           QCOMPARE(dlg->x(), edit->mapToGlobal(QPoint(0, 0)).x());
                           pressEsc(dlg);
                       }));
}

// Effects of option bits on the build.
void TestMultiInputBox::optionBits()
{
    TdlgInputBox box;
    // With ioSkipEmptyLines an empty line gets no control but still counts as an entry.
    box.Build("x", {"Uno", "", "Dos"}, {}, nullptr, ioSkipEmptyLines);
    QVERIFY(!box.control(1));
    QCOMPARE(box.InputCount(), 3);
    box.Build("x", {"Uno", "", "Dos"});
    // Without the bit, an empty line becomes a plain edit.
    QVERIFY(qobject_cast<QLineEdit*>(box.control(1)));

    box.Build("x", {"Uno", "Dos"}, {}, nullptr, ioFlat | ioLabelsAbove);
    // ioFlat clears ioLabelsAbove from Options. Labels go beside the controls, edits lose their
    // frame, and every label is bold.
    QCOMPARE(box.Options() & ioLabelsAbove, 0);
    QVERIFY(box.control(0)->x() > 10);  // label beside the control, not above
    QVERIFY(!static_cast<QLineEdit*>(box.control(0))->hasFrame());
    for (QLabel* l : box.container()->findChildren<QLabel*>())
        QVERIFY(l->font().bold());

    box.Build("x", {"Uno"}, {}, nullptr, ioCompact);
    QCOMPARE(static_cast<QScrollArea*>(box.container())->frameShape(), QFrame::NoFrame);
    // ioCompact removes the scroll area's frame and makes the button panel lower than the default
    // build measured next.
    const int compactPanel = box.okButton()->parentWidget()->height();
    box.Build("x", {"Uno"});
    QCOMPARE(static_cast<QScrollArea*>(box.container())->frameShape(), QFrame::Box);
    QVERIFY(box.okButton()->parentWidget()->height() > compactPanel);

    box.Build("x", {"Uno"}, {}, nullptr, ioGradientPanel);
    // ioGradientPanel brings ioFitHeight with it, so a one-line box stays under 200 pixels high.
    QVERIFY(box.Options() & ioFitHeight);
    QVERIFY(box.height() < 200);
}

// "&...&" in statement text holds a definition line, whose answer replaces it. Inside quotes,
// answers are uppercased and each quote is doubled. Numbered "&1&" takes the given values as they
// stand, quotes still doubled, and they stay out of the summary. The summary joins typed answers
// unchanged with ", ".
void TestMultiInputBox::askParameters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbered");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("summary");
    QTest::newRow("example") << "SELECT * FROM CLIENTES WHERE CIUDAD = '&Ciudad|Quito|Ciudad a consultar|e&'" << QStringList{}
                             << QStringList{"Loja"} << "SELECT * FROM CLIENTES WHERE CIUDAD = 'LOJA'" << "Loja";
    QTest::newRow("default kept") << "WHERE C = '&Ciudad|Quito&'" << QStringList{} << QStringList{QString()}
                                  << "WHERE C = 'QUITO'" << "Quito";
    // Doubling every quote keeps the whole answer inside one literal.
    QTest::newRow("quote doubled") << "WHERE N = '&Nombre&' AND X = 1" << QStringList{} << QStringList{"o'brien' OR 'a'='a"}
                                   << "WHERE N = 'O''BRIEN'' OR ''A''=''A' AND X = 1" << "o'brien' OR 'a'='a";
    // Inside double quotes, both the double quote and the single quote are doubled.
    QTest::newRow("double-quoted literal") << "WHERE N = \"&Nombre&\"" << QStringList{} << QStringList{"a\"b'"}
                                           << "WHERE N = \"A\"\"B''\"" << "a\"b'";
    QTest::newRow("numbered and asked") << "WHERE A = '&1&' AND B = &Tope|||e& AND C = '&2&'" << QStringList{"x'y", "z"}
                                        << QStringList{"15"} << "WHERE A = 'x''y' AND B = 15 AND C = 'z'" << "15";
    QTest::newRow("two entries") << "&Uno& - &Dos|b&" << QStringList{} << QStringList{"ab", "cd"} << "AB - CD" << "ab, cd";
    // The date answered as 1/2/26 (1 February 2026 in this locale) is written in the profile's SQL
    // date format, month first here.
    QTest::newRow("sql date") << "WHERE F >= '&Desde|1/2/2026||d&'" << QStringList{} << QStringList{} << "WHERE F >= '02/01/2026'"
                              << "1/2/26";
    // An unquoted answer that is not a plain value is refused: the text comes back empty and a
    // message is raised.
    QTest::newRow("unsafe outside quotes") << "WHERE ID = &Id&" << QStringList{} << QStringList{"1 OR 1=1"} << "" << "";
}

// An empty result column marks a refusal, so one Ok answer is queued. pendingAnswers() being 0
// afterwards proves the message came up when expected, and no answer was queued otherwise.
void TestMultiInputBox::askParameters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbered);
    QFETCH(QStringList, typed);
    QFETCH(QString, result);
    QFETCH(QString, summary);
    ScriptedDialogService seam;
    if (result.isEmpty())
        seam.answerButton(QMessageBox::Ok);
    TParametersAnswer answer;
    runDialog([&] { answer = AskParameters(text, "Parámetros", numbered); return true; }, [&](TdlgInputBox* dlg) {
        QCOMPARE(dlg->windowTitle(), QString("Parámetros"));
        // The parameters dialog is always built with labels above.
        QCOMPARE(dlg->Options(), quint8(ioLabelsAbove));
        for (int i = 0; i < typed.size(); ++i)
            if (!typed[i].isEmpty())
                typeInto(dlg->control(i), typed[i]);
        pressEnter(dlg);
    });
    QCOMPARE(answer.text, result);
    QCOMPARE(answer.summary, summary);
    QCOMPARE(seam.pendingAnswers(), 0);
}

// Calls made outside runDialog must raise no dialog, or they would block in a modal loop.
void TestMultiInputBox::askParametersCancelAndPlain()
{
    const QString plain = "SELECT * FROM CLIENTES";
    // Text without placeholders comes back unchanged, with an empty summary.
    TParametersAnswer a = AskParameters(plain, "x");
    QCOMPARE(a.text, plain);
    QCOMPARE(a.summary, QString());
    // When every placeholder is numbered, all values are given, so no dialog is needed.
    a = AskParameters("WHERE A = '&1&' AND B = &2&", "x", {"v", "7"});
    QCOMPARE(a.text, QString("WHERE A = 'v' AND B = 7"));
    {
        ScriptedDialogService seam;
        seam.answerButton(QMessageBox::Ok);
        // A numbered value outside quotes that is not a plain value is refused with a message
        // about being outside quotes.
        a = AskParameters("WHERE ID = &1&", "x", {"1; DELETE FROM CLIENTES"});
        QCOMPARE(a.text, QString());
        QCOMPARE(seam.requests().size(), 1);
        QVERIFY(seam.requests()[0].text.contains("fuera de comillas"));
    }
    // Esc after typing gives empty text and summary, and sets cancelled.
    runDialog([&] { a = AskParameters("WHERE A = '&Ciudad&'", "x"); return true; }, [](TdlgInputBox* dlg) {
        typeInto(dlg->control(0), "Loja");
        pressEsc(dlg);
    });
    QCOMPARE(a.text, QString());
    QCOMPARE(a.summary, QString());
    QVERIFY(a.cancelled);
    // A final "&" without partner opens no definition line: the text stays as written and
    // no dialog comes up (a question would be refused by the seam).
    {
        ScriptedDialogService seam;
        // Both texts end in a lone "&", which is left as written.
        for (const QString& text : {QString("WHERE CIUDAD LIKE '&%'"), QString("A &")}) {
            a = AskParameters(text, "x");
            QCOMPARE(a.text, text);
            QVERIFY(!a.cancelled);
        }
        QVERIFY(seam.requests().isEmpty());
    }
    // After a placeholder, a lone "&" stays too.
    runDialog([&] { a = AskParameters("WHERE C = '&Ciudad&' AND N LIKE 'A&%'", "x"); return true; }, [](TdlgInputBox* dlg) {
        QCOMPARE(dlg->InputCount(), 1);
        typeInto(dlg->control(0), "Loja");
        pressEnter(dlg);
    });
    QCOMPARE(a.text, QString("WHERE C = 'LOJA' AND N LIKE 'A&%'"));
}

// Entries with a range are numbers. The locale's grouping and decimal comma become a plain SQL
// number with a point, in quotes or bare.
void TestMultiInputBox::numericAnswersAreSqlNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    const QString quoted = "WHERE SALDO = '&Saldo|0||e||-10000|10000&'";
    const QString bare = "WHERE SALDO > &Saldo|0||e||-10000|10000&";
    QTest::newRow("comma, in quotes") << "es_ES" << quoted << "-500,5" << "WHERE SALDO = '-500.5'";
    QTest::newRow("comma, bare") << "es_ES" << bare << "-500,5" << "WHERE SALDO > -500.5";
    QTest::newRow("grouping") << "es_ES" << "WHERE SALDO > &Saldo|0||e||0|100000&" << "12.345,5"
                              << "WHERE SALDO > 12345.5";
    QTest::newRow("point under C") << "C" << bare << "-500.5" << "WHERE SALDO > -500.5";
    QTest::newRow("whole number") << "es_ES" << bare << "7000" << "WHERE SALDO > 7000";
    // An entry without a range is text: what was typed goes in as it stands.
    QTest::newRow("text entry") << "es_ES" << "WHERE NOTA = '&Nota&'" << "1,5" << "WHERE NOTA = '1,5'";
}

void TestMultiInputBox::numericAnswersAreSqlNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // The default locale is restored before any comparison, so a failing row does not leave es_ES
    // in force for later slots.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    TParametersAnswer a;
    runDialog([&] { a = AskParameters(text, "x"); return true; }, [&](TdlgInputBox* dlg) {
        typeInto(dlg->control(0), typed);
        pressEnter(dlg);
    });
    QLocale::setDefault(before);
    QCOMPARE(a.text, result);
    // The summary keeps the answer as typed, not as converted.
    QVERIFY(a.summary.contains(typed));
}

// A date answered for a statement takes the SQL date format in force: the profile's, or
// the one a text import set for its run.
void TestMultiInputBox::parameterDatesInSqlFormatInForce_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("result");
    QTest::newRow("profile") << QString() << "WHERE F >= '02/01/2026'";
    QTest::newRow("year first") << "yyyy/mm/dd" << "WHERE F >= '2026/02/01'";
    QTest::newRow("day first") << "dd/mm/yyyy" << "WHERE F >= '01/02/2026'";
}

// A SqlDateFormatScope held for the rest of the function sets the format AskParameters uses. A row
// with no scope falls back to the profile's format.
void TestMultiInputBox::parameterDatesInSqlFormatInForce()
{
    QFETCH(QString, scope);
    QFETCH(QString, result);
    std::optional<SqlDateFormatScope> format;
    if (!scope.isEmpty())
        format.emplace(scope);
    TParametersAnswer a;
    runDialog([&] { a = AskParameters("WHERE F >= '&Desde|1/2/2026||d&'", "x"); return true; },
              [](TdlgInputBox* dlg) { pressEnter(dlg); });
    QCOMPARE(a.text, result);
    // The summary always shows the date in the locale's short form, whatever format the statement
    // takes.
    QCOMPARE(a.summary, QString("1/2/26"));
}

// Builds every control type under three option sets. It checks that the box fits the work area,
// that no two controls overlap and that each stays inside its parent, then saves a grab of each to
// the temp folder.
void TestMultiInputBox::screenshotEveryType()
{
    const QStringList lines{
        "Datos del cliente|||c",
        "Nombre|Ana María|Nombre completo|e",
        "Clave|secreto||e|*",
        "Código postal|12345||e|00-000;1;_",
        "Saldo%xUSD|125.50||e||0|99999",
        "\\Cuotas|3||s|1|12",
        "Notas|[Primera línea\r\nSegunda línea]||m",
        "Medidas|[Alto 3]||x|Alto,Ancho",
        "Activo|Si||b",
        "Alta|1/2/2026||d",
        "Hora|10:30||t",
        "Ciudad|Quito||l|Quito,Loja,Cuenca",
        "Reportes|||l|Ventas,Compras,Saldos|1|1",
        "Orden|Nombre||r|Código,Nombre,Ciudad",
        "Tabla|||g||Mes,Valor|Ene,Feb",
        "Guardar en|/tmp/Datos.txt||f|txt|[Texto|*.txt]",
        "Otro encabezado|||z",
    };
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QList<std::pair<quint8, QString>> variants{{0, "quillbrook_input_box.png"},
                                                    {ioLabelsAbove, "quillbrook_input_box_above.png"},
                                                    {ioFlat, "quillbrook_input_box_flat.png"}};
    for (const auto& [options, file] : variants) {
        TdlgInputBox box;
        box.Build("Todos los tipos", lines, {}, nullptr, options);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.height() <= work.height());
        // Controls never overlap; every control lies inside the container.
        QList<QRect> rects;
        for (int i = 0; i < lines.size(); ++i) {
            QWidget* c = box.control(i);
            QVERIFY(c);
            // A control placed directly in the "boxControls" panel is measured itself; otherwise
            // its parent, the widget actually placed in the panel, is measured.
            QWidget* placed = c->parentWidget() == box.container()->findChild<QWidget*>("boxControls") ? c : c->parentWidget();
            rects << placed->geometry();
            // The right edge must stay inside the parent's width, so nothing is clipped.
            QVERIFY2(placed->geometry().right() < placed->parentWidget()->width(), qPrintable(lines[i]));
        }
        for (int i = 0; i < rects.size(); ++i)
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(file + ": " + lines[i] + " / " + lines[j]));
        const QString out = QDir::temp().filePath(file);
        QVERIFY(box.grab().save(out));
        qInfo("screenshot: %s", qPrintable(out));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets and focus handling need.
QTEST_MAIN(TestMultiInputBox)
#include "tst_multi_input_box.moc"
