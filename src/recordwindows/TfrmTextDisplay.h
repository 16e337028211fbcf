// The text display window TfrmTextDisplay: shows lines or a record as text in a fixed-pitch
// font, saves them ("Grabar": plain or rich text by the file's extension) and prints them
// ("Imprimir": the program's printer). One window for the whole run, shared by the main and
// query windows (instance()); it outlives whichever window opened it first.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qb {

class TDataSet;

class TfrmTextDisplay : public QDialog {
    Q_OBJECT
public:
    // The one window (created on first use, freed when the application object goes).
    static TfrmTextDisplay* instance();
    explicit TfrmTextDisplay(QWidget* parent = nullptr);

    // Caption := caption; shows the window (modally when asked; a minimised window is
    // restored).
    void ShowText(const QString& caption, bool modal);
    // Shows `lines` (read-only unless editable; with expandTabs each tabChar becomes blanks
    // to the next multiple of 10). Answers whether "&Aceptar" closed it (meaningful after
    // a modal showing).
    bool ShowLines(const QString& caption, const QStringList& lines, bool editable, bool modal,
                   bool expandTabs = false, QChar tabChar = QChar(9));
    // The current record of `dataSet` as "name: value" lines, not modal.
    void ShowRecordText(const QString& caption, TDataSet& dataSet);

    QString text() const;
    bool accepted() const { return m_accepted; }

    // Event handlers (callable by tests as the user's actions run them).
    void sbtnSaveFileClick();
    void sbtnPrintFileClick();
    void BitBtn1Click();

    QToolButton* sbtnSaveFile = nullptr;
    QToolButton* sbtnPrintFile = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* redtTextView = nullptr;

private:
    bool m_accepted = false;
};

} // namespace qb
