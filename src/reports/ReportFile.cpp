// Reading and writing the .frf report file: one <report> element with the page, the
// variables and the bands with their objects, each property an attribute. Written through
// QSaveFile (a temporary file renamed over the old one only when complete).
#include "reports/ReportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QSet>
#include <cmath>

namespace qb::reports {

namespace {

// Identifier written into and required on the root element; a file whose root is not "report" with
// exactly this format attribute is refused as not belonging to this program.
const char* const kFormat = "quillbrook-report";

// One row of a two-way table between an enum value and the spelling used in the file, read by
// nameOf() when writing and valueOf() when reading.
template <typename E>
struct Names {
    E value;
    const char* name;
};

constexpr Names<BandKind> kBandNames[] = {
    {BandKind::ReportTitle, "ReportTitle"}, {BandKind::PageHeader, "PageHeader"},
    {BandKind::GroupHeader, "GroupHeader"}, {BandKind::MasterData, "MasterData"},
    {BandKind::GroupFooter, "GroupFooter"}, {BandKind::PageFooter, "PageFooter"},
    {BandKind::Summary, "Summary"}};
constexpr Names<ObjectKind> kObjectNames[] = {
    {ObjectKind::Memo, "Memo"},         {ObjectKind::Line, "Line"},       {ObjectKind::Rectangle, "Rectangle"},
    {ObjectKind::RoundRect, "RoundRect"}, {ObjectKind::Ellipse, "Ellipse"}, {ObjectKind::Picture, "Picture"},
    {ObjectKind::CheckBox, "CheckBox"}, {ObjectKind::BarCode, "BarCode"}};
constexpr Names<HAlign> kHAlignNames[] = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
constexpr Names<VAlign> kVAlignNames[] = {{VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};
// Kinds other programs' reports hold that this engine does not build.
const QStringList kUnsupportedKinds = {"OLE", "RichText", "Chart", "CrossTab", "Dialog"};

// Linear search from value to spelling; a value missing from the table falls back to the first
// row's name instead of failing.
template <typename E, size_t N>
const char* nameOf(const Names<E> (&table)[N], E value)
{
    for (const auto& n : table)
        if (n.value == value) return n.name;
    return table[0].name;
}

// Reverse lookup, case ignored, so "memo" and "MEMO" both match Memo; answers false and leaves
// `value` untouched when no row matches, so callers keep their default or report the error.
template <typename E, size_t N>
bool valueOf(const Names<E> (&table)[N], QStringView name, E& value)
{
    for (const auto& n : table)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            value = n.value;
            return true;
        }
    return false;
}

// Always eight zero-padded hex digits after '#', e.g. 0xFF0000 becomes "#00ff0000"; color() reads
// only this nine-character shape back.
QString colorText(ReportColor c) { return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')); }
// Up to ten significant digits with no trailing zeros, so 12.5 is written "12.5" and
// 1234567.891234 becomes "1234567.891"; more precise values lose digits on a save and reload.
QString numberText(double v) { return QString::number(v, 'g', 10); }
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Parses the XML into a design in one pass; each problem is thrown as a message by fail() or
// checkNames() and turned into a false answer in read(), so helpers never return error codes.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_xml(bytes) {}

    bool read(ReportDesign& design, QString& reason)
    {
        // Every check below throws, so the first fault stops reading; `design` may already hold
        // part of the file, which is why readBytes() passes a scratch design.
        try {
            if (!m_xml.readNextStartElement()) fail(QStringLiteral("no contiene ningún elemento"));
            if (m_xml.name() != u"report" || m_xml.attributes().value(QLatin1String("format")) != QLatin1String(kFormat))
                fail(QStringLiteral("no es un informe de este programa"));
            bool ok = false;
            // A missing or non-numeric version attribute makes toInt() fail; both that and zero or
            // negative versions stop here before any newer-version comparison.
            const int version = m_xml.attributes().value(QLatin1String("version")).toInt(&ok);
            if (!ok || version < 1) fail(QStringLiteral("le falta la versión del formato"));
            if (version > ReportFile::Version)
                fail(QStringLiteral("es de una versión más nueva del formato (%1; este programa lee hasta la %2)")
                         .arg(version).arg(ReportFile::Version));
            // Children are read in file order; a second page element overwrites the first, and
            // unknown elements are skipped with their whole subtree so future additions do not
            // stop older readers.
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == u"page") readPage(design.page);
                else if (m_xml.name() == u"variables") readVariables(design.variables);
                else if (m_xml.name() == u"band") design.bands.push_back(readBand(design.unsupported));
                else m_xml.skipCurrentElement();
            }
            // The stream's own syntax errors end the loop quietly, so they must be checked after
            // it; the reader's message then gets the line prefix from fail().
            if (m_xml.hasError()) fail(m_xml.errorString());
            // Names and group links are checked only once every band is read, since a group footer
            // may come before the header it names.
            checkNames(design);
        } catch (const QString& why) {
            reason = why;
            return false;
        }
        return true;
    }

private:
    // Adds the reader's current line to the message unless it already mentions one, which keeps
    // messages that already carry a line from getting the prefix twice; the QString thrown is
    // caught only in read().
    [[noreturn]] void fail(const QString& why)
    {
        if (m_xml.lineNumber() > 0 && !why.contains(u"línea"))
            throw QStringLiteral("línea %1: %2").arg(m_xml.lineNumber()).arg(why);
        throw why;
    }

    // An absent attribute gives `def`, while a present but empty one gives an empty string, so
    // callers can tell "not written" from "written empty".
    QString text(QLatin1String name, const QString& def = QString()) const
    {
        const auto a = m_xml.attributes();
        return a.hasAttribute(name) ? a.value(name).toString() : def;
    }
    // Absent gives the default; present values must parse, be finite and lie within plus or minus
    // 100000, so "1e6", "nan" or "abc" stop the load.
    double number(QLatin1String name, double def)
    {
        if (!m_xml.attributes().hasAttribute(name)) return def;
        bool ok = false;
        const double v = m_xml.attributes().value(name).toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::fabs(v) > 100000)
            fail(QStringLiteral("el valor de %1 no es un número válido").arg(name));
        return v;
    }
    // Only the exact lowercase spellings written by boolText() are accepted; "True" or "1" stop
    // the load.
    bool flag(QLatin1String name, bool def)
    {
        if (!m_xml.attributes().hasAttribute(name)) return def;
        const auto v = m_xml.attributes().value(name);
        if (v == u"true") return true;
        if (v == u"false") return false;
        fail(QStringLiteral("el valor de %1 debe ser true o false").arg(name));
    }
    // Requires '#' plus eight hex digits, e.g. "#ff000000"; a short form such as "#fff" fails the
    // size test and is rejected without parsing.
    ReportColor color(QLatin1String name, ReportColor def)
    {
        if (!m_xml.attributes().hasAttribute(name)) return def;
        const auto v = m_xml.attributes().value(name);
        bool ok = v.startsWith(u'#') && v.size() == 9;
        const uint c = ok ? v.mid(1).toUInt(&ok, 16) : 0;
        if (!ok) fail(QStringLiteral("el color %1 no es válido").arg(v));
        return c;
    }
    // Enum attribute through a name table: absent gives `def`, an unknown spelling stops the load
    // with the offending value quoted.
    template <typename E, size_t N>
    E choice(const Names<E> (&table)[N], QLatin1String name, E def)
    {
        if (!m_xml.attributes().hasAttribute(name)) return def;
        E value = def;
        if (!valueOf(table, m_xml.attributes().value(name), value))
            fail(QStringLiteral("el valor '%1' de %2 no es válido").arg(m_xml.attributes().value(name), name));
        return value;
    }

    // Attributes that are absent keep the design's current value, except orientation, which counts
    // as landscape only when it reads exactly "landscape", so an absent one sets portrait.
    void readPage(PageDesign& p)
    {
        p.paper = text(QLatin1String("paper"), p.paper);
        p.width = number(QLatin1String("width"), p.width);
        p.height = number(QLatin1String("height"), p.height);
        p.landscape = text(QLatin1String("orientation")) == u"landscape";
        p.marginLeft = number(QLatin1String("left"), p.marginLeft);
        p.marginTop = number(QLatin1String("top"), p.marginTop);
        p.marginRight = number(QLatin1String("right"), p.marginRight);
        p.marginBottom = number(QLatin1String("bottom"), p.marginBottom);
        // Both margin pairs are compared with the shorter side so the area stays positive after
        // rotation; for example 210 by 297 with left 10 and right 10 passes because 20 is less
        // than 210.
        if (p.width <= 0 || p.height <= 0 || p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 ||
            p.marginBottom < 0 || p.marginLeft + p.marginRight >= qMin(p.width, p.height) ||
            p.marginTop + p.marginBottom >= qMin(p.width, p.height))
            fail(QStringLiteral("las medidas de la página no son válidas"));
        // The page's attributes are read but its contents are not, so any children are skipped to
        // leave the reader after the closing tag.
        m_xml.skipCurrentElement();
    }

    void readVariables(QList<ReportVariable>& vars)
    {
        // Only name and expression are taken from each variable; duplicate names are not checked
        // here and stay in file order.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"variable") {
                ReportVariable v{text(QLatin1String("name")), text(QLatin1String("expression"))};
                if (v.name.trimmed().isEmpty()) fail(QStringLiteral("una variable no tiene nombre"));
                vars << v;
            }
            // Called for every child, including variable elements, because readNextStartElement()
            // leaves the reader on the start tag and the next call must begin after its end.
            m_xml.skipCurrentElement();
        }
    }

    // Unknown object kinds do not fail the load: they are recorded as "name (kind)" in
    // `unsupported`, which loadWarning() later lists, and their elements are skipped.
    ReportBand readBand(QStringList& unsupported)
    {
        ReportBand b;
        BandKind kind{};
        // A band with no kind attribute, or an unknown one, stops the load since the engine cannot
        // place it.
        if (!valueOf(kBandNames, m_xml.attributes().value(QLatin1String("kind")), kind))
            fail(QStringLiteral("la banda de tipo '%1' no es válida").arg(m_xml.attributes().value(QLatin1String("kind"))));
        b.kind = kind;
        b.name = text(QLatin1String("name"));
        b.height = number(QLatin1String("height"), b.height);
        if (b.height < 0) fail(QStringLiteral("la altura de la banda %1 no es válida").arg(b.name));
        b.dataLink = text(QLatin1String("dataLink"));
        // Any range other than exactly "current" means All, including an absent attribute, which
        // is how toBytes() leaves it for bands other than MasterData.
        b.range = text(QLatin1String("range")) == u"current" ? DataRange::Current : DataRange::All;
        b.condition = text(QLatin1String("condition"));
        b.group = text(QLatin1String("group"));
        b.stretch = flag(QLatin1String("stretch"), false);
        b.printIf = text(QLatin1String("printIf"));
        // beforePrint lines keep their order; readElementText() consumes up to the end tag, so no
        // skip is needed for them.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"beforePrint") {
                b.beforePrint << m_xml.readElementText();
            } else if (m_xml.name() == u"object") {
                const QString kind = text(QLatin1String("kind"));
                ObjectKind k{};
                if (valueOf(kObjectNames, kind, k)) {
                    b.objects.push_back(readObject(k));
                } else {
                    unsupported << QStringLiteral("%1 (%2)").arg(text(QLatin1String("name")), kind);
                    m_xml.skipCurrentElement();
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return b;
    }

    ReportObject readObject(ObjectKind kind)
    {
        ReportObject o;
        o.kind = kind;
        o.name = text(QLatin1String("name"));
        // Missing coordinates or sizes default to 0; a zero-sized object is accepted, and only
        // negative width or height is refused.
        o.rect = QRectF(number(QLatin1String("x"), 0), number(QLatin1String("y"), 0), number(QLatin1String("width"), 0), number(QLatin1String("height"), 0));
        if (o.rect.width() < 0 || o.rect.height() < 0) fail(QStringLiteral("el objeto %1 tiene medidas negativas").arg(o.name));
        o.fill = color(QLatin1String("fill"), o.fill);
        o.hAlign = choice(kHAlignNames, QLatin1String("align"), o.hAlign);
        o.vAlign = choice(kVAlignNames, QLatin1String("valign"), o.vAlign);
        o.wordWrap = flag(QLatin1String("wordWrap"), o.wordWrap);
        o.stretch = flag(QLatin1String("stretch"), o.stretch);
        o.rightToLeft = flag(QLatin1String("rightToLeft"), o.rightToLeft);
        o.displayFormat = text(QLatin1String("format"));
        o.printIf = text(QLatin1String("printIf"));
        o.lineWidth = number(QLatin1String("lineWidth"), o.lineWidth);
        o.cornerRadius = number(QLatin1String("cornerRadius"), o.cornerRadius);
        o.pictureFile = text(QLatin1String("pictureFile"));
        o.keepAspect = flag(QLatin1String("keepAspect"), o.keepAspect);
        // Read as a double through number() for its range checks, then truncated toward zero, so
        // "3.7" becomes type 3.
        o.barcodeType = int(number(QLatin1String("barcodeType"), o.barcodeType));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"text") {
                o.text = m_xml.readElementText();
            } else if (m_xml.name() == u"beforePrint") {
                o.beforePrint << m_xml.readElementText();
            } else if (m_xml.name() == u"font") {
                o.font.family = text(QLatin1String("family"), o.font.family);
                // The size is truncated before the range check, so "0.5" becomes 0 and is refused,
                // while "500.9" becomes 500 and passes.
                o.font.pointSize = int(number(QLatin1String("size"), o.font.pointSize));
                if (o.font.pointSize < 1 || o.font.pointSize > 500)
                    fail(QStringLiteral("el tamaño de letra de %1 no es válido").arg(o.name));
                o.font.bold = flag(QLatin1String("bold"), false);
                o.font.italic = flag(QLatin1String("italic"), false);
                o.font.underline = flag(QLatin1String("underline"), false);
                o.font.color = color(QLatin1String("color"), o.font.color);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"frame") {
                // Every side defaults to false when absent, the same rule the font flags follow.
                o.frame.left = flag(QLatin1String("left"), false);
                o.frame.top = flag(QLatin1String("top"), false);
                o.frame.right = flag(QLatin1String("right"), false);
                o.frame.bottom = flag(QLatin1String("bottom"), false);
                o.frame.width = number(QLatin1String("width"), o.frame.width);
                o.frame.color = color(QLatin1String("color"), o.frame.color);
                m_xml.skipCurrentElement();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return o;
    }

    // Band names must be unique among bands and object names unique across the whole report, not
    // just within a band, comparing upper-cased, so "Total" and "TOTAL" clash; these throws skip
    // fail(), so no line is named.
    void checkNames(const ReportDesign& d)
    {
        QSet<QString> bands, objects;
        for (const ReportBand& b : d.bands) {
            if (b.name.isEmpty()) throw QStringLiteral("una banda no tiene nombre");
            if (bands.contains(b.name.toUpper())) throw QStringLiteral("hay dos bandas llamadas %1").arg(b.name);
            bands << b.name.toUpper();
            for (const ReportObject& o : b.objects) {
                if (o.name.isEmpty()) throw QStringLiteral("un objeto de la banda %1 no tiene nombre").arg(b.name);
                if (objects.contains(o.name.toUpper())) throw QStringLiteral("hay dos objetos llamados %1").arg(o.name);
                objects << o.name.toUpper();
            }
        }
        // A group footer's group must name a band that exists and is a GroupHeader; a footer
        // pointing at another footer or a data band is refused.
        for (const ReportBand& b : d.bands)
            if (b.kind == BandKind::GroupFooter) {
                const ReportBand* h = d.findBand(b.group);
                if (!h || h->kind != BandKind::GroupHeader)
                    throw QStringLiteral("el pie de grupo %1 no nombra una cabecera de grupo").arg(b.name);
            }
    }

    QXmlStreamReader m_xml;
};

// Writes an attribute only when it differs from a default-constructed object, so the reader's
// defaults must stay equal to those of ReportObject or absent values change meaning on reload.
void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // Compared field by field below to decide which attributes to omit.
    const ReportObject def;
    w.writeStartElement(QStringLiteral("object"));
    w.writeAttribute(QStringLiteral("kind"), QLatin1String(nameOf(kObjectNames, o.kind)));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), numberText(o.rect.x()));
    w.writeAttribute(QStringLiteral("y"), numberText(o.rect.y()));
    w.writeAttribute(QStringLiteral("width"), numberText(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), numberText(o.rect.height()));
    if (o.fill != def.fill) w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
    if (o.hAlign != def.hAlign) w.writeAttribute(QStringLiteral("align"), QLatin1String(nameOf(kHAlignNames, o.hAlign)));
    if (o.vAlign != def.vAlign) w.writeAttribute(QStringLiteral("valign"), QLatin1String(nameOf(kVAlignNames, o.vAlign)));
    if (o.wordWrap != def.wordWrap) w.writeAttribute(QStringLiteral("wordWrap"), boolText(o.wordWrap));
    if (o.stretch != def.stretch) w.writeAttribute(QStringLiteral("stretch"), boolText(o.stretch));
    if (o.rightToLeft != def.rightToLeft) w.writeAttribute(QStringLiteral("rightToLeft"), boolText(o.rightToLeft));
    if (!o.displayFormat.isEmpty()) w.writeAttribute(QStringLiteral("format"), o.displayFormat);
    if (!o.printIf.isEmpty()) w.writeAttribute(QStringLiteral("printIf"), o.printIf);
    if (o.lineWidth != def.lineWidth) w.writeAttribute(QStringLiteral("lineWidth"), numberText(o.lineWidth));
    // Corner radius, picture settings and barcode type are written for their own kinds whatever
    // their value and omitted for other kinds.
    if (o.kind == ObjectKind::RoundRect) w.writeAttribute(QStringLiteral("cornerRadius"), numberText(o.cornerRadius));
    if (o.kind == ObjectKind::Picture) {
        if (!o.pictureFile.isEmpty()) w.writeAttribute(QStringLiteral("pictureFile"), o.pictureFile);
        w.writeAttribute(QStringLiteral("keepAspect"), boolText(o.keepAspect));
    }
    if (o.kind == ObjectKind::BarCode) w.writeAttribute(QStringLiteral("barcodeType"), QString::number(o.barcodeType));
    if (!o.text.isEmpty()) w.writeTextElement(QStringLiteral("text"), o.text);
    // writeEmptyElement() still accepts attributes until the next element starts, so the font's
    // attributes land on it; bold, italic and underline appear only when true, as the reader takes
    // absence as false.
    if (o.font != def.font) {
        w.writeEmptyElement(QStringLiteral("font"));
        w.writeAttribute(QStringLiteral("family"), o.font.family);
        w.writeAttribute(QStringLiteral("size"), QString::number(o.font.pointSize));
        if (o.font.bold) w.writeAttribute(QStringLiteral("bold"), boolText(true));
        if (o.font.italic) w.writeAttribute(QStringLiteral("italic"), boolText(true));
        if (o.font.underline) w.writeAttribute(QStringLiteral("underline"), boolText(true));
        if (o.font.color != kBlack) w.writeAttribute(QStringLiteral("color"), colorText(o.font.color));
    }
    // When any frame field differs, all six attributes are written, so the reader never mixes file
    // values with defaults for a frame.
    if (o.frame != def.frame) {
        w.writeEmptyElement(QStringLiteral("frame"));
        w.writeAttribute(QStringLiteral("left"), boolText(o.frame.left));
        w.writeAttribute(QStringLiteral("top"), boolText(o.frame.top));
        w.writeAttribute(QStringLiteral("right"), boolText(o.frame.right));
        w.writeAttribute(QStringLiteral("bottom"), boolText(o.frame.bottom));
        w.writeAttribute(QStringLiteral("width"), numberText(o.frame.width));
        w.writeAttribute(QStringLiteral("color"), colorText(o.frame.color));
    }
    for (const QString& line : o.beforePrint) w.writeTextElement(QStringLiteral("beforePrint"), line);
    w.writeEndElement();
}

} // namespace

// Checks the start of the bytes before parsing so that a binary report from another program gets
// its own message instead of an XML error; `design` changes only on success.
bool ReportFile::readBytes(const QByteArray& bytes, const QString& name, ReportDesign& design, QString& error)
{
    // Another program's reports are binary: no XML declaration or element at the start.
    QByteArray head = bytes.left(64);
    // A UTF-8 byte order mark and surrounding blanks are removed from the sample only, not from
    // the bytes given to the reader.
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    head = head.trimmed();
    if (bytes.isEmpty()) {
        error = QStringLiteral("%1: el archivo está vacío").arg(name);
        return false;
    }
    // Only the first non-blank character of the first 64 bytes is checked, so any text not
    // starting with '<' is treated as binary.
    if (!head.startsWith('<')) {
        error = QStringLiteral("%1: es un informe binario de otro programa, no un informe de este programa").arg(name);
        return false;
    }
    ReportDesign loaded;
    QString reason;
    Reader reader(bytes);
    // Parsing goes into a scratch design so a failure halfway leaves the caller's design
    // unchanged; the reason gets the file name in front.
    if (!reader.read(loaded, reason)) {
        error = QStringLiteral("%1: %2").arg(name, reason);
        return false;
    }
    design = std::move(loaded);
    return true;
}

bool ReportFile::read(const QString& path, ReportDesign& design, QString& error)
{
    QFile file(path);
    // Checked before opening so a missing path, or one naming a folder, gets its own message
    // rather than the open error.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1: el archivo no existe").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: no se puede leer (%2)").arg(path, file.errorString());
        return false;
    }
    // Files over 64 MiB are refused before readAll() so an unrelated large file is not loaded
    // whole into memory.
    if (file.size() > 64 * 1024 * 1024) {
        error = QStringLiteral("%1: el archivo es demasiado grande para ser un informe").arg(path);
        return false;
    }
    return readBytes(file.readAll(), path, design, error);
}

// Serialises in the order the reader expects (page, variables, then bands) with one-space
// indentation; the page always carries every attribute, while variables appear only when there are
// some.
QByteArray ReportFile::toBytes(const ReportDesign& d)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("format"), QLatin1String(kFormat));
    w.writeAttribute(QStringLiteral("version"), QString::number(Version));
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), d.page.paper);
    w.writeAttribute(QStringLiteral("width"), numberText(d.page.width));
    w.writeAttribute(QStringLiteral("height"), numberText(d.page.height));
    w.writeAttribute(QStringLiteral("orientation"), d.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), numberText(d.page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), numberText(d.page.marginTop));
    w.writeAttribute(QStringLiteral("right"), numberText(d.page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), numberText(d.page.marginBottom));
    if (!d.variables.isEmpty()) {
        w.writeStartElement(QStringLiteral("variables"));
        for (const ReportVariable& v : d.variables) {
            w.writeEmptyElement(QStringLiteral("variable"));
            w.writeAttribute(QStringLiteral("name"), v.name);
            w.writeAttribute(QStringLiteral("expression"), v.expression);
        }
        w.writeEndElement();
    }
    for (const ReportBand& b : d.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("kind"), QLatin1String(nameOf(kBandNames, b.kind)));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), numberText(b.height));
        if (!b.dataLink.isEmpty()) w.writeAttribute(QStringLiteral("dataLink"), b.dataLink);
        // Range is written for MasterData bands only; other kinds are read back with the All
        // default.
        if (b.kind == BandKind::MasterData)
            w.writeAttribute(QStringLiteral("range"), b.range == DataRange::Current ? QStringLiteral("current") : QStringLiteral("all"));
        if (!b.condition.isEmpty()) w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (!b.group.isEmpty()) w.writeAttribute(QStringLiteral("group"), b.group);
        if (b.stretch) w.writeAttribute(QStringLiteral("stretch"), boolText(true));
        if (!b.printIf.isEmpty()) w.writeAttribute(QStringLiteral("printIf"), b.printIf);
        for (const QString& line : b.beforePrint) w.writeTextElement(QStringLiteral("beforePrint"), line);
        for (const ReportObject& o : b.objects) writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The old file is replaced only when every byte is written and commit() succeeds; on any failure
// the old file stays and the temporary one is dropped.
bool ReportFile::write(const QString& path, const ReportDesign& design, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1: no se puede escribir (%2)").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = toBytes(design);
    // A short write is treated like a failed commit, so a partly written report never replaces the
    // old one.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("%1: no se puede escribir (%2)").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

// Starter design: a page header showing the Título variable, an empty data band and a page footer
// with the page number and count; because the footer uses TOTALPAGES, a run holds pages until the
// count is known unless the sink takes them as made.
ReportDesign ReportFile::blank()
{
    ReportDesign d;
    // The expression is an empty text literal, so the title prints blank until a value comes from
    // outside, which the pre-renderer applies before the report's own variables.
    d.variables << ReportVariable{QStringLiteral("Título"), QStringLiteral("''")};   // the caller sets it
    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("Cabecera");
    header.height = 12;
    ReportObject title;
    title.name = QStringLiteral("memTitulo");
    // Spans 190 units from the left edge, the width between typical margins, with the text centred
    // across it.
    title.rect = QRectF(0, 0, 190, 8);
    title.text = QStringLiteral("[Título]");
    title.font.pointSize = 14;
    title.font.bold = true;
    title.hAlign = HAlign::Center;
    header.objects.push_back(title);
    d.bands.push_back(header);
    ReportBand data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Datos");
    data.height = 6;
    d.bands.push_back(data);
    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.name = QStringLiteral("Pie");
    footer.height = 8;
    ReportObject page;
    page.name = QStringLiteral("memPagina");
    // Placed 2 units down inside the 8-unit footer and aligned right, so the page text ends at the
    // right edge of the 190-unit span.
    page.rect = QRectF(0, 2, 190, 5);
    page.text = QStringLiteral("Pag. [PAGE#] de [TOTALPAGES]");
    page.hAlign = HAlign::Right;
    page.font.pointSize = 8;
    footer.objects.push_back(page);
    d.bands.push_back(footer);
    return d;
}

} // namespace qb::reports
