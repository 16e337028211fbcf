// The form printing options window "Opciones de Impresión": margins, cut lines, a test copy
// only, and the copies across and down a sheet (shown only for a full printout). One
// instance is kept by its owner, so the options carry over for the rest of the run.
#pragma once

#include "userforms/FormPrintOptions.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qb {

class TfrmUserFormPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserFormPrint(QWidget* parent = nullptr);

    // Shows the window modally; true when "&Imprimir" accepted it.
    bool Execute();
    // The options the controls hold now (unreadable margins 0, unreadable counts 1).
    FormPrintOptions options() const;
    void setOptions(const FormPrintOptions& options);

    // Controls, named as the window names them.
    QLineEdit* medLeftMargin;
    QLineEdit* medTopMargin;
    QCheckBox* chkBorderLines;
    QCheckBox* chkTestPrint;
    QWidget* panCounts;
    QLineEdit* medWidthCount;
    QLineEdit* medHeightCount;
    QPushButton* btnPrint;
    QPushButton* btnCancel;

private slots:
    void chkTestPrintClick();
    void btnPrintClick();

private:
    void showCountsPanel();
};

} // namespace qb
