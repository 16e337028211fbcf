// Property rows and their text forms: numbers in mm with a point or a comma, "Sí"/"No",
// colours as #AARRGGBB or "ninguno", alignments and band kinds by their Spanish names.
#include "reportdesigner/ObjectProperties.h"
#include "reportdesigner/DesignEdits.h"
#include "reports/Expression.h"

#include <cmath>

namespace qb::reportdesigner {

using namespace reports;

namespace {

// Shows up to ten significant digits with no trailing zeros, so 12.5 shows as "12.5" and 20 as
// "20"; both the rows and the range messages of toNumber use it.
QString num(double v) { return QString::number(v, 'g', 10); }
QString yesNo(bool b) { return b ? QStringLiteral("Sí") : QStringLiteral("No"); }
QString colorText(ReportColor c)
{
    // kNoColor is tested first and shown as "ninguno"; any other value is written as eight
    // upper-case hex digits padded with zeros, so 0xFFFF0000 becomes "#FFFF0000", which is the
    // form toColor reads back.
    return c == kNoColor ? QStringLiteral("ninguno") : QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}
// The position in each list is the enum value: objectRows shows kHAligns[int(hAlign)] and
// setObject stores HAlign(toChoice(...)). The entries must therefore keep the order of HAlign and
// VAlign, and stay in lower case because toChoice compares lower-cased input.
const QStringList kHAligns = {QStringLiteral("izquierda"), QStringLiteral("centro"), QStringLiteral("derecha")};
const QStringList kVAligns = {QStringLiteral("arriba"), QStringLiteral("medio"), QStringLiteral("abajo")};

// Reading values; each throws the message of a refusal.
double toNumber(const QString& text, double min, double max)
{
    bool ok = false;
    QString t = text.trimmed();
    // A decimal comma is turned into a point first, so "12,5" reads as 12.5, while "1.234,5"
    // becomes "1.234.5" and is refused.
    t.replace(u',', u'.');
    const double v = t.toDouble(&ok);
    // A parsed value that is not finite is refused like text that is not a number; the message
    // quotes the text as typed, untrimmed.
    if (!ok || !std::isfinite(v)) throw QStringLiteral("'%1' no es un número.").arg(text);
    // Bounds are inclusive: with min 0 and max 20, "20" passes and "20,01" is refused with "El
    // valor debe estar entre 0 y 20."
    if (v < min || v > max) throw QStringLiteral("El valor debe estar entre %1 y %2.").arg(num(min), num(max));
    return v;
}
bool toBool(const QString& text)
{
    const QString t = text.trimmed().toLower();
    // Matching is on the trimmed, lower-cased text, so " SÍ " and "True" both count as yes;
    // anything outside the two sets, empty text included, is refused.
    if (t == u"sí" || t == u"si" || t == u"s" || t == u"true" || t == u"1") return true;
    if (t == u"no" || t == u"n" || t == u"false" || t == u"0") return false;
    throw QStringLiteral("Escriba Sí o No.");
}
ReportColor toColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(u"ninguno", Qt::CaseInsensitive) == 0) return kNoColor;
    // Only "#" followed by six or eight more characters passes this step; the hex read of the rest
    // then decides, so "#12345G" fails with the same message.
    bool ok = t.startsWith(u'#') && (t.size() == 7 || t.size() == 9);
    uint v = ok ? t.mid(1).toUInt(&ok, 16) : 0;
    if (!ok) throw QStringLiteral("'%1' no es un color: escriba #RRGGBB, #AARRGGBB o ninguno.").arg(text);
    // Six digits are made opaque: "#FF0000" reads as 0x00FF0000 and gets 0xFF000000 or-ed in,
    // giving 0xFFFF0000. Eight digits keep the alpha as given, so "#00FF0000" keeps alpha 00.
    if (t.size() == 7) v |= 0xff000000u;
    return v;
}
int toChoice(const QString& text, const QStringList& choices)
{
    // The answer is the index in `choices`, so "Centro" and " derecha " read as 1 and 2 against
    // kHAligns; the refusal lists the accepted words.
    const int i = int(choices.indexOf(text.trimmed().toLower()));
    if (i < 0) throw QStringLiteral("Escriba uno de: %1.").arg(choices.join(QStringLiteral(", ")));
    return i;
}
// An expression field (print-if, group condition, the data of a bar code or check box)
// must parse; empty is allowed.
QString checkedExpression(const QString& text)
{
    // Blank or whitespace-only text is kept as given without parsing, and text that parses is also
    // returned untrimmed, so what the user typed is what gets stored.
    if (text.trimmed().isEmpty()) return text;
    try {
        Expression::parse(text);
    } catch (const ExprError& e) {
        // The parser's position is shown one-based, and a negative one is shown as 1, so an error
        // at position 0 reads "posición 1".
        throw QStringLiteral("Error en la posición %1 de la expresión: %2").arg(qMax(0, e.position()) + 1).arg(e.message());
    }
    return text;
}

void checkName(const ReportDesign& d, const QString& current, const QString& wanted)
{
    const QString n = wanted.trimmed();
    if (n.isEmpty()) throw QStringLiteral("El nombre no puede quedar vacío.");
    // Keeping the same name, or changing only its case, skips the lookup, so an item is never
    // refused for clashing with itself. Any other name is refused when findBand or findObject
    // finds something, because bands and objects share one set of names.
    if (n.compare(current, Qt::CaseInsensitive) != 0 && (d.findBand(n) || d.findObject(n)))
        throw QStringLiteral("Ya hay un objeto o una banda llamada %1.").arg(n);
}

// The `key` of each row is the string setObject dispatches on, so a row added here needs a
// matching branch there, or its edits are refused as an unknown property.
QList<PropertyRow> objectRows(const ReportObject& o)
{
    QList<PropertyRow> rows = {
        {QStringLiteral("name"), QStringLiteral("Nombre"), o.name},
        {QStringLiteral("x"), QStringLiteral("Izquierda (mm)"), num(o.rect.x())},
        {QStringLiteral("y"), QStringLiteral("Arriba (mm)"), num(o.rect.y())},
        {QStringLiteral("width"), QStringLiteral("Ancho (mm)"), num(o.rect.width())},
        {QStringLiteral("height"), QStringLiteral("Alto (mm)"), num(o.rect.height())},
        {QStringLiteral("text"), o.kind == ObjectKind::Memo ? QStringLiteral("Texto") : QStringLiteral("Expresión"), o.text},
    };
    const bool memo = o.kind == ObjectKind::Memo;
    // Font rows appear only for memos, bar codes and check boxes; every other kind lists no font.
    if (memo || o.kind == ObjectKind::BarCode || o.kind == ObjectKind::CheckBox) {
        rows << PropertyRow{QStringLiteral("fontFamily"), QStringLiteral("Letra"), o.font.family}
             << PropertyRow{QStringLiteral("fontSize"), QStringLiteral("Tamaño de letra"), QString::number(o.font.pointSize)}
             << PropertyRow{QStringLiteral("bold"), QStringLiteral("Negrita"), yesNo(o.font.bold)}
             << PropertyRow{QStringLiteral("italic"), QStringLiteral("Cursiva"), yesNo(o.font.italic)}
             << PropertyRow{QStringLiteral("underline"), QStringLiteral("Subrayado"), yesNo(o.font.underline)}
             << PropertyRow{QStringLiteral("fontColor"), QStringLiteral("Color de letra"), colorText(o.font.color)};
    }
    if (memo) {
        rows << PropertyRow{QStringLiteral("align"), QStringLiteral("Alineación"), kHAligns[int(o.hAlign)]}
             << PropertyRow{QStringLiteral("valign"), QStringLiteral("Alineación vertical"), kVAligns[int(o.vAlign)]}
             << PropertyRow{QStringLiteral("wordWrap"), QStringLiteral("Ajustar líneas"), yesNo(o.wordWrap)}
             << PropertyRow{QStringLiteral("stretch"), QStringLiteral("Crecer con el texto"), yesNo(o.stretch)}
             << PropertyRow{QStringLiteral("format"), QStringLiteral("Formato"), o.displayFormat};
    }
    rows << PropertyRow{QStringLiteral("fill"), QStringLiteral("Relleno"), colorText(o.fill)};
    // Memos and pictures get the four frame sides and a frame width; every other kind gets a
    // single line width instead. Fill and line colour are listed for all kinds.
    if (memo || o.kind == ObjectKind::Picture) {
        rows << PropertyRow{QStringLiteral("frameLeft"), QStringLiteral("Marco izquierdo"), yesNo(o.frame.left)}
             << PropertyRow{QStringLiteral("frameTop"), QStringLiteral("Marco superior"), yesNo(o.frame.top)}
             << PropertyRow{QStringLiteral("frameRight"), QStringLiteral("Marco derecho"), yesNo(o.frame.right)}
             << PropertyRow{QStringLiteral("frameBottom"), QStringLiteral("Marco inferior"), yesNo(o.frame.bottom)}
             << PropertyRow{QStringLiteral("frameWidth"), QStringLiteral("Grosor del marco (mm)"), num(o.frame.width)};
    } else {
        rows << PropertyRow{QStringLiteral("lineWidth"), QStringLiteral("Grosor de línea (mm)"), num(o.lineWidth)};
    }
    rows << PropertyRow{QStringLiteral("frameColor"), QStringLiteral("Color de línea"), colorText(o.frame.color)};
    if (o.kind == ObjectKind::RoundRect)
        rows << PropertyRow{QStringLiteral("cornerRadius"), QStringLiteral("Radio de esquina (mm)"), num(o.cornerRadius)};
    if (o.kind == ObjectKind::Picture)
        rows << PropertyRow{QStringLiteral("pictureFile"), QStringLiteral("Archivo de imagen"), o.pictureFile}
             << PropertyRow{QStringLiteral("keepAspect"), QStringLiteral("Mantener proporción"), yesNo(o.keepAspect)};
    if (o.kind == ObjectKind::BarCode)
        rows << PropertyRow{QStringLiteral("barcodeType"), QStringLiteral("Tipo de código"), QString::number(o.barcodeType)};
    rows << PropertyRow{QStringLiteral("printIf"), QStringLiteral("Imprimir si"), o.printIf};
    return rows;
}

QList<PropertyRow> bandRows(const ReportBand& b)
{
    QList<PropertyRow> rows = {
        {QStringLiteral("name"), QStringLiteral("Nombre"), b.name},
        {QStringLiteral("height"), QStringLiteral("Alto (mm)"), num(b.height)},
    };
    // "Solo el registro actual" is a yes/no view of the band's range: it shows yes only for
    // DataRange::Current, and setBand stores "No" as DataRange::All.
    if (b.kind == BandKind::MasterData)
        rows << PropertyRow{QStringLiteral("dataLink"), QStringLiteral("Enlace de datos"), b.dataLink}
             << PropertyRow{QStringLiteral("currentOnly"), QStringLiteral("Solo el registro actual"), yesNo(b.range == DataRange::Current)};
    if (b.kind == BandKind::GroupHeader)
        rows << PropertyRow{QStringLiteral("condition"), QStringLiteral("Condición"), b.condition};
    if (b.kind == BandKind::GroupFooter) rows << PropertyRow{QStringLiteral("group"), QStringLiteral("Grupo"), b.group};
    rows << PropertyRow{QStringLiteral("stretch"), QStringLiteral("Crecer con el texto"), yesNo(b.stretch)}
         << PropertyRow{QStringLiteral("printIf"), QStringLiteral("Imprimir si"), b.printIf};
    return rows;
}

QList<PropertyRow> pageRows(const PageDesign& p)
{
    return {
        {QStringLiteral("paper"), QStringLiteral("Papel"), p.paper},
        {QStringLiteral("pageWidth"), QStringLiteral("Ancho del papel (mm)"), num(p.width)},
        {QStringLiteral("pageHeight"), QStringLiteral("Alto del papel (mm)"), num(p.height)},
        {QStringLiteral("landscape"), QStringLiteral("Apaisado"), yesNo(p.landscape)},
        {QStringLiteral("marginLeft"), QStringLiteral("Margen izquierdo (mm)"), num(p.marginLeft)},
        {QStringLiteral("marginTop"), QStringLiteral("Margen superior (mm)"), num(p.marginTop)},
        {QStringLiteral("marginRight"), QStringLiteral("Margen derecho (mm)"), num(p.marginRight)},
        {QStringLiteral("marginBottom"), QStringLiteral("Margen inferior (mm)"), num(p.marginBottom)},
    };
}

// Each key writes straight into the copied PageDesign; an unknown key or a refused value throws
// before the margin check is reached.
void setPage(PageDesign& p, const QString& key, const QString& v)
{
    if (key == u"paper") p.paper = v.trimmed();
    else if (key == u"pageWidth") p.width = toNumber(v, 10, 2000);
    else if (key == u"pageHeight") p.height = toNumber(v, 10, 2000);
    else if (key == u"landscape") p.landscape = toBool(v);
    else if (key == u"marginLeft") p.marginLeft = toNumber(v, 0, 500);
    else if (key == u"marginTop") p.marginTop = toNumber(v, 0, 500);
    else if (key == u"marginRight") p.marginRight = toNumber(v, 0, 500);
    else if (key == u"marginBottom") p.marginBottom = toNumber(v, 0, 500);
    else throw QStringLiteral("Propiedad desconocida: %1.").arg(key);
    // The file reader's rule: the margins leave room on the sheet either way round.
    const double side = qMin(p.width, p.height);
    // The check runs after every key, so shrinking the paper can be refused too. On a 210 × 297
    // sheet the smaller side is 210, and left 100 plus right 110 reach 210, so that pair is
    // refused. Landscape does not change the test because the smaller side is used.
    if (p.marginLeft + p.marginRight >= side || p.marginTop + p.marginBottom >= side)
        throw QStringLiteral("Los márgenes no dejan espacio en el papel.");
}

void setObject(const ReportDesign& d, ReportObject& o, const QString& key, const QString& v)
{
    if (key == u"name") {
        // The name is checked before it is assigned, and the stored name is trimmed.
        checkName(d, o.name, v);
        o.name = v.trimmed();
    } else if (key == u"x") o.rect.moveLeft(toNumber(v, 0, 2000));
    else if (key == u"y") o.rect.moveTop(toNumber(v, 0, 2000));
    else if (key == u"width") o.rect.setWidth(toNumber(v, 0, 2000));
    else if (key == u"height") o.rect.setHeight(toNumber(v, 0, 2000));
    else if (key == u"text") o.text = o.kind == ObjectKind::Memo ? v : checkedExpression(v);
    else if (key == u"fontFamily") {
        // A font name made only of spaces is refused; the family is stored trimmed.
        if (v.trimmed().isEmpty()) throw QStringLiteral("Escriba el nombre de la letra.");
        o.font.family = v.trimmed();
    } else if (key == u"fontSize") o.font.pointSize = int(toNumber(v, 1, 500));
    else if (key == u"bold") o.font.bold = toBool(v);
    else if (key == u"italic") o.font.italic = toBool(v);
    else if (key == u"underline") o.font.underline = toBool(v);
    else if (key == u"fontColor") o.font.color = toColor(v);
    else if (key == u"align") o.hAlign = HAlign(toChoice(v, kHAligns));
    else if (key == u"valign") o.vAlign = VAlign(toChoice(v, kVAligns));
    else if (key == u"wordWrap") o.wordWrap = toBool(v);
    else if (key == u"stretch") o.stretch = toBool(v);
    else if (key == u"format") o.displayFormat = v;
    else if (key == u"fill") o.fill = toColor(v);
    else if (key == u"frameLeft") o.frame.left = toBool(v);
    else if (key == u"frameTop") o.frame.top = toBool(v);
    else if (key == u"frameRight") o.frame.right = toBool(v);
    else if (key == u"frameBottom") o.frame.bottom = toBool(v);
    else if (key == u"frameWidth") o.frame.width = toNumber(v, 0, 20);
    else if (key == u"frameColor") o.frame.color = toColor(v);
    else if (key == u"lineWidth") o.lineWidth = toNumber(v, 0, 20);
    else if (key == u"cornerRadius") o.cornerRadius = toNumber(v, 0, 100);
    else if (key == u"pictureFile") o.pictureFile = v.trimmed();
    else if (key == u"keepAspect") o.keepAspect = toBool(v);
    else if (key == u"barcodeType") o.barcodeType = int(toNumber(v, 1, 200));
    else if (key == u"printIf") o.printIf = checkedExpression(v);
    else throw QStringLiteral("Propiedad desconocida: %1.").arg(key);
}

void setBand(ReportDesign& d, ReportBand& b, const QString& key, const QString& v)
{
    if (key == u"name") {
        checkName(d, b.name, v);
        // The old name is kept so that the footers that pointed at it can be found after the
        // rename.
        const QString old = b.name;
        b.name = v.trimmed();
        // Group footers follow their header's new name.
        for (ReportBand& f : d.bands)
            if (f.kind == BandKind::GroupFooter && f.group.compare(old, Qt::CaseInsensitive) == 0) f.group = b.name;
    } else if (key == u"height") b.height = toNumber(v, 0, 2000);
    else if (key == u"dataLink") b.dataLink = v.trimmed();
    else if (key == u"currentOnly") b.range = toBool(v) ? DataRange::Current : DataRange::All;
    else if (key == u"condition") b.condition = checkedExpression(v);
    else if (key == u"group") {
        // A footer may point only at an existing group header, looked up by the trimmed text.
        const ReportBand* h = d.findBand(v.trimmed());
        if (!h || h->kind != BandKind::GroupHeader) throw QStringLiteral("%1 no es un encabezado de grupo.").arg(v.trimmed());
        // The name is stored as the header holds it, not as it was typed.
        b.group = h->name;
    } else if (key == u"stretch") b.stretch = toBool(v);
    else if (key == u"printIf") b.printIf = checkedExpression(v);
    else throw QStringLiteral("Propiedad desconocida: %1.").arg(key);
}

} // namespace

QList<PropertyRow> propertiesOf(const ReportDesign& design, const QString& name)
{
    // An object is looked up before a band with the same name.
    if (const ReportObject* o = design.findObject(name)) return objectRows(*o);
    if (const ReportBand* b = design.findBand(name)) return bandRows(*b);
    // An empty name means the page, but only after the object and band lookups found nothing; any
    // other unknown name gives no rows.
    if (name.isEmpty()) return pageRows(design.page);
    return {};
}

bool setDesignProperty(ReportDesign& design, const QString& name, const QString& key, const QString& value, QString& error)
{
    // Every setter works on this copy, and the copy replaces `design` only after the setter
    // returns. A refusal thrown halfway, such as the margin check after a page value has already
    // been written, therefore leaves `design` as it was.
    ReportDesign changed = design;
    try {
        // The lookup follows the same object, band, page order as propertiesOf, so the target is
        // the item whose rows were shown.
        if (ReportObject* o = changed.findObject(name)) setObject(changed, *o, key, value);
        else if (ReportBand* b = changed.findBand(name)) setBand(changed, *b, key, value);
        else if (name.isEmpty()) setPage(changed.page, key, value);
        else throw QStringLiteral("No existe el objeto %1.").arg(name);
    } catch (const QString& why) {
        // Every refusal in these setters is thrown as a QString message, which becomes `error`;
        // anything else thrown passes through uncaught.
        error = why;
        return false;
    }
    design = std::move(changed);
    return true;
}

} // namespace qb::reportdesigner
