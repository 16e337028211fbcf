// The one seam through which the program asks the user anything: message boxes, one-line
// input boxes, open/save file dialogs, colour, font and printer dialogs. Windows call
// qb::dialogs() instead of Qt's static dialogs; tests install a ScriptedDialogService.
#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace qb {

// What a file dialog is asked to show and, after an accepted answer, what was chosen.
// `filter` is the program's form "Description|*.A;*.B|Other|*.C"; `filterIndex` is 1-based
// into its pairs (as the windows give it); `directory` is the start folder.
struct FileDialogRequest {
    QString title;
    QString directory;
    QString fileName;        // proposed name in, chosen full path out
    QString filter;
    int filterIndex = 1;     // in and out
    QString defaultSuffix;   // added when the typed name has no extension ("dot", no dot)
    bool promptCreate = false; // open dialog: a missing file may be chosen after asking
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // A message box; answers the button pressed (Cancel/No/Escape when closed otherwise).
    virtual QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon,
        const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) = 0;
    // A one-line input box; true on OK with `value` replaced by the answer, false on cancel
    // with `value` unchanged.
    virtual bool inputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) = 0;
    // The same for a password: the typed characters are not shown. Scripted services
    // answer it like inputQuery.
    virtual bool passwordQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value)
    {
        return inputQuery(parent, title, prompt, value);
    }
    // File dialogs; true with request.fileName/filterIndex set when a file was chosen.
    virtual bool openFile(QWidget* parent, FileDialogRequest& request) = 0;
    virtual bool saveFile(QWidget* parent, FileDialogRequest& request) = 0;
    virtual bool chooseColor(QWidget* parent, QColor& color) = 0;
    virtual bool chooseFont(QWidget* parent, QFont& font) = 0;
    // The printer set-up dialog on `printer`; true when accepted (the printer then holds
    // the chosen settings).
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;

    // Shortcuts over messageBox for the program's common boxes.
    void showError(QWidget* parent, const QString& text);
    void showWarning(QWidget* parent, const QString& text);
    void showInfo(QWidget* parent, const QString& text);
};

// The installed service: the Qt one unless setDialogService installed another. The caller
// of setDialogService keeps ownership; passing nullptr goes back to the Qt service.
DialogService& dialogs();
void setDialogService(DialogService* service);

// The program's filter form ("Tabla DBase |*.DBF|Todos|*.*") as Qt name filters
// ("Tabla DBase (*.DBF *.dbf)", "Todos (*)"). Patterns are matched ignoring case on every
// system, so each pattern with letters also appears in lower case.
QStringList qtNameFilters(const QString& filter);

} // namespace qb
