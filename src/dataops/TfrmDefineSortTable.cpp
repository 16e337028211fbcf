// The sort window (see TfrmDefineSortTable.h).
#include "dataops/TfrmDefineSortTable.h"

#include "dataops/UserSort.h"
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

// Builds the sort window and drives it. Two list widgets hold the table's column labels: the left
// one holds those not yet chosen, and the right one holds the chosen ones in priority order.
// Labels move between the lists through the buttons and through double clicks, and the arrows
// reorder the right list. ShowSort fills both lists from the table and the remembered labels and
// runs the window modally. It then maps the chosen labels back to field names through the table's
// DisplayLabel values and hands them to createUserSort with the window's own query. The lists hold
// only label text, so a label no longer on the table falls back to field 0.
TfrmDefineSortTable::TfrmDefineSortTable(QWidget* parent) : QDialog(parent), m_query(std::make_unique<TQuery>())
{
    setObjectName(QStringLiteral("frmDefineSortTable"));
    setWindowTitle(QStringLiteral("Orden de Registros"));
    m_query->setObjectName(QStringLiteral("QrySortTable"));
    Label1 = new QLabel(QStringLiteral("Seleccione los campos a ordenar y su prioridad :"), this);
    lboxTableFields = new QListWidget(this);
    lboxTableFields->setObjectName(QStringLiteral("lboxTableFields"));
    lboxTableFields->setToolTip(QStringLiteral("Columnas posibles de ordenar"));
    lboxTableFields->setSortingEnabled(true);
    lboxSortFields = new QListWidget(this);
    lboxSortFields->setObjectName(QStringLiteral("lboxSortFields"));
    lboxSortFields->setToolTip(QStringLiteral("Columnas a ordenar"));
    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Only btnSortOk is the default button, so Enter in either list runs the sort instead of
        // pressing the add or remove buttons.
        b->setAutoDefault(false);
        return b;
    };
    btnAddField = button("btnAddField", QStringLiteral(">"), QStringLiteral("Añadir la columna seleccionada al ordenamiento"));
    btnRemoveField = button("btnRemoveField", QStringLiteral("<"), QStringLiteral("Sacar la columna seleccionada del ordenamiento"));
    btnRemoveAllFields = button("btnRemoveAllFields", QStringLiteral("<<"), QStringLiteral("Sacar todas las columnas del ordenamiento"));
    auto arrow = [this](const char* name, Qt::ArrowType type, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        b->setToolTip(hint);
        return b;
    };
    bbtnUpPosition = arrow("bbtnUpPosition", Qt::UpArrow, QStringLiteral("Subir un nivel"));
    bbtnDownPosition = arrow("bbtnDownPosition", Qt::DownArrow, QStringLiteral("Bajar un nivel"));
    btnSortOk = new QPushButton(QStringLiteral("&Ordenar"), this);
    btnSortOk->setObjectName(QStringLiteral("btnSortOk"));
    btnSortOk->setToolTip(QStringLiteral("Ordena la tabla de datos"));
    btnSortOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Cancelar operación"));
    chkUniqueIndex = new QCheckBox(QStringLiteral("Eliminar Duplicados"), this);
    chkUniqueIndex->setObjectName(QStringLiteral("chkUniqueIndex"));
    // The box stays hidden but ShowSort still reads it, so the unique flag it gives back is
    // whatever the box holds, unchecked unless code sets it.
    chkUniqueIndex->setVisible(false);

    connect(btnAddField, &QPushButton::clicked, this, [this] { btnAddFieldClick(); });
    connect(btnRemoveField, &QPushButton::clicked, this, [this] { btnRemoveFieldClick(); });
    connect(btnRemoveAllFields, &QPushButton::clicked, this, [this] { btnRemoveAllFieldsClick(); });
    connect(bbtnUpPosition, &QToolButton::clicked, this, [this] { bbtnUpPositionClick(); });
    connect(bbtnDownPosition, &QToolButton::clicked, this, [this] { bbtnDownPositionClick(); });
    // A double click is a shortcut for the same move as the buttons: left to right here, right to
    // left on the next line.
    connect(lboxTableFields, &QListWidget::itemDoubleClicked, this, [this] { btnAddFieldClick(); });
    connect(lboxSortFields, &QListWidget::itemDoubleClicked, this, [this] { btnRemoveFieldClick(); });
    // accept and reject only close the modal loop; ShowSort decides what happens from exec's
    // result.
    connect(btnSortOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAddField);
    middle->addWidget(btnRemoveField);
    middle->addWidget(btnRemoveAllFields);
    middle->addStretch();
    auto* updown = new QVBoxLayout;
    updown->addStretch();
    updown->addWidget(bbtnUpPosition);
    updown->addWidget(bbtnDownPosition);
    updown->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(lboxTableFields);
    lists->addLayout(middle);
    lists->addWidget(lboxSortFields);
    lists->addLayout(updown);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSortOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(lists);
    layout->addLayout(bottom);
    resize(460, 420);
}

TfrmDefineSortTable::~TfrmDefineSortTable() = default;

void TfrmDefineSortTable::btnAddFieldClick()
{
    QListWidgetItem* item = lboxTableFields->currentItem();
    // A current item that is not selected (for example after a click that cleared the selection)
    // is not moved.
    if (!item || !item->isSelected()) return;
    // takeItem detaches the item from the left list, and only its text is copied to the right
    // list, so the old object is deleted on the next line.
    lboxSortFields->addItem(lboxTableFields->takeItem(lboxTableFields->row(item))->text());
    delete item;
}

void TfrmDefineSortTable::btnRemoveFieldClick()
{
    QListWidgetItem* item = lboxSortFields->currentItem();
    if (!item || !item->isSelected()) return;
    // The label goes back to the left list, whose sorting puts it in alphabetical place rather
    // than its original column position.
    lboxTableFields->addItem(item->text());
    delete lboxSortFields->takeItem(lboxSortFields->row(item));
}

void TfrmDefineSortTable::btnRemoveAllFieldsClick()
{
    // Only the chosen columns go back: the others leave the left list until the next showing.
    const QStringList chosen = chosenLabels();
    lboxTableFields->clear();
    lboxTableFields->addItems(chosen);
    lboxSortFields->clear();
}

void TfrmDefineSortTable::bbtnUpPositionClick()
{
    const int row = lboxSortFields->currentRow();
    // Row 0 cannot move up, and -1 means no current row; both return before currentItem() is used.
    if (row <= 0 || !lboxSortFields->currentItem()->isSelected()) return;
    // Taking the item and inserting it one row higher swaps it with its neighbour, and moving the
    // current row with it lets repeated clicks keep climbing.
    lboxSortFields->insertItem(row - 1, lboxSortFields->takeItem(row));
    lboxSortFields->setCurrentRow(row - 1);
}

void TfrmDefineSortTable::bbtnDownPositionClick()
{
    const int row = lboxSortFields->currentRow();
    // The last row cannot move down; count() - 1 is its index, so a single-item list never moves.
    if (row < 0 || row >= lboxSortFields->count() - 1 || !lboxSortFields->currentItem()->isSelected()) return;
    lboxSortFields->insertItem(row + 1, lboxSortFields->takeItem(row));
    lboxSortFields->setCurrentRow(row + 1);
}

QStringList TfrmDefineSortTable::chosenLabels() const
{
    QStringList out;
    // Right-list order is the priority order: item 0 becomes the first index column.
    for (int i = 0; i < lboxSortFields->count(); ++i) out << lboxSortFields->item(i)->text();
    return out;
}

bool TfrmDefineSortTable::ShowSort(TTable& table, QStringList& sortList, bool& unique)
{
    QStringList labels;
    for (int i = 0; i < table.FieldCount(); ++i) labels << table.Fields(i)->DisplayLabel();
    QStringList left = labels;
    // removeOne drops only the first match, so with two columns of the same label one still stays
    // on the left.
    for (const QString& l : sortList) left.removeOne(l);
    lboxTableFields->clear();
    lboxTableFields->addItems(left);
    lboxSortFields->clear();
    lboxSortFields->addItems(sortList);
    if (exec() != QDialog::Accepted) return false;
    const QStringList chosen = chosenLabels();
    // Accepting with an empty right list changes nothing: sortList and unique are left as they
    // were and no index is built.
    if (chosen.isEmpty()) return false;
    QStringList names;
    for (const QString& l : chosen) {
        const int field = int(labels.indexOf(l));
        // A chosen label that is not among the table's labels gives index -1 and uses field 0.
        names << table.Fields(field < 0 ? 0 : field)->FieldName();
    }
    // The columns and the flag are written back before the index is built, so a failed build still
    // remembers the user's choice for the next showing.
    sortList = chosen;
    unique = chkUniqueIndex->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        createUserSort(table, *m_query, names);
    } catch (const EDBEngineError& e) {
        // The wait cursor is restored on the error path before the message box, so the box is not
        // shown under a busy cursor.
        QApplication::restoreOverrideCursor();
        dialogs().showError(this, QStringLiteral("Error. Ordenamiento no efectuado ...\n") + e.message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace qb
