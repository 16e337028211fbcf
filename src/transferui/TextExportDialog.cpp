// The text export's dialog and run.
#include "transferui/TextExportDialog.h"

#include "db/TDataSet.h"
#include "dialogs/MultiInputBox.h"
#include "transfer/TransferError.h"
#include "transferui/WindowTransferObserver.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace qb::transferui {

// The owner is the QObject parent, so the dialog is deleted with its window; `m_owner` also
// parents the input box and the error messages.
TextExportDialog::TextExportDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

TextExportDialog::~TextExportDialog() = default;   // the box belongs to the owner window

transfer::TextExportOptions TextExportDialog::optionsFrom(const QString& file, const QString& fields,
                                                          const QString& header, const QString& separator,
                                                          QChar callerSeparator)
{
    transfer::TextExportOptions o;
    o.fileName = file.trimmed();
    o.fields = fields;
    // The header is on only for "1" or "True" in any case, after trimming; "False", "yes" or a
    // blank answer all give false.
    o.header = header.trimmed() == u"1" || header.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    // "[|]" as proposed, or a character typed alone; blank keeps the caller's separator.
    QString s = separator.trimmed();
    // Only a three-character bracketed answer is unwrapped: "[;]" gives ";", but "[ab]" stays as
    // typed and gives '['.
    if (s.size() == 3 && s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) s = s.mid(1, 1);
    // Only the first character counts, so ";;" gives ';'.
    o.separator = s.isEmpty() ? callerSeparator : s.at(0);
    return o;
}

bool TextExportDialog::askOptions(TDataSet& dataSet, QChar separator, transfer::TextExportOptions& options)
{
    // The box is made on the first question and reused; its parent is the owner window, which
    // deletes it.
    if (!m_box) m_box = new TdlgInputBox(m_owner);
    const QStringList lines = {
        QStringLiteral("Guardar en|Datos.txt|Nombre de archivo|f"),
        QStringLiteral("Campos a exportar|%1|Seleccione los campos y el orden de exportación|m")
            .arg(dataSet.FieldNames().join(QStringLiteral(", "))),
        QStringLiteral("Encabezamiento|False|Incluye nombre de campos|b"),
        QStringLiteral("Separador de campos|[%1]|Caracter usado para separar los valores de cada campo en el archivo texto|e")
            .arg(separator),
    };
    if (!m_box->Execute(QStringLiteral("Exportar datos a archivo plano"), lines, {}, nullptr, ioLabelsAbove)) return false;
    // Answers are read by position in `lines`; reordering the lines means changing these indexes
    // too.
    options = optionsFrom(m_box->GetInput(0), m_box->GetInput(1), m_box->GetInput(2), m_box->GetInput(3), separator);
    return true;
}

int TextExportDialog::exportWith(TDataSet& dataSet, const transfer::TextExportOptions& options,
                                 transfer::TransferObserver& observer)
{
    // Controls off and wait cursor on before the export; `Restore` undoes both on every way out,
    // return or exception.
    dataSet.DisableControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        TDataSet& d;
        ~Restore() { QApplication::restoreOverrideCursor(); d.EnableControls(); }
    } restore{dataSet};
    try {
        const transfer::TextExportResult r = transfer::exportToText(dataSet, options, observer);
        // A run cancelled from the observer answers 0, the same as a cancelled dialog.
        return r.cancelled ? 0 : r.fieldCount;
    } catch (const QuillbrookError& e) {
        // The wait cursor is lifted for the message box and pushed again, so that the single
        // restore in `Restore` still balances it.
        QApplication::restoreOverrideCursor();
        dialogs().showError(m_owner, e.message());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return -1;
    }
}

int TextExportDialog::run(TDataSet& dataSet, QLabel* status, QChar separator)
{
    transfer::TextExportOptions options;
    if (!askOptions(dataSet, separator, options)) return 0;
    // The observer lives only for this export; its destructor clears `status`.
    WindowTransferObserver observer(m_owner, status);
    return exportWith(dataSet, options, observer);
}

} // namespace qb::transferui
