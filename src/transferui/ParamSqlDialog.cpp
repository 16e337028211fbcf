// The parametrised statement run's dialog (see ParamSqlDialog.h).
#include "transferui/ParamSqlDialog.h"

#include "dialogs/MultiInputBox.h"
#include "transferui/TextImportDialog.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace qb::transferui {

ParamSqlDialog::ParamSqlDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

ParamSqlDialog::~ParamSqlDialog() = default;   // the box belongs to the owner window

bool ParamSqlDialog::ask(ParamSqlAnswers* answers)
{
    if (!m_box) m_box = new TdlgInputBox(m_owner);
    const QString mask = m_lastMask.isEmpty() ? QString::fromUtf8(kDefaultMask) : m_lastMask;
    const QChar separator = QLatin1Char('|');
    const QStringList lines = {
        QStringLiteral("Parámetros en archivo|Datos.txt|Nombre de archivo texto con los parámetros|f"),
        QStringLiteral("Mascara SQL||Especificar mascara SQL. Parámetros posibles: #1..#9|m"),
        QStringLiteral("Separador de parámetros en archivo texto|[%1]|Caracter usado para separar los valores de "
                       "cada parámetro en el archivo texto|e").arg(separator),
    };
    // The mask is put into the memo after the dialog is built, so that it comes back whole
    // whatever it holds ("|", "]", line breaks).
    m_box->Build(QStringLiteral("Ejecutar SQL parametrizado"), lines, {}, nullptr, ioLabelsAbove | ioFitHeight);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_box->control(1))) memo->setPlainText(mask);
    if (!m_box->ShowBuilt()) return false;
    answers->fileName = m_box->GetInput(0).trimmed();
    answers->mask = m_box->GetInput(1);
    answers->separator = TextImportDialog::separatorFrom(m_box->GetInput(2), separator);
    m_lastMask = answers->mask;
    return true;
}

} // namespace qb::transferui
