// The item editor "Campo o Cadena a desplegar": the text or field of a new text or field
// item with its font, size, style and alignment, or a picture file for an image item. One
// instance is kept for the run, so fonts, style, alignment and the last text carry over.
// The designer reads the editor's state after an accepted EditItem.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qb {

class TDataSet;

class TfrmUserFormGetItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserFormGetItem(QWidget* parent = nullptr);

    // Kind 1 (field) or 2 (text): prepares and shows the window modally; kind 3 (image):
    // asks for a picture file through the dialog seam. True when accepted; the result is
    // then in text() and the font and style getters.
    bool EditItem(int kind, TDataSet* dataSet);
    // EditItem without showing (kinds 1 and 2): what the window is like when it opens.
    void prepare(int kind, TDataSet* dataSet);

    QString text() const { return m_text; }  // accepted text, or the picture's path
    bool accepted() const { return m_accepted; }
    QString fontName() const;
    int fontSize() const;
    bool bold() const;
    bool italic() const;
    bool underline() const;
    int alignment() const;  // 0 left, 1 right, 2 centred

    // Controls, named as the window names them.
    QPlainTextEdit* memText;
    QWidget* panFields;
    QListWidget* lboxTableFields;
    QCheckBox* chkExpression;
    QComboBox* cboFontName;
    QCheckBox* chkPrinterFonts;
    QComboBox* cboFontSize;
    QComboBox* cboTextAlignment;
    QCheckBox* chkFontBold;
    QCheckBox* chkFontItalic;
    QCheckBox* chkFontUnderline;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The family selected when the font list is built: "Arial", or what it resolves to.
    static QString defaultFamily();

private slots:
    void btnOkClick();
    void btnCancelClick();
    void lboxTableFieldsDblClick(QListWidgetItem* item);
    void chkExpressionClick(bool checked);
    void chkPrinterFontsClick();
    void fontChanged();

private:
    void fillFontList();
    void refillFields(TDataSet* dataSet);

    QStringList m_fieldLabels;  // the list's labels, to tell whether a data set's differ
    QString m_text;
    bool m_accepted = false;
};

} // namespace qb
