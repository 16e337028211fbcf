// Layout of the memo editor and its insertions and check.
#include "reportdesigner/TfrmMemoEditor.h"
#include "reportdesigner/MemoCheck.h"
#include "ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QVBoxLayout>

namespace qb::reportdesigner {

namespace {

QListWidget* namedList(const QString& caption, const QStringList& names, QWidget* parent, QVBoxLayout* into)
{
    // The label and the list stack one under the other; stretch 1 lets the three lists share the
    // column's height equally.
    into->addWidget(new QLabel(caption, parent));
    auto* list = new QListWidget(parent);
    list->addItems(names);
    into->addWidget(list, 1);
    return list;
}

} // namespace

TfrmMemoEditor::TfrmMemoEditor(const QString& text, const QStringList& fields, const QString& dataLink,
                               const QStringList& variables, const QStringList& functions, QWidget* parent)
    : QDialog(parent), m_dataLink(dataLink)
{
    setWindowTitle(QStringLiteral("Editor de texto"));
    resize(760, 440);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Texto (las expresiones van entre [ ]):"), this));
    memText = new QPlainTextEdit(this);
    memText->setPlainText(text);
    left->addWidget(memText, 1);
    auto* buttons = new QHBoxLayout;
    btnCheck = new QPushButton(QStringLiteral("Comprobar"), this);
    btnOk = new QPushButton(QStringLiteral("Aceptar"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    buttons->addWidget(btnCheck);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    left->addLayout(buttons);
    // Stretch factors 3 and 2 give the text about three fifths of the width.
    layout->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    lstFields = namedList(QStringLiteral("Campos"), fields, this, right);
    lstVariables = namedList(QStringLiteral("Variables"), variables, this, right);
    lstFunctions = namedList(QStringLiteral("Funciones"), functions, this, right);
    layout->addLayout(right, 2);
    // Each connection captures its list, so insertName can tell fields, variables and functions
    // apart by pointer.
    for (QListWidget* list : {lstFields, lstVariables, lstFunctions})
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem* item) { insertName(list, item->text()); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { check(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmMemoEditor::text() const { return memText->toPlainText(); }

void TfrmMemoEditor::insertName(QListWidget* list, const QString& name)
{
    QString inserted = name;
    if (list == lstFields) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // Field names that are not plain identifiers are written as the data link, a point and the
        // name in double quotes, so "Fecha alta" under link "Clientes" becomes [Clientes."Fecha
        // alta"]. With no data link the name goes in bare, as a plain name such as "Total" always
        // does.
        if (!plain.match(name).hasMatch())
            inserted = m_dataLink.isEmpty() ? name : QStringLiteral("%1.\"%2\"").arg(m_dataLink, name);
    } else if (list == lstFunctions) {
        // A template "ROUND(x)" gives the call with empty parentheses.
        const qsizetype open = name.indexOf(u'(');
        // A name with no "(" or starting with one is inserted whole.
        if (open > 0) inserted = name.left(open) + QStringLiteral("()");
    }
    // Every insertion is wrapped in brackets at the cursor and replaces any selected text.
    memText->insertPlainText(QStringLiteral("[%1]").arg(inserted));
    memText->setFocus();
}

bool TfrmMemoEditor::check()
{
    const MemoCheckResult r = checkMemoText(text());
    if (r.ok) {
        dialogs().showInfo(this, r.message);
        return true;
    }
    QTextCursor cursor = memText->textCursor();
    // The cursor moves to the reported position before the error box opens, so typing continues
    // there once the box is closed.
    cursor.setPosition(r.position);
    memText->setTextCursor(cursor);
    dialogs().showError(this, r.message);
    return false;
}

} // namespace qb::reportdesigner
