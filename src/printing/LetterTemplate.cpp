// Reading, preparing and caching letter templates.
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/OfficePackage.h"
#include "printing/Placeholders.h"
#include "printing/PrintError.h"
#include "printing/RtfMerge.h"
#include "printing/RunFolder.h"
#include "printing/XmlPartMerge.h"
#include "util/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace qb {

namespace {

// A template file's identity for the caches is its modification time and its size, with size -1
// when the file is missing; equal stamps let a cached preparation be reused.
struct FileStamp {
    QDateTime modified;
    qint64 size = -1;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    return {info.lastModified(), info.exists() ? info.size() : -1};
}

// A cached preparation holds only for the same stamp and the same field-name list, because each
// slot's field index depends on the order of the fields.
struct CacheEntry {
    FileStamp stamp;
    QStringList fields;
    std::shared_ptr<const LetterTemplate> prepared;
};

// An .odt made from a template of another kind, keyed by the template's absolute path and valid
// only for the stamp it was made from.
struct Converted {
    FileStamp stamp;
    QString odt;
};

// The caches are function-local statics, so both last for the whole process and are shared by
// every load.
QHash<QString, CacheEntry>& cache()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

QHash<QString, Converted>& conversions()
{
    static QHash<QString, Converted> entries;
    return entries;
}

// Reads the whole file; a failed open throws a PrintError that names the path and gives Qt's error
// text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PrintError(QStringLiteral("No es posible leer el formato %1: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

// The .odt LibreOffice made of a template of another kind, made again when it changed.
QString convertedTemplate(const QString& path, const FileStamp& stamp)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    // A conversion is reused only while the stamp matches and the .odt file still exists on disk.
    if (auto it = conversions().constFind(key); it != conversions().cend() && it->stamp == stamp
        && QFileInfo::exists(it->odt)) {
        return it->odt;
    }
    // Each new conversion writes into a fresh subfolder of the run folder; the single output of
    // this one-file call is what gets cached.
    const QString out = newRunSubfolder(QStringLiteral("formato"));
    const QString odt = LibreOffice::convert({path}, QStringLiteral("odt"), out, QFileInfo(path).fileName()).first();
    conversions().insert(key, {stamp, odt});
    return odt;
}

} // namespace

LetterTemplate::~LetterTemplate() = default;

LetterTemplate::Kind LetterTemplate::kindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf")) return Kind::Rtf;
    if (suffix == QLatin1String("docx")) return Kind::Docx;
    if (suffix == QLatin1String("odt")) return Kind::Odt;
    if (suffix == QLatin1String("txt")) return Kind::Text;
    return Kind::Other;
}

std::shared_ptr<const LetterTemplate> LetterTemplate::load(const QString& path, const QStringList& fieldNames)
{
    // The cache key is the absolute path, so different relative spellings of the same file share
    // one entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    const FileStamp stamp = stampOf(path);
    // A missing file (size -1) throws before the cache is looked up.
    if (stamp.size < 0) throw PrintError(QStringLiteral("No existe el formato %1").arg(path));
    if (auto it = cache().constFind(key); it != cache().cend() && it->stamp == stamp && it->fields == fieldNames) {
        return it->prepared;
    }
    std::shared_ptr<LetterTemplate> t(new LetterTemplate);
    t->m_kind = kindOf(path);
    t->m_path = path;
    // A template of kind Other is prepared from its converted .odt, while m_path keeps the
    // original path and m_kind stays Other.
    t->prepare(t->m_kind == Kind::Other ? convertedTemplate(path, stamp) : path, fieldNames);
    // Inserting replaces any older entry for the same path, so only the latest preparation of each
    // file is kept.
    cache().insert(key, {stamp, fieldNames, t});
    return t;
}

void LetterTemplate::prepare(const QString& file, const QStringList& fieldNames)
{
    const FieldNameIndex fields(fieldNames);
    if (m_kind == Kind::Rtf) {
        try {
            // RTF preparation errors are thrown again with the file name on the first line of the
            // message.
            m_plan = prepareRtfTemplate(readFile(file), fields);
        } catch (const PrintError& e) {
            throw PrintError(QStringLiteral("%1\n%2").arg(file, e.message()));
        }
        return;
    }
    if (m_kind == Kind::Text) {
        const QByteArray bytes = readFile(file);
        // Stateless UTF-8 decoding sets hasError on any invalid sequence; the whole file is then
        // decoded as Windows-1252, and both the template text and the merged values use that
        // encoding.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        m_utf8 = !decoder.hasError();
        if (!m_utf8) text = cp1252::decode(bytes);
        const MergeSlot::Form form = m_utf8 ? MergeSlot::PlainUtf8 : MergeSlot::Plain1252;
        auto encode = [&](const QString& s) { return m_utf8 ? s.toUtf8() : cp1252::encode(s); };
        qsizetype copied = 0;
        // Each match spans m.first to m.last inclusive, so copying resumes at m.last + 1. E.g. a
        // match covering 3..8 adds text[0..2] before its slot, and the next piece starts at index
        // 9.
        for (const PlaceholderMatch& m : findPlaceholders(text, fields)) {
            m_plan.addSlot(encode(text.mid(copied, m.first - copied)), {m.field, form});
            copied = m.last + 1;
        }
        m_plan.appendBytes(encode(text.mid(copied)));
        return;
    }
    // Docx, Odt and Other templates are opened as a package, and its content decides between
    // OpenDocument and WordprocessingML XML, whatever the extension says.
    m_package = std::make_unique<OfficePackage>(file);
    const XmlFlavour flavour = m_package->isOpenDocument() ? XmlFlavour::Odt : XmlFlavour::Docx;
    for (const QString& part : m_package->textParts()) {
        m_parts.append({part, prepareXmlPart(m_package->part(part), flavour, fields)});
    }
}

QString LetterTemplate::outputSuffix() const
{
    switch (m_kind) {
    case Kind::Rtf: return QStringLiteral("rtf");
    // A .docx whose content is OpenDocument merges to .odt, and an .odt (or a converted file)
    // whose content is WordprocessingML merges to .docx.
    case Kind::Docx: return m_package && m_package->isOpenDocument() ? QStringLiteral("odt") : QStringLiteral("docx");
    case Kind::Text: return QStringLiteral("txt");
    case Kind::Odt:
    case Kind::Other: return m_package && !m_package->isOpenDocument() ? QStringLiteral("docx") : QStringLiteral("odt");
    }
    return {};
}

// Sums the slots of the byte plan and of every prepared XML part.
qsizetype LetterTemplate::placeholderCount() const
{
    qsizetype n = m_plan.slotCount();
    for (const auto& part : m_parts) n += part.second.slotCount();
    return n;
}

QString LetterTemplate::mergedText(const QStringList& values) const
{
    const QByteArray bytes = m_plan.merge(values);
    // Decodes with the encoding the template was read in; m_utf8 stays true for templates that are
    // not text.
    return m_utf8 ? QString::fromUtf8(bytes) : cp1252::decode(bytes);
}

void LetterTemplate::writeMerged(const QStringList& values, const QString& out) const
{
    if (m_package) {
        QHash<QString, QByteArray> parts;
        // Only parts that hold placeholders are replaced; writeCopy copies every other part
        // unchanged from the package.
        for (const auto& [name, plan] : m_parts) {
            if (plan.slotCount() > 0) parts.insert(name, plan.merge(values));
        }
        m_package->writeCopy(out, parts);
        return;
    }
    // Letters go to the run's folder one per record: no sync to disk for each.
    QFile file(out);
    const QByteArray bytes = m_plan.merge(values);
    // A failed open, a short write or a failed flush removes the partial file before throwing, and
    // the error text is read before close so it is kept.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        file.remove();
        throw PrintError(QStringLiteral("No es posible escribir el archivo %1: %2").arg(out, why));
    }
}

} // namespace qb
