// libzip calls of the .docx/.odt merge.
#include "printing/OfficePackage.h"
#include "printing/PrintError.h"

#include <QFile>
#include <QRegularExpression>
#include <zip.h>

#include <list>
#include <memory>

namespace qb {

namespace {

// The deleter calls zip_discard, which closes an archive without writing it, so a throw midway
// leaves no written archive; successful paths release the pointer and call zip_close themselves.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// On failure, and when error is given, the libzip error code is turned into text in *error, and a
// null pointer is returned.
ZipPtr openZip(const QString& path, int flags, QString* error)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!z && error) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        *error = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
    }
    return ZipPtr(z);
}

// OpenDocument text is in content.xml and styles.xml. For WordprocessingML, the pattern matches
// document, footnotes, endnotes and headers or footers with or without a number, e.g.
// word/header2.xml or word/footer.xml, but not word/_rels/document.xml.rels.
bool isTextPart(const QString& name, bool openDocument)
{
    if (openDocument) return name == QLatin1String("content.xml") || name == QLatin1String("styles.xml");
    static const QRegularExpression docx(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return docx.match(name).hasMatch();
}

QString cannotRead(const QString& path, const QString& why)
{
    return QStringLiteral("No es posible leer el documento %1: %2").arg(path, why);
}

} // namespace

// Reads every entry's name, stored flag and decompressed bytes; entries of size zero keep empty
// data and are never opened.
QList<OfficeEntry> OfficePackage::entries(const QString& path)
{
    QString error;
    ZipPtr zip = openZip(path, ZIP_RDONLY, &error);
    if (!zip) throw PrintError(cannotRead(path, error));
    QList<OfficeEntry> list;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), i, 0, &st) != 0) throw PrintError(cannotRead(path, QStringLiteral("entrada dañada")));
        OfficeEntry entry{QString::fromUtf8(st.name), st.comp_method == ZIP_CM_STORE, {}};
        if (st.size > 0) {
            zip_file_t* f = zip_fopen_index(zip.get(), i, 0);
            if (!f) throw PrintError(cannotRead(path, QString::fromLocal8Bit(zip_strerror(zip.get()))));
            entry.data.resize(qsizetype(st.size));
            const zip_int64_t got = zip_fread(f, entry.data.data(), st.size);
            zip_fclose(f);
            if (got != zip_int64_t(st.size)) throw PrintError(cannotRead(path, QStringLiteral("entrada dañada")));
        }
        list.append(entry);
    }
    return list;
}

// The content decides the flavour: a content.xml entry means OpenDocument, and otherwise
// word/document.xml must be present or the file is rejected.
OfficePackage::OfficePackage(const QString& path) : m_path(path)
{
    QString error;
    ZipPtr zip = openZip(path, ZIP_RDONLY, &error);
    if (!zip) throw PrintError(cannotRead(path, error));
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    QStringList names;
    // All names are collected first, so the flavour is known before the text parts are chosen.
    for (zip_int64_t i = 0; i < count; ++i) names.append(QString::fromUtf8(zip_get_name(zip.get(), i, 0)));
    m_openDocument = names.contains(QLatin1String("content.xml"));
    if (!m_openDocument && !names.contains(QLatin1String("word/document.xml"))) {
        throw PrintError(cannotRead(path, QStringLiteral("no es un documento .docx ni .odt")));
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!isTextPart(names[i], m_openDocument)) continue;
        zip_stat_t st;
        zip_file_t* f = zip_stat_index(zip.get(), i, 0, &st) == 0 ? zip_fopen_index(zip.get(), i, 0) : nullptr;
        if (!f) throw PrintError(cannotRead(path, QString::fromLocal8Bit(zip_strerror(zip.get()))));
        // The buffer stays uninitialized until zip_fread fills it; a short read throws and names
        // the part.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) throw PrintError(cannotRead(path, QStringLiteral("parte %1 dañada").arg(names[i])));
        m_textParts.append(names[i]);
        m_parts.insert(names[i], data);
    }
}

// Builds a new archive from entries in the given order, deflating each one unless it is marked as
// stored.
void OfficePackage::create(const QString& out, const QList<OfficeEntry>& entries)
{
    auto fail = [&](const QString& why) {
        return PrintError(QStringLiteral("No es posible escribir el documento %1: %2").arg(out, why));
    };
    QString error;
    // Any existing file is removed first, because ZIP_EXCL makes the open fail when the file
    // exists.
    QFile::remove(out);
    ZipPtr target = openZip(out, ZIP_CREATE | ZIP_EXCL, &error);
    if (!target) throw fail(error);
    for (const OfficeEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        // The buffer is not copied; libzip reads it at zip_close, while `entries` is still alive.
        zip_source_t* src = zip_source_buffer(target.get(), e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = src ? zip_file_add(target.get(), name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source whose add failed still belongs to this code and is freed here; once an add
            // succeeds, the archive owns the source.
            if (src) zip_source_free(src);
            throw fail(QString::fromLocal8Bit(zip_strerror(target.get())));
        }
        zip_set_file_compression(target.get(), index, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The pointer is released before zip_close so the deleter never touches a closed handle; if
    // the close fails, the handle is discarded and the partial output is removed.
    zip_t* t = target.release();
    if (zip_close(t) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(t));
        zip_discard(t);
        QFile::remove(out);
        throw fail(why);
    }
}

// Writes a copy of the package to out, using the merged bytes of the entries named in `parts`;
// every other entry is copied from the source archive.
void OfficePackage::writeCopy(const QString& out, const QHash<QString, QByteArray>& parts) const
{
    auto fail = [&](const QString& why) {
        return PrintError(QStringLiteral("No es posible escribir el documento %1: %2").arg(out, why));
    };
    QString error;
    ZipPtr source = openZip(m_path, ZIP_RDONLY, &error);
    if (!source) throw PrintError(cannotRead(m_path, error));
    QFile::remove(out);
    ZipPtr target = openZip(out, ZIP_CREATE | ZIP_EXCL, &error);
    if (!target) throw fail(error);

    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    QList<zip_int64_t> order;
    // For OpenDocument the mimetype entry is moved to the front, because the format expects it as
    // the package's first entry and stored uncompressed.
    for (zip_int64_t i = 0; i < count; ++i) {
        if (m_openDocument && QString::fromUtf8(zip_get_name(source.get(), i, 0)) == QLatin1String("mimetype"))
            order.prepend(i);
        else
            order.append(i);
    }
    std::list<QByteArray> keep;   // buffers libzip reads when the archive is closed
    for (zip_int64_t i : order) {
        const char* rawName = zip_get_name(source.get(), i, 0);
        const QString name = QString::fromUtf8(rawName);
        zip_stat_t st;
        zip_stat_index(source.get(), i, 0, &st);
        zip_int64_t index = -1;
        // Names that end in "/" are directory entries and are added again as directories.
        if (name.endsWith(u'/')) {
            index = zip_dir_add(target.get(), rawName, ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = nullptr;
            const bool replaced = parts.contains(name);
            if (replaced) {
                // std::list never moves the elements it already holds, so every buffer handed to
                // libzip stays at its address until zip_close.
                keep.push_back(parts.value(name));
                src = zip_source_buffer(target.get(), keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            } else {
                // ZIP_FL_COMPRESSED with length -1 takes the whole entry's compressed data as it
                // is, without inflating it.
                src = zip_source_zip(target.get(), source.get(), zip_uint64_t(i), ZIP_FL_COMPRESSED, 0, -1);
            }
            if (!src) throw fail(QString::fromLocal8Bit(zip_strerror(target.get())));
            index = zip_file_add(target.get(), rawName, src, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(src);
                throw fail(QString::fromLocal8Bit(zip_strerror(target.get())));
            }
            // Copied entries keep their method (their data is not compressed again).
            zip_int32_t method = replaced ? ZIP_CM_DEFLATE : zip_int32_t(st.comp_method);
            // mimetype is forced to stored, even when the source archive had it compressed.
            if (name == QLatin1String("mimetype") && m_openDocument) method = ZIP_CM_STORE;
            zip_set_file_compression(target.get(), index, method, 0);
        }
        if (index < 0) throw fail(QString::fromLocal8Bit(zip_strerror(target.get())));
        // The source entry's modification time is carried over only when its stat reports one.
        if (st.valid & ZIP_STAT_MTIME) zip_file_set_mtime(target.get(), index, st.mtime, 0);
    }
    zip_t* t = target.release();
    if (zip_close(t) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(t));
        zip_discard(t);
        QFile::remove(out);
        throw fail(why);
    }
}

} // namespace qb
