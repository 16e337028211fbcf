// A letter template prepared for a data set's fields, chosen by the file's extension:
// ".rtf" merged on its bytes, ".docx"/".odt" on their XML text parts, ".txt" as text (UTF-8
// when valid, else Windows-1252), anything else (.doc, .dot ...) converted once by
// LibreOffice to .odt. A template is read again when its time or size changed.
#pragma once

#include "printing/MergePlan.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace qb {

class OfficePackage;

class LetterTemplate {
public:
    enum class Kind { Rtf, Docx, Odt, Text, Other };
    static Kind kindOf(const QString& path);

    // The template at `path` prepared for `fieldNames`; the last one prepared for a path is
    // reused while the file's time and size are the same. PrintError naming the file when it
    // cannot be read (or converted).
    static std::shared_ptr<const LetterTemplate> load(const QString& path, const QStringList& fieldNames);

    ~LetterTemplate();
    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    // Extension of a merged document ("rtf", "docx", "odt", "txt"; "odt" for converted ones).
    QString outputSuffix() const;
    // Placeholders of known fields found in the whole template.
    qsizetype placeholderCount() const;

    // Writes the template merged with `values` (one per field, in field order) to `out`.
    void writeMerged(const QStringList& values, const QString& out) const;
    // RTF and text templates: the merged bytes.
    QByteArray mergedBytes(const QStringList& values) const { return m_plan.merge(values); }
    // Text templates: the merged text.
    QString mergedText(const QStringList& values) const;

private:
    LetterTemplate() = default;
    void prepare(const QString& file, const QStringList& fieldNames);

    Kind m_kind = Kind::Rtf;
    QString m_path;
    bool m_utf8 = true;
    MergePlan m_plan;                                // Rtf, Text
    std::unique_ptr<OfficePackage> m_package;        // Docx, Odt, Other
    QList<QPair<QString, MergePlan>> m_parts;
};

} // namespace qb
