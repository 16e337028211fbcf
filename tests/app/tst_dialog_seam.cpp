// The dialog seam: the program's file-dialog filters as Qt name filters, and the scripted
// service that tests rely on (answers in order, records questions, flags unexpected ones).
#include "ui/DialogService.h"
#include "ui/ScriptedDialogService.h"

#include <QtTest>

using namespace qb;
using Kind = ScriptedDialogService::Kind;

class TestDialogSeam : public QObject {
    Q_OBJECT
private slots:
    void nameFilters_data();
    void nameFilters();
    void scriptedAnswersInOrderAndFlagsSurprises();
};

void TestDialogSeam::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Upper-case patterns gain a lower-case twin, "*.*" becomes "*", patterns split on ";" are
    // joined by spaces, and the space before "|" is not kept in the description.
    QTest::newRow("table dialog") << "Tabla DBase |*.DBF|Tabla Paradox|*.DB|Todos los Archivos|*.*|Todas Tablas|*.DBF;*.DB;*.TXT"
        << QStringList{"Tabla DBase (*.DBF *.dbf)", "Tabla Paradox (*.DB *.db)", "Todos los Archivos (*)",
                       "Todas Tablas (*.DBF *.dbf *.DB *.db *.TXT *.txt)"};
    // Patterns already in lower case are not doubled.
    QTest::newRow("lower case patterns") << "Texto Enriquecido|*.rtf|Texto Plano|*.txt"
        << QStringList{"Texto Enriquecido (*.rtf)", "Texto Plano (*.txt)"};
    // A description with no pattern after it yields no filter.
    QTest::newRow("dangling description") << "Texto|*.txt|Suelto" << QStringList{"Texto (*.txt)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestDialogSeam::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

void TestDialogSeam::scriptedAnswersInOrderAndFlagsSurprises()
{
    ScriptedDialogService s;
    // Creating the scripted service is enough to make it what dialogs() hands out.
    QCOMPARE(&dialogs(), static_cast<DialogService*>(&s));
    s.answerButton(QMessageBox::Yes);
    s.answerInput(QStringLiteral("respuesta"));
    s.answerOpenFile(QStringLiteral("/d/T.DB"), 2);

    QCOMPARE(dialogs().messageBox(nullptr, QMessageBox::Warning, "t", "¿Seguro?", QMessageBox::Yes | QMessageBox::Cancel,
                                  QMessageBox::Cancel), QMessageBox::Yes);
    QString value = QStringLiteral("previo");
    QVERIFY(dialogs().inputQuery(nullptr, "Título", "Pregunta", value));
    QCOMPARE(value, QStringLiteral("respuesta"));
    FileDialogRequest r;
    // The preset 5 must be replaced by the queued index 2, proving the answer writes the index
    // back.
    r.filterIndex = 5;
    QVERIFY(dialogs().openFile(nullptr, r));
    QCOMPARE(r.fileName, QStringLiteral("/d/T.DB"));
    QCOMPARE(r.filterIndex, 2);
    QCOMPARE(s.requests().size(), 3);
    // The input request records the value it was called with ("previo"), taken before the answer
    // overwrote it.
    QCOMPARE(s.requests()[1].value, QStringLiteral("previo"));
    // Each call met an answer of its own kind, in queue order, so nothing was flagged.
    QVERIFY(s.problems().isEmpty());

    // Nothing queued: noted, and answered as a cancel.
    QCOMPARE(dialogs().messageBox(nullptr, QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes), QMessageBox::No);
    // Wrong kind queued: noted, cancelled, and the answer stays queued.
    s.answerButton(QMessageBox::Ok);
    value = QStringLiteral("igual");
    // The queued answer is a button, so the input query cancels, returning false and leaving the
    // value alone.
    QVERIFY(!dialogs().inputQuery(nullptr, "t", "p", value));
    QCOMPARE(value, QStringLiteral("igual"));
    QCOMPARE(s.pendingAnswers(), 1);
    // A button the box does not have: noted, escape button.
    QCOMPARE(dialogs().messageBox(nullptr, QMessageBox::Critical, "t", "y", QMessageBox::Cancel, QMessageBox::Cancel),
             QMessageBox::Cancel);
    // Three flags: the empty queue, the wrong kind, and the Ok answer given to a box that only has
    // Cancel.
    QCOMPARE(s.problems().size(), 3);
    s.clear();
}

QTEST_MAIN(TestDialogSeam)
#include "tst_dialog_seam.moc"
