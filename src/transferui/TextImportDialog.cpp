// The text import's and the update's dialogs (see TextImportDialog.h).
#include "transferui/TextImportDialog.h"

#include "dialogs/MultiInputBox.h"
#include "util/DateText.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace qb::transferui {

TextImportDialog::TextImportDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

TextImportDialog::~TextImportDialog() = default;   // the box belongs to the owner window

QChar TextImportDialog::separatorFrom(const QString& answer, QChar callerSeparator)
{
    // "[;]" as proposed becomes ";", so the brackets are never taken as the separator.
    QString s = answer.trimmed();
    if (s.size() == 3 && s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) s = s.mid(1, 1);
    // A tab typed alone is trimmed away above: take it from the raw answer.
    if (s.isEmpty() && answer.contains(QLatin1Char('\t'))) return QLatin1Char('\t');
    // The first character of any other answer is used ("xyz" gives 'x'); a blank answer with no
    // tab gives `callerSeparator`.
    return s.isEmpty() ? callerSeparator : s.at(0);
}

transfer::TextImportOptions TextImportDialog::optionsFrom(const QStringList& answers, QChar callerSeparator)
{
    transfer::TextImportOptions o;
    // `value` gives an empty string for a missing index, so a short list yields a blank file,
    // columns and formats and the caller's separator.
    o.fileName = answers.value(0).trimmed();
    // The column list is kept untrimmed, exactly as typed.
    o.columns = answers.value(1);
    o.dataDateFormat = answers.value(2).trimmed();
    o.destDateFormat = answers.value(3).trimmed();
    o.separator = separatorFrom(answers.value(4), callerSeparator);
    return o;
}

bool TextImportDialog::ask(Kind kind, const QString& databaseName, const QString& tableName,
                           const QString& defaultColumns, QChar separator, transfer::TextImportOptions* options)
{
    if (!m_box) m_box = new TdlgInputBox(m_owner);
    // Both date-format lines propose this same format, so by default data and destination formats
    // are equal.
    const QString dateFormat = ShortDateFormat();
    QString fileLine, columnsLine, caption;
    // Only the caption, file line and column help differ by kind; the date and separator lines are
    // shared.
    if (kind == Kind::Import) {
        caption = QStringLiteral("Importar datos desde archivo plano");
        fileLine = QStringLiteral("Importar del archivo|Datos.txt|Nombre de archivo|f");
        columnsLine = QStringLiteral("Campos a importar|%1|Seleccione los campos y el orden de importación\r\n"
                                     "\"-\" para excluir un campo\r\n"
                                     "\":\" como separador para valores de referencia en tabla externa así:\r\n"
                                     "    [campo:RefFldName:RefTable:LookFldName]|m");
    } else {
        caption = QStringLiteral("Actualizar datos desde archivo plano");
        fileLine = QStringLiteral("Actualizar desde el archivo|Datos.txt|Nombre de archivo texto con los valores a actualizar|f");
        columnsLine = QStringLiteral("Campos a importar|%1|Seleccione los campos y el orden de importación, el primer "
                                     "campo debe ser un campo clave de la tabla a actualizar, \"-\" para excluir un campo|m");
    }
    const QStringList lines = {
        fileLine,
        columnsLine.arg(QString()),
        QStringLiteral("Formato de fecha de datos|%1|Formato de fecha de los datos a importar|e").arg(dateFormat),
        QStringLiteral("Formato de fecha destino|%1|Formato de fecha al que se debe transformar|e").arg(dateFormat),
        QStringLiteral("Separador de campos en archivo texto|[%1]|Caracter usado para separar los valores de cada "
                       "campo en el archivo texto|e").arg(separator),
    };
    // The column list is put into the memo after the dialog is built, so that a field name
    // holding "|" or "]" comes back whole.
    m_box->Build(caption, lines, {}, nullptr, ioLabelsAbove | ioFitHeight);
    // Control 1 is the column memo; if it is not a QPlainTextEdit the default list is simply not
    // shown.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_box->control(1))) memo->setPlainText(defaultColumns);
    if (!m_box->ShowBuilt()) return false;
    QStringList answers;
    // Five answers in the order of `lines`: file, columns, data date format, destination date
    // format, separator.
    for (int i = 0; i < 5; ++i) answers << m_box->GetInput(i);
    *options = optionsFrom(answers, separator);
    // The database and table are not asked; they come from the caller unchanged.
    options->databaseName = databaseName;
    options->tableName = tableName;
    return true;
}

} // namespace qb::transferui
