// Minimal documents of each template kind.
#include "printing/BlankLetter.h"
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/OfficePackage.h"
#include "printing/PrintError.h"
#include "printing/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qb {

namespace {

const QByteArray kBlankRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
                             "\\f0\\fs24 \\par}\r\n";

// Writes through QSaveFile, so the data goes to a temporary file and replaces `path` only on
// commit. A failed open, a short write or a failed commit throws PrintError with the device's
// error text.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw PrintError(QStringLiteral("No es posible escribir el archivo %1: %2").arg(path, file.errorString()));
    }
}

// The three parts a WordprocessingML package needs: the content types, the package relationship
// pointing at word/document.xml, and a body holding one empty paragraph.
QList<OfficeEntry> blankDocx()
{
    return {
        {QStringLiteral("[Content_Types].xml"), false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"), false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body><w:p/></w:body></w:document>"},
    };
}

// The mimetype entry is listed first because the OpenDocument format requires the mimetype file to
// be the package's first entry. It is also the only entry in either package whose flag is set.
QList<OfficeEntry> blankOdt()
{
    return {
        {QStringLiteral("mimetype"), true, "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("META-INF/manifest.xml"), false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.2\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
         "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
         "</manifest:manifest>"},
        {QStringLiteral("content.xml"), false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
         "<office:body><office:text><text:p/></office:text></office:body></office:document-content>"},
    };
}

} // namespace

void createBlankLetter(const QString& path)
{
    // The kind is decided from the path. The four kinds written here return at once; only Other
    // falls through to the LibreOffice conversion below.
    switch (LetterTemplate::kindOf(path)) {
    case LetterTemplate::Kind::Rtf: writeBytes(path, kBlankRtf); return;
    // A single CRLF, so that even a text template is not an empty file.
    case LetterTemplate::Kind::Text: writeBytes(path, "\r\n"); return;
    case LetterTemplate::Kind::Docx: OfficePackage::create(path, blankDocx()); return;
    case LetterTemplate::Kind::Odt: OfficePackage::create(path, blankOdt()); return;
    case LetterTemplate::Kind::Other: break;
    }
    const QFileInfo target(path);
    // The conversion works in a fresh subfolder of the run's folder, so its input and output
    // cannot collide with the target or with other jobs.
    const QString work = newRunSubfolder(QStringLiteral("nuevo"));
    // The blank RTF takes the target's base name, e.g. "carta.v2.doc" gives work/carta.v2.rtf, so
    // the converted file carries the name the target expects.
    const QString rtf = QDir(work).filePath(target.completeBaseName() + QStringLiteral(".rtf"));
    writeBytes(rtf, kBlankRtf);
    const QString outDir = QDir(work).filePath(QStringLiteral("salida"));
    QDir().mkpath(outDir);
    // Converts to the target's suffix in lower case, e.g. "DOC" to "doc". The first path returned
    // is the single converted file.
    const QString made = LibreOffice::convert({rtf}, target.suffix().toLower(), outDir, target.fileName()).first();
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly)) throw PrintError(QStringLiteral("No es posible leer %1").arg(made));
    // The converted bytes are copied into `path` through writeBytes rather than moved, so the
    // target is replaced in the same all-or-nothing way as the other kinds.
    writeBytes(path, in.readAll());
    // Reached only when every step above succeeded.
    QDir(work).removeRecursively();
}

} // namespace qb
