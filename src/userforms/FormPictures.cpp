// Picture lookup and loading for image items. Windows metafiles are recognised by name and
// refused with a reason (Qt reads no .wmf or .emf).
#include "userforms/FormPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace qb {

// Turns a stored picture path into a file here and loads it at most once per FormPictures. picture
// resolves each stored path once through resolve, then keeps one entry per file found, holding
// either the image or the reason, so failures are not retried either.
QString FormPictures::resolve(const QString& storedPath) const
{
    const QString path = storedPath.trimmed();
    if (path.isEmpty()) return QString();
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path with a colon as second character, a drive letter, is not tried as it stands; only its
    // file name is sought.
    const bool windowsDrive = path.size() > 1 && path[1] == QLatin1Char(':');
    if (!windowsDrive) {
        // A relative path is taken against the form's folder when one is known.
        const QFileInfo direct(QFileInfo(local).isAbsolute() || m_formFolder.isEmpty()
                                   ? local : QDir(m_formFolder).filePath(local));
        if (direct.isFile()) return direct.filePath();
    }
    if (m_formFolder.isEmpty()) return QString();
    const QString name = local.section(QLatin1Char('/'), -1);
    if (name.isEmpty()) return QString();
    const QDir folder(m_formFolder);
    const QStringList files = folder.entryList(QDir::Files);
    // Names are compared ignoring case, so "LOGO.BMP" finds "logo.bmp".
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(f);
    return QString();
}

FormPictures::Result FormPictures::picture(const QString& storedPath)
{
    auto found = m_files.constFind(storedPath);
    if (found == m_files.constEnd()) found = m_files.insert(storedPath, resolve(storedPath));
    const QString& file = *found;
    // Keyed by the file found, so two spellings of one path share the image.
    const QString key = file.isEmpty() ? QStringLiteral("?") + storedPath : file;
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        Entry e;
        // The extension comes from the last backslash-separated part of the stored path, so
        // metafiles are refused without reading them.
        const QString suffix = QFileInfo(storedPath.section(QLatin1Char('\\'), -1)).suffix().toLower();
        if (file.isEmpty()) {
            e.reason = QStringLiteral("no se encuentra el archivo");
        } else if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf")) {
            e.reason = QStringLiteral("los metarchivos de Windows no se pueden mostrar");
        } else {
            QImageReader reader(file);
            // Orientation data in the file is applied on reading.
            reader.setAutoTransform(true);
            if (!reader.read(&e.image)) {
                e.image = QImage();
                e.reason = QStringLiteral("no se puede leer la imagen: %1").arg(reader.errorString());
            }
        }
        it = m_entries.insert(key, e);
    }
    Result r;
    if (!it->image.isNull()) r.image = &it->image;
    r.reason = it->reason;
    return r;
}

} // namespace qb
