// The open-from-alias dialog "Cargar Tabla" ("Exportar a Base de Datos" when it chooses
// the table an export goes to): an alias chosen from the configured database
// aliases, a table chosen from the alias's tables or typed. The alias catalogue comes from
// the engine's session through the two callbacks; until the engine offers aliases the main
// window keeps the commands that use this dialog disabled.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb {

class TfrmOpenDBTable : public QDialog {
    Q_OBJECT
public:
    // aliasNames: every configured alias. tableNames: the alias's tables without extensions
    // or system tables; throws EDBEngineError when the database cannot be reached.
    using AliasNamesFn = std::function<QStringList()>;
    using TableNamesFn = std::function<QStringList(const QString& alias)>;

    TfrmOpenDBTable(AliasNamesFn aliasNames, TableNamesFn tableNames, QWidget* parent = nullptr);
    // The dialog on the engine's session: its aliases, a server's tables, a folder's table
    // files as ListedTableNames gives them. Owned by `parent`.
    static TfrmOpenDBTable* forSession(QWidget* parent);

    // The names listed for a folder's table files (given with their extensions): the base
    // name where no other file shares it, the file name where several do (CLIENTES.DBF,
    // CLIENTES.DB, CLIENTES.TXT), so every entry names one file.
    static QStringList ListedTableNames(const QStringList& fileNames);

    // What the chosen table is for: the caption and the accepting button say it ("Cargar
    // Tabla" with "Abrir", "Exportar a Base de Datos" with "Exportar").
    enum class Purpose { Open, Export };

    // Shows the dialog modally; true when a table name was chosen. `alias` is the alias to
    // select first (the main window passes it empty: the first alias).
    bool Execute(const QString& alias, Purpose purpose = Purpose::Open);
    QString AliasName() const { return m_aliasResult; }
    QString TableName() const { return m_tableResult; }

    // Steps of the dialog, public for the main window's tests.
    bool prepare(const QString& alias);        // first-use filling; false with the message shown
    void cboAliasNameChange();
    void btnOkClick();
    void btnCancelClick();

    QLineEdit* edtTableName = nullptr;
    QComboBox* cboAliasName = nullptr;
    QListWidget* lbxTableNames = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    AliasNamesFn m_aliasNames;
    TableNamesFn m_tableNames;
    bool m_initialised = false;
    bool m_filling = false;
    QString m_aliasResult;
    QString m_tableResult;
};

} // namespace qb
