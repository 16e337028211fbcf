// TextExportDialog: "Exportar datos a archivo plano", the four-line input dialog of the text
// export (file, fields and their order, header, separator) and the run it starts, with the
// progress in a status label and errors and notices in message boxes. Used by the main
// window and the query window on the data set they show.
#pragma once

#include "transfer/TextExport.h"

#include <QChar>
#include <QObject>

class QLabel;
class QWidget;

namespace qb { class TDataSet; class TdlgInputBox; }

namespace qb::transferui {

// Owned by the window it is created for (a child object), reused on every export.
class TextExportDialog : public QObject {
public:
    explicit TextExportDialog(QWidget* owner);
    ~TextExportDialog() override;

    // Shows the dialog for `dataSet` and exports. Answers the number of exported fields,
    // 0 when the user cancelled (the dialog or the run), -1 when the export was refused or
    // failed (message shown; an existing file is kept).
    int run(TDataSet& dataSet, QLabel* status, QChar separator = QLatin1Char('|'));
    // The two halves of run, for a window that runs the export inside its own run: the
    // dialog (false when cancelled), then the export watched by `observer` (answers as run).
    bool askOptions(TDataSet& dataSet, QChar separator, transfer::TextExportOptions& options);
    int exportWith(TDataSet& dataSet, const transfer::TextExportOptions& options, transfer::TransferObserver& observer);

    // The options the dialog's answers stand for (fields, header, separator, file).
    static transfer::TextExportOptions optionsFrom(const QString& file, const QString& fields, const QString& header,
                                                   const QString& separator, QChar callerSeparator);

private:
    QWidget* m_owner;
    TdlgInputBox* m_box = nullptr;
};

} // namespace qb::transferui
