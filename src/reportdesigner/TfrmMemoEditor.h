// The memo editor: the text of a memo (literal text with [expressions]) with the fields of
// the bound data set, the variables and the functions (user functions included) beside it;
// a double click inserts the chosen name at the cursor. "Comprobar" parses the text and
// names the line and column of a syntax error, putting the cursor there.
#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace qb::reportdesigner {

class TfrmMemoEditor : public QDialog {
    Q_OBJECT
public:
    // `dataLink` prefixes field names that are not plain words.
    TfrmMemoEditor(const QString& text, const QStringList& fields, const QString& dataLink,
                   const QStringList& variables, const QStringList& functions, QWidget* parent = nullptr);

    QString text() const;
    // "Comprobar": true when the text parses; the message is shown either way.
    bool check();
    // Inserts what a double click on the item of `list` named `name` inserts.
    void insertName(QListWidget* list, const QString& name);

    QPlainTextEdit* memText = nullptr;
    QListWidget* lstFields = nullptr;
    QListWidget* lstVariables = nullptr;
    QListWidget* lstFunctions = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_dataLink;
};

} // namespace qb::reportdesigner
