// TextImportDialog: the input dialogs of the text import ("Importar datos desde archivo
// plano") and of the update from text ("Actualizar datos desde archivo plano"): the file,
// the column list with the table's fields as default, the data and destination date formats
// and the separator. Only asks; the window that opened it runs the import with the answers.
#pragma once

#include "transfer/TextImport.h"

#include <QObject>

class QWidget;

namespace qb { class TdlgInputBox; }

namespace qb::transferui {

// Owned by the window it is created for (a child object), reused for every question.
class TextImportDialog : public QObject {
public:
    enum class Kind { Import, Update };

    explicit TextImportDialog(QWidget* owner);
    ~TextImportDialog() override;

    // Asks for the run on `databaseName`/`tableName` whose fields give the default column
    // list; false when the user cancelled. `options` gets the answers.
    bool ask(Kind kind, const QString& databaseName, const QString& tableName, const QString& defaultColumns,
             QChar separator, transfer::TextImportOptions* options);

    // The options the five answers stand for (file trimmed, column list as typed, date formats
    // trimmed, separator "[|]" or a character alone, the caller's when blank).
    static transfer::TextImportOptions optionsFrom(const QStringList& answers, QChar callerSeparator);
    // The separator answer: "[c]" as proposed or the first character typed; blank gives
    // `callerSeparator`.
    static QChar separatorFrom(const QString& answer, QChar callerSeparator);

    TdlgInputBox* box() const { return m_box; }

private:
    QWidget* m_owner;
    TdlgInputBox* m_box = nullptr;
};

} // namespace qb::transferui
