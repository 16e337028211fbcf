// Reading and writing .SCH schema files of text tables. Keys and type names are matched
// ignoring case; field lines are "FieldN = Name,Type,Width,Decimals,Offset" with the
// numbers possibly zero-padded. See docs/formats/text-tables.md.
#include "db/text/TextSchema.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>

namespace qb {

namespace {

// Reads and writes the .SCH schema of a text table. parse() strips a UTF-8 byte order mark and
// splits the bytes into lines, then hands them to a SchemaReader that keeps its partial TextSchema
// and its warnings. CHARSET is found first, because its code page decodes the table and field
// names. The reader next collects the keys line by line, settles SEPARATOR and DELIMITER for
// VARYING files, and builds the fields in number order; FIXED layouts are then checked for
// overlapping fields. Problems that can be worked around become warnings, and the rest throw
// EDBEngineError. serialize() writes the reverse, using the name and type mappings defined here.
struct CharsetName {
    const char* name;
    int codePage;
};

// BDE language drivers usable for text tables (short name = base name of the .LD file).
const CharsetName kCharsets[] = {
    {"ascii", 437},     {"intl", 437},       {"intl850", 850},    {"nordan", 865},
    {"nordan40", 865},  {"swedfin", 437},    {"spanish", 437},    {"turk", 857},
    {"cyrr", 866},      {"czech", 852},      {"hun852dc", 852},   {"polish", 852},
    {"slovene", 852},   {"hebrew", 862},     {"iceland", 861},    {"greek", 737},
    {"japan", 932},     {"ANSIINTL", 1252},  {"ANSII850", 1252},  {"ANSISPAN", 1252},
    {"ANSISWFN", 1252}, {"ANSINOR4", 1252},  {"ANSIDUT", 1252},   {"ANCYRR", 1251},
    {"ANCZECH", 1250},  {"ANHUNDC", 1250},   {"ANPOLISH", 1250},  {"ANSISLOV", 1250},
    {"ANGREEK1", 1253}, {"ANTURK", 1254},    {"ANHEBREW", 1255},  {"ANSIARAB", 1256},
    {"ANSIBALT", 1257},
};

// Maps a schema type name to an engine type; FLOAT and NUMBER both give ftFloat.
struct TypeName {
    const char* name;
    TFieldType type;
};

// Matched ignoring case by readType; the written spelling is kept as nativeType.
const TypeName kTypes[] = {
    {"CHAR", ftString},   {"FLOAT", ftFloat}, {"NUMBER", ftFloat},   {"BOOL", ftBoolean},
    {"LONGINT", ftInteger}, {"SHORT", ftSmallint}, {"DATE", ftDate}, {"TIME", ftTime},
    {"TIMESTAMP", ftDateTime},
};

// A line of 0 or less leaves the line number out of the message.
QString schemaError(const QString& path, int line, const QString& problem)
{
    if (line > 0)
        return QStringLiteral("Esquema de tabla de texto %1 inválido, línea %2: %3").arg(path).arg(line).arg(problem);
    return QStringLiteral("Esquema de tabla de texto %1 inválido: %2").arg(path, problem);
}

// Value of SEPARATOR / DELIMITER: only blanks are trimmed, so a literal tab survives.
QByteArray charValue(const QByteArray& raw)
{
    // For " \t " the spaces are trimmed and "\t" is left; a value made only of blanks and tabs
    // becomes a single tab, and blanks alone become empty.
    qsizetype b = 0, e = raw.size();
    while (b < e && raw[b] == ' ') ++b;
    while (e > b && raw[e - 1] == ' ') --e;
    QByteArray v = raw.mid(b, e - b);
    if (v.isEmpty() || v.trimmed().isEmpty()) {
        if (v.contains('\t')) return QByteArray("\t");
        return {};
    }
    return v;
}

// Interprets a SEPARATOR/DELIMITER value; returns -1 when it names no single character.
int decodeCharValue(const QByteArray& v)
{
    // Named forms match ignoring case: "tab", "\t", "#9", "space" and "#32"; any other single byte
    // stands for itself, and an empty value gives -1.
    const QByteArray u = v.toUpper();
    if (u == "TAB" || u == "\\T" || u == "#9" || v == "\t") return '\t';
    if (u == "SPACE" || u == "#32") return ' ';
    if (v.size() == 1) return static_cast<unsigned char>(v[0]);
    return -1;
}

// Takes zero-padded numbers, so "05" gives 5; *out is left untouched on failure.
bool parseNumber(const QString& s, int* out)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (ok) *out = v;
    return ok;
}

// One FieldN line as found: its number, its line in the file for messages, and its value decoded
// with the CHARSET code page.
struct RawField {
    int number = 0;
    int line = 0;
    QString text;
};

// One reading of a .SCH file: what the lines said so far, and the warnings it gives.
struct SchemaReader {
    // warnings may be null, and then warn() does nothing.
    SchemaReader(const QString& path, QStringList* warningList) : schPath(path), warnings(warningList) {}

    void warn(int line, const QString& what) const
    {
        if (!warnings) return;
        if (line > 0)
            warnings->append(QStringLiteral("Esquema %1, línea %2: %3").arg(schPath).arg(line).arg(what));
        else
            warnings->append(QStringLiteral("Esquema %1: %2").arg(schPath, what));
    }

    // CHARSET first: it decides how the names in every other line are decoded.
    void readCharset(const QList<QByteArray>& lines)
    {
        // The first CHARSET line wins wherever it stands; trimmed() also removes a trailing CR.
        for (const QByteArray& l : lines) {
            const qsizetype eq = l.indexOf('=');
            if (eq > 0 && l.left(eq).trimmed().toUpper() == "CHARSET") {
                s.charset = QString::fromLatin1(l.mid(eq + 1).trimmed());
                break;
            }
        }
        s.charsetCodePage = TextSchema::codePageForCharset(s.charset);
        // A name with no known code page, or one that CodePage cannot provide, is reported;
        // charsetCodePage is reset to 0 and names are decoded as 1252.
        if (!s.charset.isEmpty() && (s.charsetCodePage == 0 || !CodePage::forNumber(s.charsetCodePage))) {
            warn(0, QStringLiteral("CHARSET %1 desconocido; se usa la página de códigos 1252").arg(s.charset));
            s.charsetCodePage = 0;
        }
        cp = CodePage::forNumber(s.charsetCodePage ? s.charsetCodePage : 1252);
        if (!cp) cp = CodePage::windows1252();
    }

    // The [NAME] line, FILETYPE, SEPARATOR, DELIMITER and the FieldN lines as written.
    void readLines(const QList<QByteArray>& lines)
    {
        bool anyContent = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int lineNo = int(i) + 1;
            QByteArray line = lines[i];
            // Handles CR LF files, since lines were split on LF only.
            if (line.endsWith('\r')) line.chop(1);
            const QByteArray t = line.trimmed();
            if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) continue;
            if (t.startsWith('[')) {
                // Only a section line before any other content names the table: "[Clientes]" gives
                // "Clientes", and without ']' the rest of the line is taken.
                if (!anyContent && !sawSection) {
                    sawSection = true;
                    const qsizetype close = t.indexOf(']');
                    s.tableName = cp->decode(t.mid(1, close < 0 ? -1 : close - 1)).trimmed();
                } else {
                    warn(lineNo, QStringLiteral("sección %1 ignorada").arg(QString::fromLatin1(t)));
                }
                anyContent = true;
                continue;
            }
            anyContent = true;
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0) {
                warn(lineNo, QStringLiteral("línea ignorada: falta '='"));
                continue;
            }
            // The key is uppercased so keys match ignoring case; the value goes on untrimmed so
            // charValue can still see a tab.
            readKey(lineNo, line.left(eq).trimmed().toUpper(), line.mid(eq + 1));
        }
    }

    void readKey(int lineNo, const QByteArray& key, const QByteArray& rawValue)
    {
        const QByteArray value = rawValue.trimmed();
        if (key == "FILETYPE") {
            sawFileType = true;
            const QByteArray v = value.toUpper();
            // An unknown FILETYPE leaves s.fixed as it was, which is VARYING unless an earlier
            // FIXED line set it.
            if (v == "FIXED") s.fixed = true;
            else if (v == "VARYING" || v == "DELIMITED") s.fixed = false;
            else warn(lineNo, QStringLiteral("FILETYPE %1 desconocido; se toma VARYING").arg(QString::fromLatin1(value)));
        } else if (key == "SEPARATOR") {
            sawSeparator = true;
            separatorRaw = charValue(rawValue);
            separatorLine = lineNo;
        } else if (key == "DELIMITER") {
            sawDelimiter = true;
            delimiterRaw = charValue(rawValue);
            delimiterLine = lineNo;
        } else if (key.startsWith("FIELD") && key.size() > 5) {
            bool ok = false;
            const int n = key.mid(5).toInt(&ok);
            if (!ok || n <= 0 || n > 9999) {
                warn(lineNo, QStringLiteral("clave %1 ignorada").arg(QString::fromLatin1(key)));
                return;
            }
            if (rawFields.contains(n)) {
                warn(lineNo, QStringLiteral("Field%1 repetido; se usa la primera definición").arg(n));
                return;
            }
            rawFields.insert(n, RawField{n, lineNo, cp->decode(rawValue).trimmed()});
        }
        // CHARSET was read before; COMMENT and unknown keys carry nothing for the engine.
    }

    // VARYING files: the characters between and around values.
    void settleSeparatorAndDelimiter()
    {
        if (sawSeparator) {
            const int c = decodeCharValue(separatorRaw);
            // An empty value falls back to ','; several characters such as "||" give their first
            // byte, '|'.
            if (c < 0 || c == 0) {
                if (separatorRaw.isEmpty())
                    warn(separatorLine, QStringLiteral("SEPARATOR vacío; se usa ','"));
                else
                    warn(separatorLine, QStringLiteral("SEPARATOR %1 no es un carácter; se usa el primero")
                                            .arg(QString::fromLatin1(separatorRaw)));
                s.separator = separatorRaw.isEmpty() ? ',' : separatorRaw[0];
            } else {
                s.separator = char(c);
            }
        } else {
            // Without the key the default separator ',' stays.
            warn(0, QStringLiteral("falta SEPARATOR; se usa ','"));
        }
        if (sawDelimiter) {
            if (delimiterRaw.isEmpty()) {
                // An empty DELIMITER means character fields are not enclosed.
                s.delimiter = 0;
            } else {
                const int c = decodeCharValue(delimiterRaw);
                if (c < 0) {
                    warn(delimiterLine, QStringLiteral("DELIMITER %1 no es un carácter; se usa el primero")
                                            .arg(QString::fromLatin1(delimiterRaw)));
                    s.delimiter = delimiterRaw[0];
                } else {
                    s.delimiter = char(c);
                }
            }
        } else {
            // Without the key the default delimiter '"' stays.
            warn(0, QStringLiteral("falta DELIMITER; se usa '\"'"));
        }
        // The error carries DELIMITER's line, or no line when only the default applies.
        if (s.delimiter != 0 && s.delimiter == s.separator)
            throw EDBEngineError(schemaError(schPath, delimiterLine,
                                             QStringLiteral("el separador y el delimitador son el mismo carácter")));
    }

    // The fields in number order; gaps in the numbering are warned about and closed.
    void readFields()
    {
        // A schema with no FieldN lines is an error, not a warning.
        if (rawFields.isEmpty())
            throw EDBEngineError(schemaError(schPath, 0, QStringLiteral("no define ningún campo (Field1 = ...)")));
        int expected = 1;
        QStringList missing;
        // QMap iterates keys in ascending order: keys 1, 2 and 5 report Field3 and Field4, with at
        // most 10 names listed.
        for (auto it = rawFields.cbegin(); it != rawFields.cend(); ++it) {
            for (; expected < it.key() && missing.size() < 10; ++expected)
                missing.append(QStringLiteral("Field%1").arg(expected));
            expected = it.key() + 1;
        }
        if (!missing.isEmpty())
            warn(0, QStringLiteral("la numeración de campos tiene huecos (falta %1); se toman en orden").arg(missing.join(QStringLiteral(", "))));
        // Fields are appended in key order with the gaps closed, so Field5 above becomes the third
        // field.
        for (const RawField& rf : std::as_const(rawFields))
            readField(rf);
    }

    // "Name,Type,Width,Decimals,Offset"; a name may hold commas when all five parts are there.
    void readField(const RawField& rf)
    {
        // With five or more parts the last four are type, width, decimals and offset: "Apellido,
        // Nombre,CHAR,30,0,10" gives the name "Apellido,Nombre", because each part was trimmed.
        QStringList parts = rf.text.split(QLatin1Char(','));
        for (QString& p : parts) p = p.trimmed();
        QString name, typeText, widthText, decText, offsetText;
        if (parts.size() >= 5) {
            const qsizetype k = parts.size() - 4;
            name = parts.mid(0, k).join(QLatin1Char(','));
            typeText = parts[k];
            widthText = parts[k + 1];
            decText = parts[k + 2];
            offsetText = parts[k + 3];
        } else {
            name = parts.value(0);
            typeText = parts.value(1);
            widthText = parts.value(2);
            decText = parts.value(3);
        }
        FieldDef f;
        readType(rf, typeText, &f);
        const int width = readWidth(rf, widthText, f.type);
        int decimals = 0;
        // An empty decimals part silently means 0; values outside 0 to 30 are warned about and
        // replaced by 0.
        if (!decText.isEmpty() && (!parseNumber(decText, &decimals) || decimals < 0 || decimals > 30)) {
            warn(rf.line, QStringLiteral("decimales %1 no válidos en Field%2; se usa 0").arg(decText).arg(rf.number));
            decimals = 0;
        }
        const int offset = readOffset(rf, offsetText, width);
        f.name = uniqueName(rf, name);
        // Only numeric and string types keep a size, and only ftFloat keeps its decimals.
        const bool sized = isNumericType(f.type) || isStringType(f.type);
        f.size = sized ? width : 0;
        f.decimals = f.type == ftFloat ? decimals : 0;
        s.fields.append(f);
        // widths and offsets stay parallel to fields, index for index.
        s.widths.append(width);
        s.offsets.append(offset);
    }

    void readType(const RawField& rf, const QString& typeText, FieldDef* f) const
    {
        f->type = ftUnknown;
        for (const TypeName& tn : kTypes)
            if (typeText.compare(QLatin1String(tn.name), Qt::CaseInsensitive) == 0) f->type = tn.type;
        if (f->type != ftUnknown) {
            // The written name is kept in uppercase, so NUMBER stays NUMBER although it reads as
            // ftFloat.
            f->nativeType = typeText.toUpper();
            return;
        }
        if (typeText.isEmpty())
            warn(rf.line, QStringLiteral("Field%1 sin tipo; se lee como CHAR").arg(rf.number));
        else
            warn(rf.line, QStringLiteral("tipo %1 desconocido en Field%2; se lee como CHAR").arg(typeText).arg(rf.number));
        f->type = ftString;
        f->nativeType = QStringLiteral("CHAR");
    }

    // A FIXED layout cannot do without a width; a VARYING one takes the type's default.
    int readWidth(const RawField& rf, const QString& widthText, TFieldType type) const
    {
        int width = 0;
        // Widths from 1 to 65535 are accepted.
        if (parseNumber(widthText, &width) && width > 0 && width <= 65535)
            return width;
        const QString problem = widthText.isEmpty() ? QStringLiteral("Field%1 sin ancho").arg(rf.number)
                                                    : QStringLiteral("ancho %1 no válido en Field%2").arg(widthText).arg(rf.number);
        // FILETYPE may come after the field lines, since fields are read only after every line.
        if (s.fixed) throw EDBEngineError(schemaError(schPath, rf.line, problem));
        width = TextSchema::defaultWidth(type);
        warn(rf.line, QStringLiteral("%1; se usa %2").arg(problem).arg(width));
        return width;
    }

    // A FIXED layout needs each field's place within 64 KiB; a VARYING one follows the last field.
    int readOffset(const RawField& rf, const QString& offsetText, int width) const
    {
        int offset = 0;
        if (!parseNumber(offsetText, &offset) || offset < 0) {
            if (s.fixed) {
                const QString problem = offsetText.isEmpty()
                    ? QStringLiteral("Field%1 sin posición (Offset)").arg(rf.number)
                    : QStringLiteral("posición %1 no válida en Field%2").arg(offsetText).arg(rf.number);
                throw EDBEngineError(schemaError(schPath, rf.line, problem));
            }
            // A missing offset in a VARYING file follows the previous field: offset 10 and width 5
            // give 15, capped at the int maximum.
            const qint64 next = s.offsets.isEmpty() ? 0 : qint64(s.offsets.constLast()) + s.widths.constLast();
            offset = int(std::min<qint64>(next, std::numeric_limits<int>::max()));
        }
        // Offset 65530 with width 10 ends at 65540, so the schema is rejected.
        if (s.fixed && qint64(offset) + width > 65536)
            throw EDBEngineError(schemaError(schPath, rf.line,
                                             QStringLiteral("Field%1 termina más allá de 65536 bytes").arg(rf.number)));
        return offset;
    }

    // An empty name becomes FieldN; a repeated one gets _2, _3 ...
    QString uniqueName(const RawField& rf, QString name)
    {
        if (name.isEmpty()) {
            name = QStringLiteral("Field%1").arg(rf.number);
            warn(rf.line, QStringLiteral("Field%1 sin nombre; se llama %2").arg(rf.number).arg(name));
        }
        // Names compare ignoring case: with "Name" taken, "NAME" becomes "NAME_2", or "NAME_3" if
        // that is taken too.
        if (names.contains(name.toUpper())) {
            QString unique;
            for (int k = 2;; ++k) {
                unique = QStringLiteral("%1_%2").arg(name).arg(k);
                if (!names.contains(unique.toUpper())) break;
            }
            warn(rf.line, QStringLiteral("nombre de campo %1 repetido; se llama %2").arg(name, unique));
            name = unique;
        }
        names.insert(name.toUpper());
        return name;
    }

    // FIXED fields that share bytes cannot be written without spoiling each other.
    void checkOverlaps()
    {
        // Indexes are sorted by offset and each neighbouring pair is compared; only the first
        // overlap found is reported.
        QVector<int> order(s.fields.size());
        for (int i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return s.offsets[a] < s.offsets[b]; });
        for (int i = 1; i < order.size(); ++i) {
            const int a = order[i - 1], b = order[i];
            // Offset 0 with width 10 followed by offset 8 overlaps by two bytes.
            if (s.offsets[a] + s.widths[a] > s.offsets[b]) {
                s.readOnlyReason = QStringLiteral("los campos %1 y %2 del esquema se solapan").arg(s.fields[a].name, s.fields[b].name);
                warn(0, s.readOnlyReason + QStringLiteral("; la tabla se abre solo para lectura"));
                break;
            }
        }
    }

    const QString schPath;
    QStringList* const warnings;
    TextSchema s;
    const CodePage* cp = nullptr;
    bool sawSection = false, sawFileType = false, sawSeparator = false, sawDelimiter = false;
    QByteArray separatorRaw, delimiterRaw;
    int separatorLine = 0, delimiterLine = 0;
    // Keyed by field number, so readFields sees the definitions in ascending order.
    QMap<int, RawField> rawFields;
    // Uppercased names already given, for uniqueName.
    QSet<QString> names;
};

} // namespace

// Tries the language-driver table, then dBASE names with three digits after "DB" ("DB866RU0" gives
// 866), then the prefixes that mean 1252, and finally CodePage::fromCpgText.
int TextSchema::codePageForCharset(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return 0;
    for (const CharsetName& c : kCharsets)
        if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.codePage;
    const QString u = n.toUpper();
    // dBASE drivers carry their code page in the name: DB437US0, DB850ES0, DB866RU0 ...
    if (u.size() >= 5 && u.startsWith(QLatin1String("DB")) && u.at(2).isDigit() && u.at(3).isDigit()
        && u.at(4).isDigit())
        return u.mid(2, 3).toInt();
    if (u.startsWith(QLatin1String("DBWIN")) || u.startsWith(QLatin1String("BLLT1"))
        || u.startsWith(QLatin1String("BLWIN")) || u.startsWith(QLatin1String("ANSI")))
        return 1252;
    return CodePage::fromCpgText(n);
}

// Code page 0 and 1252 both give ANSIINTL; a page with no name here is written as its number.
QString TextSchema::charsetForCodePage(int codePage)
{
    switch (codePage) {
    case 0:
    case 1252: return QStringLiteral("ANSIINTL");
    case 437: return QStringLiteral("ascii");
    case 850: return QStringLiteral("intl850");
    case 852: return QStringLiteral("czech");
    case 857: return QStringLiteral("turk");
    case 865: return QStringLiteral("nordan");
    case 866: return QStringLiteral("cyrr");
    case 1250: return QStringLiteral("ANCZECH");
    case 1251: return QStringLiteral("ANCYRR");
    case 65001: return QStringLiteral("UTF-8");
    default: return QString::number(codePage);
    }
}

// Several engine types share one schema name, so ftCurrency is written as FLOAT and reads back as
// ftFloat.
QString TextSchema::typeNameFor(TFieldType t)
{
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: return QStringLiteral("CHAR");
    case ftSmallint: return QStringLiteral("SHORT");
    case ftInteger: case ftWord: case ftAutoInc: return QStringLiteral("LONGINT");
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftLargeint: return QStringLiteral("FLOAT");
    case ftBoolean: return QStringLiteral("BOOL");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("TIMESTAMP");
    default: return {};
    }
}

int TextSchema::defaultWidth(TFieldType t)
{
    switch (t) {
    case ftString: return 255;
    case ftFloat: return 20;
    case ftInteger: return 11;
    case ftSmallint: return 6;
    case ftBoolean: return 1;
    case ftDate: return 10;
    case ftTime: return 12;       // hh:mm:ss.zzz
    case ftDateTime: return 23;   // mm/dd/yyyy hh:mm:ss.zzz
    default: return 20;
    }
}

TextSchema TextSchema::parse(const QByteArray& input, const QString& schPath, QStringList* warnings)
{
    QByteArray bytes = input;
    // The byte order mark is removed before splitting, so it cannot stick to the first line's
    // text.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QList<QByteArray> lines = bytes.split('\n');

    SchemaReader r(schPath, warnings);
    r.readCharset(lines);
    r.readLines(lines);
    if (!r.sawSection)
        r.warn(0, QStringLiteral("falta la línea [%1] al principio").arg(QStringLiteral("NOMBRE")));
    if (!r.sawFileType)
        r.warn(0, QStringLiteral("falta FILETYPE; se toma VARYING"));
    // FIXED files never settle the separator or delimiter, so their warnings and the
    // same-character error cannot come from a FIXED schema.
    if (!r.s.fixed)
        r.settleSeparatorAndDelimiter();
    r.readFields();
    if (r.s.fixed)
        r.checkOverlaps();
    return r.s;
}

QByteArray TextSchema::serialize(int codePage) const
{
    // Falls back to 1252 when the page is 0 or not available.
    const CodePage* cp = CodePage::forNumber(codePage ? codePage : 1252);
    if (!cp) cp = CodePage::windows1252();
    QString out;
    const QString eol = QStringLiteral("\r\n");
    out += QLatin1Char('[') + tableName + QLatin1Char(']') + eol;
    out += QStringLiteral("FILETYPE = ") + (fixed ? QStringLiteral("FIXED") : QStringLiteral("VARYING")) + eol;
    out += QStringLiteral("CHARSET = ") + charsetForCodePage(codePage) + eol;
    if (!fixed) {
        // A delimiter of 0 is written as an empty value, which parse reads back as 0.
        out += QStringLiteral("DELIMITER = ") + (delimiter ? QString(QLatin1Char(delimiter)) : QString()) + eol;
        // Tab and space are written by name, because charValue trims spaces and a literal blank
        // would read back empty.
        out += QStringLiteral("SEPARATOR = ")
            + (separator == '\t' ? QStringLiteral("TAB") : separator == ' ' ? QStringLiteral("SPACE")
                                                          : QString(QLatin1Char(separator)))
            + eol;
    }
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        // Pads to at least two digits: 5 gives "05", while 120 stays "120".
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // Fields are renumbered from 1 by position, whatever numbers they were read with.
        out += QStringLiteral("Field") + QString::number(i + 1) + QStringLiteral(" = ") + f.name
            + QLatin1Char(',') + typeNameFor(f.type) + QLatin1Char(',') + two(widths[i]) + QLatin1Char(',')
            + two(f.decimals) + QLatin1Char(',') + two(offsets[i])
            + eol;
    }
    return cp->encode(out);
}

} // namespace qb
