// The pictures of image items, each file loaded once and kept as the QImage that is drawn
// (never a scaled copy, so a PDF holds each picture once). A stored Windows path that is
// absent here is sought by its file name, ignoring case, in the form's folder.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>

namespace qb {

class FormPictures {
public:
    // formFolder: the folder of the .duf file (empty: none known).
    explicit FormPictures(const QString& formFolder = QString()) : m_formFolder(formFolder) {}

    struct Result {
        const QImage* image = nullptr;  // null when it cannot be drawn
        QString reason;                 // why not, in Spanish
    };
    // The picture of an item's path as stored (cell 1). The pointer lives as long as this.
    Result picture(const QString& storedPath);

    // The file a stored path stands for here, or empty when none is found.
    QString resolve(const QString& storedPath) const;

private:
    struct Entry {
        QImage image;
        QString reason;
    };
    QString m_formFolder;
    QHash<QString, QString> m_files;   // stored path -> file found (empty: none)
    QHash<QString, Entry> m_entries;   // by file found
};

} // namespace qb
