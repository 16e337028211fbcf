// The report model: a page, its bands in print order and the objects on each band, plus the
// report's variables. Plain values with no widgets and no painting: the file reader builds
// it, the pre-renderer reads it, and code (the column report) may build one directly.
// Geometry is in millimetres; an object's rectangle is relative to its band's top-left.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace qb::reports {

// Paper and margins in millimetres; width and height are the portrait sheet.
struct PageDesign {
    QString paper = QStringLiteral("A4");   // a name for the user; the size is what counts
    double width = 210.0;
    double height = 297.0;
    bool landscape = false;
    double marginLeft = 10.0, marginTop = 10.0, marginRight = 10.0, marginBottom = 10.0;

    friend bool operator==(const PageDesign&, const PageDesign&) = default;
};

// Colours are 0xAARRGGBB; 0 is "none" (transparent).
using ReportColor = quint32;
constexpr ReportColor kBlack = 0xff000000u;
constexpr ReportColor kNoColor = 0u;

struct ReportFont {
    QString family = QStringLiteral("Arial");
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    ReportColor color = kBlack;

    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

// The sides of an object's rectangle that get a line; width in millimetres.
struct ReportFrame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2;
    ReportColor color = kBlack;

    bool any() const { return left || top || right || bottom; }
    friend bool operator==(const ReportFrame&, const ReportFrame&) = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

enum class ObjectKind {
    Memo,        // text: literal text with expressions in [ ]
    Line,        // from the rectangle's top-left to its bottom-right (a zero width or height: straight)
    Rectangle,
    RoundRect,   // cornerRadius in mm
    Ellipse,
    Picture,     // pictureFile, or text = an expression giving a blob field's bytes
    CheckBox,    // text = an expression; checked when true
    BarCode,     // text = an expression giving the data; barcodeType is zint's symbology
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Memo;
    QString name;                  // unique in the report; used by error messages and lookups
    QRectF rect;                   // mm, relative to the band's top-left
    QString text;                  // memo text, or the expression of a picture/check box/bar code
    ReportFont font;
    ReportFrame frame;
    ReportColor fill = kNoColor;   // background of memos and shapes
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;          // a memo grows (and its band with it) to show every line
    bool rightToLeft = false;
    QString displayFormat;         // mask for numbers ("#,##0.00"), dates ("dd/MM/yyyy") or empty
    QString printIf;               // expression; the object is left out when it gives false
    QStringList beforePrint;       // lines run before the object prints: "Name := expr" or "expr"
    double lineWidth = 0.2;        // mm, lines and shape outlines (0: no outline)
    double cornerRadius = 2.0;     // mm, RoundRect only
    QString pictureFile;           // Picture: a file path (relative: to the report file's folder)
    bool keepAspect = true;        // Picture
    int barcodeType = 20;          // BarCode: zint symbology (20 = Code 128)

    friend bool operator==(const ReportObject&, const ReportObject&) = default;
};

enum class BandKind { ReportTitle, PageHeader, GroupHeader, MasterData, GroupFooter, PageFooter, Summary };
enum class DataRange { All, Current };   // MasterData: every record, or only the current one

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    QString name;                  // unique in the report
    double height = 5.0;           // mm, the design height (stretched memos may grow it)
    QString dataLink;              // MasterData: the name of the data link it walks
    DataRange range = DataRange::All;
    QString condition;             // GroupHeader: a new group starts when its value changes
    QString group;                 // GroupFooter: the name of its GroupHeader band
    bool stretch = false;          // the band grows with its stretched memos
    QString printIf;               // expression; the band is left out when it gives false
    QStringList beforePrint;       // as on objects
    std::vector<ReportObject> objects;

    friend bool operator==(const ReportBand&, const ReportBand&) = default;
};

// A report variable: its value is its expression, evaluated where it is used.
struct ReportVariable {
    QString name;
    QString expression;

    friend bool operator==(const ReportVariable&, const ReportVariable&) = default;
};

// A whole report. Bands are kept in the order the designer shows them; group headers nest
// in the order they appear (the first is the outermost). One MasterData band is walked.
struct ReportDesign {
    PageDesign page;
    std::vector<ReportBand> bands;
    QList<ReportVariable> variables;
    // Object kinds a file held that this engine does not build (names, for the load warning).
    QStringList unsupported;

    // Lookups by name, ignoring case; nullptr when missing.
    ReportBand* findBand(const QString& name);
    const ReportBand* findBand(const QString& name) const;
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    const ReportBand* masterData() const;   // the first MasterData band, or nullptr

    friend bool operator==(const ReportDesign& a, const ReportDesign& b)
    {
        return a.page == b.page && a.bands == b.bands && a.variables == b.variables;
    }
};

} // namespace qb::reports
