// The open-from-alias dialog; see the header.
#include "app/TfrmOpenDBTable.h"

#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "db/TSession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QFileInfo>
#include <QHash>

namespace qb {

// Only the widgets and the two callbacks are set up here; the alias list is filled later by
// prepare, on the first Execute.
TfrmOpenDBTable::TfrmOpenDBTable(AliasNamesFn aliasNames, TableNamesFn tableNames, QWidget* parent)
    : QDialog(parent), m_aliasNames(std::move(aliasNames)), m_tableNames(std::move(tableNames))
{
    setObjectName(QStringLiteral("frmOpenDBTable"));
    setWindowTitle(QStringLiteral("Cargar Tabla"));
    auto* grid = new QGridLayout(this);
    auto* lblTable = new QLabel(QStringLiteral("&Tabla :"), this);
    edtTableName = new QLineEdit(this);
    lblTable->setBuddy(edtTableName);
    auto* lblAlias = new QLabel(QStringLiteral("&Data Base Alias :"), this);
    cboAliasName = new QComboBox(this);
    cboAliasName->setEditable(false);
    lblAlias->setBuddy(cboAliasName);
    lbxTableNames = new QListWidget(this);
    lbxTableNames->setSortingEnabled(true);
    btnOk = new QPushButton(QStringLiteral("&Abrir"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    grid->addWidget(lblTable, 0, 0);
    grid->addWidget(edtTableName, 0, 1);
    grid->addWidget(lblAlias, 1, 0);
    grid->addWidget(cboAliasName, 1, 1);
    grid->addWidget(lbxTableNames, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setFixedSize(360, 320);

    // prepare sets m_filling while it refills the combo box, because clear, addItems and
    // setCurrentIndex each emit currentIndexChanged and would otherwise query the alias's tables
    // several times during the fill.
    connect(cboAliasName, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) cboAliasNameChange();
    });
    // A single click only copies the name into the edit box; a double click copies it and then
    // accepts, as the Ok button does.
    connect(lbxTableNames, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { edtTableName->setText(item->text()); });
    connect(lbxTableNames, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        edtTableName->setText(item->text());
        btnOkClick();
    });
    connect(btnOk, &QPushButton::clicked, this, &TfrmOpenDBTable::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOpenDBTable::btnCancelClick);
}

TfrmOpenDBTable* TfrmOpenDBTable::forSession(QWidget* parent)
{
    // Both callbacks ask Session() each time they run, so they see the session's aliases as they
    // are when called rather than when the dialog was built.
    return new TfrmOpenDBTable(
        [] { QStringList names; Session().GetAliasNames(names); return names; },
        [](const QString& alias) {
            QStringList names;
            if (Session().isServerDatabase(alias)) {
                Session().GetTableNames(alias, QString(), false, false, names);
                return names;
            }
            // Folder tables: by base name, with the extension where the base name is
            // shared (CLIENTES.DBF, CLIENTES.DB), so each entry opens its own file.
            Session().GetTableNames(alias, QString(), true, false, names);
            // ListedTableNames expects file names with their extensions, so the folder list is
            // requested with the third argument true, unlike the server list above.
            return ListedTableNames(names);
        },
        parent);
}

// Two passes keep the input order. The first counts base names case-insensitively, and the second
// picks base or full name. For example, {CLIENTES.DBF, clientes.db, PEDIDOS.DBF} counts CLIENTES
// twice and PEDIDOS once, giving {CLIENTES.DBF, clientes.db, PEDIDOS}. completeBaseName drops only
// the last suffix, so "a.b.DBF" counts as "a.b". An empty input gives an empty list.
QStringList TfrmOpenDBTable::ListedTableNames(const QStringList& fileNames)
{
    QHash<QString, int> uses;
    for (const QString& f : fileNames) ++uses[QFileInfo(f).completeBaseName().toUpper()];
    QStringList listed;
    for (const QString& f : fileNames) {
        const QString base = QFileInfo(f).completeBaseName();
        listed << (uses.value(base.toUpper()) > 1 ? f : base);
    }
    return listed;
}

bool TfrmOpenDBTable::prepare(const QString& alias)
{
    // After one successful fill, later calls return at once and ignore `alias`. A failed call
    // leaves m_initialised false, so the next Execute tries again.
    if (m_initialised) return true;
    QStringList aliases = m_aliasNames ? m_aliasNames() : QStringList();
    aliases.sort(Qt::CaseInsensitive);
    m_filling = true;
    cboAliasName->clear();
    if (alias.isEmpty()) {
        cboAliasName->addItems(aliases);
        if (!aliases.isEmpty()) cboAliasName->setCurrentIndex(0);
    } else {
        cboAliasName->addItems(aliases);
        // An alias not in the list makes indexOf return -1, which leaves no current item and empty
        // text, so the check below fails and the error is shown.
        cboAliasName->setCurrentIndex(aliases.indexOf(alias));
    }
    m_filling = false;
    // The match is case-sensitive. With no aliases at all, or an unknown alias, the message shows
    // the requested alias, which is empty when the main window passes none.
    if (!cboAliasName->currentText().isEmpty() && aliases.contains(cboAliasName->currentText())) {
        m_initialised = true;
        return true;
    }
    dialogs().showError(parentWidget(), QStringLiteral("Request Alias <%1> Not Found").arg(alias));
    return false;
}

bool TfrmOpenDBTable::Execute(const QString& alias, Purpose purpose)
{
    const bool exporting = purpose == Purpose::Export;
    // Caption and button text are set on every call, before prepare, so a reused dialog always
    // shows the purpose of the current call.
    setWindowTitle(exporting ? QStringLiteral("Exportar a Base de Datos") : QStringLiteral("Cargar Tabla"));
    btnOk->setText(exporting ? QStringLiteral("&Exportar") : QStringLiteral("&Abrir"));
    if (!prepare(alias)) return false;
    // Clearing first means a result left from an earlier run cannot count. Closing the window or
    // pressing Esc rejects without setting a name, so Execute returns false.
    m_tableResult.clear();
    exec();
    return !m_tableResult.isEmpty();
}

void TfrmOpenDBTable::cboAliasNameChange()
{
    // The list is emptied before the query, so a failing or empty alias leaves no stale names
    // behind. Only EDBEngineError is caught here; other exceptions reach the caller.
    lbxTableNames->clear();
    try {
        QStringList tables = m_tableNames ? m_tableNames(cboAliasName->currentText()) : QStringList();
        lbxTableNames->addItems(tables);
        if (lbxTableNames->count() > 0) {
            // Sorting is enabled on the list, so row 0 is the alphabetically first table, and its
            // name is preselected in the edit box.
            lbxTableNames->setCurrentRow(0);
            edtTableName->setText(lbxTableNames->item(0)->text());
        } else {
            edtTableName->clear();
        }
    } catch (const EDBEngineError&) {
        dialogs().showError(this, QStringLiteral("Accesso denegado a la base de datos ?"));
        edtTableName->clear();
    }
}

void TfrmOpenDBTable::btnOkClick()
{
    m_aliasResult = cboAliasName->currentText();
    // Even an empty or typed name is stored; Execute turns an empty one into false.
    m_tableResult = edtTableName->text();
    accept();
}

void TfrmOpenDBTable::btnCancelClick()
{
    // Cancel still records the current alias but clears the table, which is what makes Execute
    // return false.
    m_aliasResult = cboAliasName->currentText();
    m_tableResult.clear();
    reject();
}

} // namespace qb
