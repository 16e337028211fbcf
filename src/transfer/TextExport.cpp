// The text export run: field list, header, encoding with its UTF-8 restart, and the
// temporary file renamed into place.
#include "transfer/TextExport.h"

#include "db/FileReplace.h"
#include "db/RecordScan.h"
#include "db/TDataSet.h"
#include "db/TTable.h"
#include "transfer/TextExportFile.h"
#include "transfer/TextExportLine.h"
#include "transfer/TextExportValues.h"
#include "transfer/TransferError.h"
#include "util/Windows1252.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qb::transfer {

// Only a TTable whose DatabaseName names an existing folder gives that folder; any other data set,
// or a database name that is not a directory, falls back to the process's working directory.
QString exportFolderOf(const TDataSet& dataSet)
{
    if (const auto* table = qobject_cast<const TTable*>(&dataSet)) {
        const QFileInfo db(table->DatabaseName());
        if (!table->DatabaseName().isEmpty() && db.isDir()) return db.absoluteFilePath();
    }
    return QDir::currentPath();
}

// A non-empty baseFolder wins over the data set's folder, and because QFileInfo ignores the folder
// for an absolute file name, an absolute fileName is used as it stands.
QString exportPath(const TDataSet& dataSet, const TextExportOptions& options)
{
    const QString folder = options.baseFolder.isEmpty() ? exportFolderOf(dataSet) : options.baseFolder;
    return QFileInfo(QDir(folder), options.fileName.trimmed()).absoluteFilePath();
}

namespace {

// One exported column: index is the field's position in the data set, and listed is the name as
// the user typed it, which the header writes instead of the field's own spelling.
struct ExportColumn {
    int index;
    QString listed;
};

// Each comma-separated entry is matched case-insensitively against the field names, taking the
// first match, and blank entries are skipped. The same field may be listed twice. For example,
// "Nombre, ,EDAD" gives two columns headed "Nombre" and "EDAD". Unknown names are collected first,
// so a single error reports all of them.
std::vector<ExportColumn> resolveFields(const TDataSet& dataSet, const QString& fieldList)
{
    std::vector<ExportColumn> columns;
    QStringList unknown;
    const QStringList names = fieldList.split(QLatin1Char(','));
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        int found = -1;
        for (int i = 0; i < dataSet.FieldCount() && found < 0; ++i)
            if (dataSet.Fields(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0) found = i;
        if (found < 0) unknown << name;
        else columns.push_back({found, name});
    }
    // The whole list is rejected when any name is unknown, before the temporary file exists, so
    // nothing is written.
    if (!unknown.isEmpty())
        throw TransferError(QStringLiteral("No existen en la tabla los campos: %1. No se ha escrito el archivo.")
                                .arg(unknown.join(QStringLiteral(", "))));
    // No usable names (an empty or all-blank list) means every field, in data set order, under its
    // own name.
    if (columns.empty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) columns.push_back({i, dataSet.Fields(i)->FieldName()});
    }
    // Reached only for a data set that has no fields at all.
    if (columns.empty()) throw TransferError(QStringLiteral("No hay campos que exportar."));
    return columns;
}

// A quote is refused because it would clash with the quoting of values that contain the separator.
// CR, LF and a null character are refused because they would break the one-line-per-record layout.
void checkSeparator(QChar separator)
{
    if (separator == QLatin1Char('"'))
        throw TransferError(QStringLiteral("Las comillas (\") no pueden ser el separador de campos."));
    if (separator == QLatin1Char('\r') || separator == QLatin1Char('\n') || separator.isNull())
        throw TransferError(QStringLiteral("El separador de campos no puede ser un salto de línea."));
}

// One attempt at writing the whole file in one encoding. Returns false when a value needs
// UTF-8 and the encoding is the automatic Windows-1252 (the caller restarts in UTF-8).
bool writeAll(TDataSet& dataSet, const TextExportOptions& options, const std::vector<ExportColumn>& columns,
              bool utf8, TextExportFile& file, TransferObserver& observer, TextExportResult& result)
{
    // The default locale, which TextExportLine uses for decimal point, minus sign, digits and the
    // date format.
    const QLocale locale;
    QVector<FieldDef> defs;
    for (const ExportColumn& c : columns) defs << dataSet.Fields(c.index)->Def();
    const QString separator(options.separator);
    static const QString crlf = QStringLiteral("\r\n");

    // Used only for the header line: it encodes a whole QString at once, whereas records are
    // converted in place in the file's buffer.
    auto writeLine = [&](const QString& line, qint64 recordNo) {
        if (utf8) {
            file.write(line.toUtf8());
            return true;
        }
        bool lossless = true;
        const QByteArray bytes = cp1252::encode(line, &lossless);
        if (!lossless) {
            if (options.encoding == ExportEncoding::Automatic) return false;
            throw TransferError(QStringLiteral("El registro %1 tiene caracteres que no existen en Windows-1252; "
                                               "exporte en UTF-8. No se ha escrito el archivo.").arg(recordNo));
        }
        file.write(bytes);
        return true;
    };

    // The UTF-8 byte-order mark comes first, ahead of the header. On the restarted pass the file
    // has just been truncated, so the mark lands at offset 0.
    if (utf8) file.write(QByteArrayLiteral("\xEF\xBB\xBF"));
    if (options.header) {
        QStringList names;
        for (const ExportColumn& c : columns) names << c.listed;
        // With fields "Nombre,EDAD" and separator '|', the header is "[Nombre|EDAD]" followed by
        // CR LF. Record number 0 in an error message means the header.
        if (!writeLine(QLatin1Char('[') + names.join(separator) + QLatin1Char(']') + crlf, 0)) return false;
    }
    // The records through the byte-level scan, each line built in UTF-8 bytes at the end of
    // the file's buffer and turned into Windows-1252 there.
    std::vector<int> indexes;
    for (const ExportColumn& c : columns) indexes.push_back(c.index);
    // The scan reads only the listed fields, so scan.value(i) is the i-th column in export order,
    // not the i-th field of the data set.
    RecordScan scan(dataSet, indexes);
    const TextExportLine placer(options.separator, options.plain, options.lineBreak, locale);
    std::vector<TextExportLine::Column> forms;
    // Each column's form is worked out once here, so the per-record loop does no type dispatch
    // beyond a switch.
    for (const FieldDef& def : defs) forms.push_back(placer.column(def));
    const size_t count = columns.size();
    qint64 rows = 0;
    while (scan.next()) {
        std::string& line = file.buffer();
        // start marks where this record begins in the shared buffer. toWindows1252 must convert
        // only from there, because earlier records in the buffer are already Windows-1252 bytes
        // and would be misread as UTF-8.
        const size_t start = line.size();
        for (size_t i = 0; i < count; ++i) {
            if (i) placer.appendSeparator(line);
            placer.appendValue(line, scan.value(int(i)), defs[qsizetype(i)], forms[i]);
        }
        line.append("\r\n", 2);
        ++rows;
        // If conversion of this record fails, the whole pass is abandoned. In Automatic mode the
        // caller starts again in UTF-8; otherwise the error names the record.
        if (!utf8 && !toWindows1252(line, start)) {
            if (options.encoding == ExportEncoding::Automatic) return false;
            throw TransferError(QStringLiteral("El registro %1 tiene caracteres que no existen en Windows-1252; "
                                               "exporte en UTF-8. No se ha escrito el archivo.").arg(rows));
        }
        // Flushing waits until the record is complete and converted, so a flush never writes
        // half-converted bytes.
        file.filled();
        result.records = rows;
        // Progress is reported, and cancel checked, every 1000 records. A cancel therefore takes
        // effect at most 999 records late.
        if (rows % 1000 == 0) {
            observer.progress(rows);
            if (observer.cancelled()) {
                result.cancelled = true;
                // A cancel returns true with cancelled set, so the caller does not restart. It
                // skips the commit, and the temporary file is removed.
                return true;
            }
        }
    }
    // The last report for a count that is not a multiple of 1000; exact multiples were already
    // reported inside the loop.
    if (rows % 1000 != 0) observer.progress(rows);
    return true;
}

} // namespace

TextExportResult exportToText(TDataSet& dataSet, const TextExportOptions& options, TransferObserver& observer)
{
    // The separator and file name are checked before the data set is opened or any file is
    // created.
    checkSeparator(options.separator);
    if (options.fileName.trimmed().isEmpty()) throw TransferError(QStringLiteral("Falta el nombre del archivo."));
    const bool wasActive = dataSet.Active();
    // A closed data set is opened here; the shown code does not close it again.
    if (!wasActive) dataSet.Open();
    const std::vector<ExportColumn> columns = resolveFields(dataSet, options.fields);

    TextExportResult result;
    result.fieldCount = int(columns.size());
    result.path = exportPath(dataSet, options);
    bool utf8 = options.encoding == ExportEncoding::Utf8;
    TextExportFile file(result.path);
    // False comes back only in Automatic mode, and only when some value has no Windows-1252 byte.
    if (!writeAll(dataSet, options, columns, utf8, file, observer, result)) {
        utf8 = true;
        result.records = 0;
        // The rerun starts from an empty file and buffer, and its record count replaces the
        // partial one.
        file.restart();
        // This pass is in UTF-8, so writeAll cannot return false; only a TransferError or a cancel
        // can stop it.
        writeAll(dataSet, options, columns, utf8, file, observer, result);
        observer.notice(QStringLiteral("Hay caracteres que no existen en Windows-1252: el archivo %1 se ha escrito "
                                       "en UTF-8 (con marca de orden de bytes).").arg(QDir::toNativeSeparators(result.path)));
    }
    result.utf8 = utf8;
    // Without a commit, the TextExportFile destructor unlinks the temporary file, and an existing
    // target is left untouched.
    if (!result.cancelled) file.commit();   // else the temporary file is removed, the old file stays
    // The scan may leave the cursor anywhere, so the data set is rewound to its first record as
    // the header promises.
    if (dataSet.Active() && !dataSet.IsEmpty()) dataSet.First();
    return result;
}

} // namespace qb::transfer
