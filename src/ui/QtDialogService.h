// The dialog service of the running program: Qt's message boxes, input dialog, file,
// colour, font and print dialogs, with the program's filters, start folders and the
// "create prompt" of open dialogs.
#pragma once

#include "ui/DialogService.h"

namespace qb {

class QtDialogService : public DialogService {
public:
    QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override;
    bool inputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) override;
    bool passwordQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) override;
    bool openFile(QWidget* parent, FileDialogRequest& request) override;
    bool saveFile(QWidget* parent, FileDialogRequest& request) override;
    bool chooseColor(QWidget* parent, QColor& color) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;

private:
    bool runFileDialog(QWidget* parent, FileDialogRequest& request, bool save);
};

} // namespace qb
