// The record edit window on a Paradox table with every kind of control: accelerators, widths
// and the window's height, values through the grids' conversions (a null date stays null, a
// date-time keeps its time, memo lines), read-only autoincrement and picture, a text no longer
// than its field, a refused post that keeps the typed values, and closing that posts.
#include "db/TField.h"
#include "db/TTable.h"
#include "recordwindows/RecordEditLayout.h"
#include "recordwindows/TfrmTableEdit.h"
#include "ui/ScriptedDialogService.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qb;

// initTestCase fills m_table with one record. Each edit test reopens the window on it and reads
// back what the window posted.
class TestTableEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void accelerators_data();
    void accelerators();
    void widthRule_data();
    void widthRule();
    void controlsAndRoundTrip();
    void refusedPostKeepsTypedValues();
    void tallTableScrolls();

private:
    // Sets a control's text the way typing would.
    void edit(QWidget* control, const QString& text);
    QTemporaryDir m_dir;
    TTable m_table;
};

void TestTableEdit::initTestCase()
{
    // The Spanish locale makes dates dd/MM/yyyy and the decimal separator a comma, matching
    // "01/08/2010 13:45:07" and "12,50" below.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    m_table.setDatabaseName(m_dir.path());
    m_table.setTableName(QStringLiteral("FICHA.DB"));
    m_table.CreateTable({{QStringLiteral("ID"), ftAutoInc, 0, 0, false, {}},
                         {QStringLiteral("Codigo"), ftString, 8, 0, false, {}},
                         {QStringLiteral("Ciudad"), ftString, 30, 0, false, {}},
                         {QStringLiteral("Cedula"), ftDate, 0, 0, false, {}},
                         {QStringLiteral("MARCA"), ftDateTime, 0, 0, false, {}},
                         {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
                         {QStringLiteral("SALDO"), ftBCD, 0, 2, false, {}},
                         {QStringLiteral("NOTA"), ftMemo, 20, 0, false, {}},
                         {QStringLiteral("FOTO"), ftGraphic, 10, 0, false, {}}});
    m_table.Open();
    // The one record leaves Cedula null, so the null-date display can be checked. NOTA holds CRLF
    // line ends.
    m_table.Append();
    m_table.FieldByName(QStringLiteral("Codigo"))->setAsString(QStringLiteral("A1"));
    m_table.FieldByName(QStringLiteral("MARCA"))->setAsVariant(QDateTime(QDate(2010, 8, 1), QTime(13, 45, 7)));
    m_table.FieldByName(QStringLiteral("NOTA"))->setAsString(QStringLiteral("uno\r\ndos"));
    // These bytes are not an image. The picture control must still carry them through the post
    // unchanged.
    m_table.FieldByName(QStringLiteral("FOTO"))->setAsVariant(QByteArray("no es una imagen"));
    m_table.Post();
    m_table.First();
}

void TestTableEdit::accelerators_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("expected");
    // With "C" taken, each label takes its next free letter: Codigo takes o, Ciudad takes i and
    // Cedula takes e.
    QTest::newRow("C taken") << QStringList{"Codigo", "Ciudad", "Cedula"} << QStringList{"C&odigo", "C&iudad", "C&edula"};
    QTest::newRow("digits, none left, ampersand")
        << QStringList{"1er", "!!", "A&B", "ab"} << QStringList{"&1er", "!!", "&A&&B", "a&b"};
}

void TestTableEdit::accelerators()
{
    QFETCH(QStringList, labels);
    QFETCH(QStringList, expected);
    // `used` carries over from call to call, so each label avoids the letters taken before it.
    QString used = QStringLiteral("C");
    QStringList out;
    for (const QString& l : labels) out << AcceleratedLabel(l, used);
    QCOMPARE(out, expected);
}

void TestTableEdit::widthRule_data()
{
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("anchored");
    // 8 × 11 = 88 and 30 × 7 = 210 both fit. 60 × 7 = 420 is more than 400 − 95 − 10 = 295, so the
    // width is cut to 295 and `cut` is set.
    QTest::newRow("8 W") << 8 << 8 * 11 << false;
    QTest::newRow("30 e") << 30 << 30 * 7 << false;
    QTest::newRow("cut at margin") << 60 << 400 - 95 - 10 << true;
}

void TestTableEdit::widthRule()
{
    QFETCH(int, displayWidth);
    QFETCH(int, width);
    QFETCH(bool, anchored);
    bool cut = false;
    QCOMPARE(DisplayWidthControlWidth(displayWidth, 11, 7, 95, 400, 10, &cut), width);
    QCOMPARE(cut, anchored);
}

void TestTableEdit::edit(QWidget* control, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setText(text);
        // setText does not emit textEdited, so it is emitted here the way typing would.
        emit e->textEdited(text);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
        m->setPlainText(text);
    }
}

void TestTableEdit::controlsAndRoundTrip()
{
    ScriptedDialogService seam;
    TfrmTableEdit w;
    QString shot;
    // The checks are queued before ShowRecord because that call returns only after the window has
    // closed, as the isVisible check after it shows.
    QTimer::singleShot(0, &w, [&] {
        QVERIFY(qobject_cast<QLineEdit*>(w.control("ID"))->isReadOnly());
        QVERIFY(qobject_cast<QCheckBox*>(w.control("ACTIVO")));
        QVERIFY(qobject_cast<QPlainTextEdit*>(w.control("NOTA")));
        QVERIFY(qobject_cast<QLabel*>(w.control("FOTO")));
        QCOMPARE(w.label("Ciudad")->text(), QStringLiteral("Ci&udad"));   // "I" went to ID
        QCOMPARE(w.label("Ciudad")->buddy(), w.control("Ciudad"));
        QCOMPARE(qobject_cast<QLineEdit*>(w.control("Ciudad"))->maxLength(), 30);
        QCOMPARE(qobject_cast<QLineEdit*>(w.control("Cedula"))->text(), QString());
        // The date-time shows its time. Only the date is changed below.
        QCOMPARE(qobject_cast<QLineEdit*>(w.control("MARCA"))->text(), QStringLiteral("01/08/2010 13:45:07"));
        QCOMPARE(qobject_cast<QPlainTextEdit*>(w.control("NOTA"))->toPlainText(), QStringLiteral("uno\ndos"));
        if (qEnvironmentVariableIsSet("QB_SHOTS")) w.grab().save(qEnvironmentVariable("QB_SHOTS") + "/table-edit.png");
        // Edit the date-time's date only and a memo; the null date is left alone.
        edit(w.control("MARCA"), QStringLiteral("02/08/2010 13:45:07"));
        edit(w.control("NOTA"), QStringLiteral("tres\ncuatro"));
        edit(w.control("SALDO"), QStringLiteral("12,50"));
        QVERIFY(w.Pending());
        // A close with pending changes posts them, as the values read back after ShowRecord show.
        w.close();   // closing posts
    });
    w.ShowRecord(&m_table, QStringLiteral("FICHA.DB"), true);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.height(), 350);
    QVERIFY(seam.problems().isEmpty());
    m_table.First();
    QVERIFY(m_table.FieldByName("Cedula")->IsNull());
    // The date changed and the time 13:45:07 was kept.
    QCOMPARE(m_table.FieldByName("MARCA")->AsDateTime(), QDateTime(QDate(2010, 8, 2), QTime(13, 45, 7)));
    // The editor's LF line ends go back to CRLF in the field.
    QCOMPARE(m_table.FieldByName("NOTA")->AsString(), QStringLiteral("tres\r\ncuatro"));
    QCOMPARE(m_table.FieldByName("SALDO")->AsFloat(), 12.5);
    QCOMPARE(m_table.FieldByName("FOTO")->AsBytes(), QByteArray("no es una imagen"));
}

void TestTableEdit::refusedPostKeepsTypedValues()
{
    ScriptedDialogService seam;
    TfrmTableEdit w;
    bool keptOpen = false;
    QString kept;
    QTimer::singleShot(0, &w, [&] {
        edit(w.control("SALDO"), QStringLiteral("1,234"));   // more decimals than the field
        // The Ok is queued for the message that refuses "1,234".
        seam.answerButton(QMessageBox::Ok);
        w.close();
        keptOpen = w.isVisible();
        kept = qobject_cast<QLineEdit*>(w.control("SALDO"))->text();
        // A value the field accepts, so the second close posts and the window closes.
        edit(w.control("SALDO"), QStringLiteral("7"));
        w.close();
    });
    w.ShowRecord(&m_table, QStringLiteral("FICHA.DB"), true);
    QVERIFY(keptOpen);
    QCOMPARE(kept, QStringLiteral("1,234"));
    // The one message is from the refused post. The post that succeeded shows none.
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);
    QCOMPARE(m_table.FieldByName("SALDO")->AsFloat(), 7.0);
}

void TestTableEdit::tallTableScrolls()
{
    QTemporaryDir dir;
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("ANCHA.DBF"));
    QVector<FieldDef> fields;
    // 40 fields give more rows than the window's height can show.
    for (int i = 0; i < 40; ++i) fields << FieldDef{QStringLiteral("F%1").arg(i), ftString, 8, 0, false, {}};
    t.CreateTable(fields);
    t.Open();
    TfrmTableEdit w;
    QTimer::singleShot(0, &w, [&] {
        // With 40 fields the window's height is 348, and the controls' area is taller than its
        // viewport, so it scrolls.
        QCOMPARE(w.height(), 348);
        QVERIFY(w.sboxDBControls->widget()->height() > w.sboxDBControls->viewport()->height());
        w.close();
    });
    w.ShowRecord(&t, QStringLiteral("ANCHA"), true);
    t.Close();
    // Two short fields: the window shrinks to the two rows plus the bottom margin.
    TTable two;
    two.setDatabaseName(dir.path());
    two.setTableName(QStringLiteral("DOS.DBF"));
    two.CreateTable({fields.at(0), fields.at(1)});
    two.Open();
    QTimer::singleShot(0, &w, [&] {
        const QWidget* second = w.control(QStringLiteral("F1"));
        // With two fields the content height is the second row's bottom + 1 + kBottomMargin.
        QCOMPARE(w.sboxDBControls->widget()->height(), second->geometry().bottom() + 1 + TfrmTableEdit::kBottomMargin);
        QVERIFY(w.height() < 200);
        QCOMPARE(second->y(), w.control(QStringLiteral("F0"))->geometry().bottom() + 1 + TfrmTableEdit::kRowGap);
        w.close();
    });
    // The same window shows a second table and lays out again for two fields.
    w.ShowRecord(&two, QStringLiteral("DOS"), true);
}

QTEST_MAIN(TestTableEdit)
#include "tst_table_edit.moc"
