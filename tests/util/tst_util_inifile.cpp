// The INI reader/writer and the script file on small files: in-place replacement, case
// rules, quotes, the value and key-list limits, Windows-1252 with CR LF, write failures
// and damaged files.
#include "util/IniFile.h"
#include "util/TScripFile.h"
#include "util/UtilErrors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

class TestUtilIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every helper defaults to the same test.ini inside the per-run temporary directory.
    QString path(const QString& name = "test.ini") const { return m_dir.filePath(name); }
    // Truncates on every call, so a test sees only the bytes it wrote. A failed open returns from
    // this helper only.
    void put(const QByteArray& bytes, const QString& name = "test.ini") const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file reads as an empty array, which lets a check also confirm that the file was
    // never created.
    QByteArray get(const QString& name = "test.ini") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Runs before every slot and every data row. Removing test.ini lets the "file created" row
    // start with no file at all.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QByteArray base = "; ajustes\r\n[Quillbrook]\r\nCurrDataPath=/a\r\nCurrReportTemplate=x\r\n\r\n"
                                "[Otra]\r\nk=v\r\n";
        // The section and key are matched case-insensitively, but the line keeps its stored
        // spelling "CurrDataPath"; only the value changes.
        QTest::newRow("replaced in place, other case")
            << base << "QUILLBROOK" << "currdatapath" << "/b"
            << QByteArray("; ajustes\r\n[Quillbrook]\r\nCurrDataPath=/b\r\nCurrReportTemplate=x\r\n\r\n[Otra]\r\nk=v\r\n");
        // A new key goes after the last key of its section, ahead of the blank line that separates
        // it from [Otra].
        QTest::newRow("new key at the end of its section")
            << base << "quillbrook" << "Nuevo" << "1"
            << QByteArray("; ajustes\r\n[Quillbrook]\r\nCurrDataPath=/a\r\nCurrReportTemplate=x\r\nNuevo=1\r\n\r\n"
                          "[Otra]\r\nk=v\r\n");
        // A new section is appended after a blank line, and the comment line and earlier sections
        // are left unchanged.
        QTest::newRow("new section at the end of the file")
            << base << "Nueva" << "clave" << "valor"
            << base + "\r\n[Nueva]\r\nclave=valor\r\n";
        QTest::newRow("file created") << QByteArray() << "S" << "k" << "v" << QByteArray("[S]\r\nk=v\r\n");
        // A write rewrites every line with CR LF, not only the one that changed.
        QTest::newRow("LF file rewritten with CR LF")
            << QByteArray("[S]\na=1\nb=2\n") << "s" << "A" << "9" << QByteArray("[S]\r\na=9\r\nb=2\r\n");
        // Blanks are trimmed from the stored key and from the requested key before comparing. The
        // rewritten line has no blanks around "=".
        QTest::newRow("blanks around key and value")
            << QByteArray("[S]\r\n  clave = viejo \r\n") << "S" << " CLAVE " << "nuevo"
            << QByteArray("[S]\r\nclave=nuevo\r\n");
        QTest::newRow("empty section gets the key")
            << QByteArray("[S]\r\n[T]\r\nb=2\r\n") << "S" << "a" << "1" << QByteArray("[S]\r\na=1\r\n[T]\r\nb=2\r\n");
        // Only the first of two sections with the same name is searched and changed.
        QTest::newRow("first of duplicate sections")
            << QByteArray("[S]\r\na=1\r\n[S]\r\na=2\r\n") << "S" << "a" << "3" << QByteArray("[S]\r\na=3\r\n[S]\r\na=2\r\n");
        // CR LF and a lone LF inside a value each become one space, so the value stays on one
        // line.
        QTest::newRow("line breaks in the value")
            << QByteArray() << "S" << "sql" << "SELECT *\r\nFROM t\nWHERE a=1"
            << QByteArray("[S]\r\nsql=SELECT * FROM t WHERE a=1\r\n");
        // The section [Año] in Windows-1252 bytes matches "AÑO". The value is written in
        // Windows-1252, and Ж becomes '?'.
        QTest::newRow("Windows-1252 text")
            << QByteArray("[A\xF1o]\r\n") << QStringLiteral("AÑO") << QStringLiteral("Descripción") << QStringLiteral("€ 5 Ж")
            << QByteArray("[A\xF1o]\r\nDescripci\xF3n=\x80 5 ?\r\n");
        QTest::newRow("same key in another section untouched")
            << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n") << "B" << "K" << "3" << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=3\r\n");
        // With a UTF-8 byte order mark the file keeps its mark and the new value is written as
        // UTF-8.
        QTest::newRow("UTF-8 file stays UTF-8")
            << QByteArray("\xEF\xBB\xBF[S]\r\na=\xC3\xB1\r\n") << "S" << "b" << QStringLiteral("é")
            << QByteArray("\xEF\xBB\xBF[S]\r\na=\xC3\xB1\r\nb=\xC3\xA9\r\n");
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // An empty "before" means no file is written, so the row tests creation from nothing.
        if (!before.isEmpty()) put(before);
        IniFile ini(path());
        ini.writeString(section, key, value);
        QCOMPARE(get(), after);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // One file covers spaced names, a value holding "=", quoted and half-quoted values, a
        // duplicate key, a commented key and a line without "=".
        const QByteArray f = "; a=comentario\r\n[Datos]\r\nNombre = Ana Mar\xED" "a \r\nsql=a=b AND c=d\r\n"
                             "q=\"  entre comillas  \"\r\nmedia=\"abierta\r\nuna=\"\r\ndoble=1\r\ndoble=2\r\n"
                             ";oculta=1\r\nsin igual\r\n[Otra]\r\nsolo=aqui\r\n";
        QTest::newRow("case-insensitive names") << f << "DATOS" << "nombre" << QStringLiteral("Ana María");
        QTest::newRow("value after the first =") << f << "Datos" << "SQL" << "a=b AND c=d";
        // A matching pair of enclosing quotes is removed and the blanks inside it are kept. A
        // single quote is kept as part of the value.
        QTest::newRow("quotes stripped") << f << "Datos" << "q" << "  entre comillas  ";
        QTest::newRow("one quote kept") << f << "Datos" << "media" << "\"abierta";
        QTest::newRow("lone quote kept") << f << "Datos" << "una" << "\"";
        QTest::newRow("first duplicate") << f << "Datos" << "doble" << "1";
        // A line starting with ";" is a comment, even when it has the "key=value" form.
        QTest::newRow("comment is no entry") << f << "Datos" << ";oculta" << "<def>";
        QTest::newRow("other section") << f << "Datos" << "solo" << "<def>";
        QTest::newRow("missing section") << f << "Nada" << "a" << "<def>";
        // The "; a=comentario" line before the first header never counts as an entry, not even for
        // an empty section name.
        QTest::newRow("before any section") << f << "" << "a" << "<def>";
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[S]\r\na=\xC3\xB1\r\n") << "s" << "a" << QStringLiteral("ñ");
        // A lone CR ends a line, and the last line needs no line end.
        QTest::newRow("CR line ends") << QByteArray("[S]\ra=1\rb=2") << "S" << "b" << "2";
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        put(file);
        QCOMPARE(IniFile(path()).readString(section, key, "<def>"), expected);
    }

    // Reading never creates the file; every reader falls back to its default.
    void missingFileReadsDefaults()
    {
        IniFile ini(path("nada.ini"));
        QCOMPARE(ini.readString("S", "k", "d"), QString("d"));
        QCOMPARE(ini.readInteger("S", "k", 7), 7);
        QVERIFY(ini.readSection("S").isEmpty());
        QVERIFY(!QFile::exists(path("nada.ini")));
    }

    void integersAndBooleans()
    {
        // Hex with 0x or $ is accepted, while trailing junk and values outside int range fall back
        // to the default.
        put("[S]\r\ndec=-42\r\nhex=0x1F\r\ndollar=$10\r\nbad=12abc\r\nbig=99999999999\r\nsi=yes\r\n");
        IniFile ini(path());
        QCOMPARE(ini.readInteger("S", "dec", 0), -42);
        QCOMPARE(ini.readInteger("S", "hex", 0), 31);
        QCOMPARE(ini.readInteger("S", "dollar", 0), 16);
        QCOMPARE(ini.readInteger("S", "bad", 5), 5);
        QCOMPARE(ini.readInteger("S", "big", 5), 5);
        // "yes" is not recognised, so readBool returns whichever default is passed.
        QCOMPARE(ini.readBool("S", "si", true), true);
        QCOMPARE(ini.readBool("S", "si", false), false);
        ini.writeInteger("KvFieldList", "Color", 16744448);
        ini.writeBool("KvFieldList", "Visible", true);
        ini.writeBool("KvFieldList", "Grid", false);
        QCOMPARE(ini.readInteger("kvfieldlist", "color", 0), 16744448);
        QVERIFY(ini.readBool("KvFieldList", "Visible", false));
        QVERIFY(!ini.readBool("KvFieldList", "Grid", true));
        // Booleans are written as 1 and 0, and the new section gets its keys in the order they
        // were written.
        QVERIFY(get().endsWith("[KvFieldList]\r\nColor=16744448\r\nVisible=1\r\nGrid=0\r\n"));
    }

    void valueCutAt2047()
    {
        const QString longValue = QString(2047, 'a') + "XYZ";
        IniFile ini(path());
        ini.writeString("S", "largo", longValue);
        QVERIFY(get().contains(longValue.toLatin1()));
        // The whole value is written, but reading returns only 2047 characters.
        QCOMPARE(ini.readString("S", "largo", ""), QString(2047, 'a'));
        put("[S]\r\nq=\"" + QByteArray(2047, 'b') + "\"\r\n");
        // The quoted line holds 2049 characters, yet all 2047 come back. The limit therefore
        // applies to the value after its quotes are removed.
        QCOMPARE(ini.readString("S", "q", ""), QString(2047, 'b'));
    }

    void keyListLimit()
    {
        QByteArray file = "[S]\r\n";
        // rightJustified pads each number on the left with 'k' to 99 characters. The keys are
        // therefore distinct and sort in file order.
        for (int i = 0; i < 200; ++i) file += QByteArray::number(i).rightJustified(99, 'k') + "=v\r\n";
        put(file);
        IniFile ini(path());
        // Each 99-character key takes 100 bytes with its zero; 163 fit with the final zero.
        const QStringList keys = ini.readSection("s");
        QCOMPARE(keys.size(), 163);
        // The keys that are kept are the first 163 in file order, ending with key 162.
        // readSectionEntries applies the same limit.
        QCOMPARE(keys.last(), QString::number(162).rightJustified(99, 'k'));
        QCOMPARE(ini.readSectionEntries("S").size(), 163);
    }

    void invalidNamesRejected_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty key") << "S" << "  ";
        QTest::newRow("key with =") << "S" << "a=b";
        QTest::newRow("key like a header") << "S" << "[x";
        QTest::newRow("key like a comment") << "S" << ";x";
        QTest::newRow("key with line break") << "S" << "a\nb";
        QTest::newRow("section with ]") << "a]b" << "k";
        QTest::newRow("section with line break") << "a\r\nb" << "k";
    }
    // Each bad name throws before anything is written, so the file's bytes stay exactly as they
    // were put.
    void invalidNamesRejected()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        put("[S]\r\na=1\r\n");
        IniFile ini(path());
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.writeString(section, key, "v"));
        QCOMPARE(get(), QByteArray("[S]\r\na=1\r\n"));
    }

    // A path whose parent is a regular file cannot be written. The exception message names that
    // full path.
    void writeFailures()
    {
        put("no es un directorio", "archivo");
        const QString blocked = path("archivo") + "/test.ini";
        IniFile under(blocked);
        try {
            under.writeString("S", "k", "v");
            QFAIL("no error raised");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.message(), "Unable to write to " + blocked);
        }
        // A directory with the ini file's name makes writing throw, and reading it gives the
        // default.
        QVERIFY(QDir().mkdir(path("carpeta.ini")));
        IniFile directory(path("carpeta.ini"));
        QVERIFY_THROWS_EXCEPTION(EIniFileException, directory.writeString("S", "k", "v"));
        QCOMPARE(directory.readString("S", "k", "d"), QString("d"));
    }

    // Arbitrary bytes never break reading, and a write afterwards is read back.
    void damagedFiles()
    {
        // A fixed seed makes every run use the same 120 inputs.
        QRandomGenerator rng(1252);
        // Even rounds draw from structural characters, an embedded zero and high bytes. Odd rounds
        // use fully random bytes. The -1 leaves out only the string terminator, so the embedded
        // zero can still be picked.
        const char alphabet[] = "[]=;\"\r\n ab\0\xFF\x80";
        for (int round = 0; round < 120; ++round) {
            QByteArray bytes;
            const int size = int(rng.bounded(200));
            for (int i = 0; i < size; ++i)
                bytes.append(round % 2 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof alphabet) - 1)]);
            put(bytes);
            IniFile ini(path());
            ini.readSectionEntries("a");
            // An empty section and key must not throw either.
            ini.readString("", "", "");
            ini.writeString("Prueba", "Clave", "valor");
            QCOMPARE(ini.readString("prueba", "clave", "x"), QString("valor"));
        }
    }

    void scriptFile()
    {
        TScripFile script(path("Quillbrook.rpt"));
        // The name is stored as an absolute path, even when built from another path.
        QVERIFY(QFileInfo(script.FileName()).isAbsolute());
        QCOMPARE(script.FileName(), QFileInfo(path("Quillbrook.rpt")).absoluteFilePath());
        QStringList lines{"resto"};
        // On a missing file ReadSectionLines still returns true and clears the list that was
        // filled beforehand. It does not create the file.
        QVERIFY(script.ReadSectionLines("VOK_Reports", lines));
        QVERIFY(lines.isEmpty());
        QVERIFY(!script.SectionExists("VOK_Reports"));
        QVERIFY(!QFile::exists(script.FileName()));

        script.WriteValue("Consultas", "Clientes", "SELECT * FROM CLIENTES WHERE PAIS = 'CO'");
        script.WriteValue("Consultas", "Ventas", "SELECT * FROM VENTAS");
        script.WriteValue("VOK_Reports", "Listado", "listado.frf");
        // A case-insensitive match replaces the "Clientes" value in place and keeps its original
        // spelling. Lines come back as "key=value" in file order.
        script.WriteValue("consultas", "CLIENTES", "SELECT NOMBRE FROM CLIENTES WHERE ID=1");
        QVERIFY(script.ReadSectionLines("CONSULTAS", lines));
        QCOMPARE(lines, QStringList({"Clientes=SELECT NOMBRE FROM CLIENTES WHERE ID=1", "Ventas=SELECT * FROM VENTAS"}));
        QVERIFY(script.SectionExists("vok_reports"));

        // The file is overwritten behind the object's back, and the checks below read the new
        // content.
        put("[Vacia]\r\n\r\n[Dup]\r\nk=1\r\nk=2\r\n", "Quillbrook.rpt");
        // A section holding only a blank line does not count as existing.
        QVERIFY(!script.SectionExists("Vacia"));
        QVERIFY(script.ReadSectionLines("Dup", lines));
        // The expected list repeats k=1, so a duplicated key yields its first value on both lines.
        QCOMPARE(lines, QStringList({"k=1", "k=1"}));
    }
};

QTEST_APPLESS_MAIN(TestUtilIniFile)
#include "tst_util_inifile.moc"
