// The main window's "Diseñador de Formas": the form designer on the table session, created
// on first use and kept for the run with its form; quitting the program asks to save a
// changed form first.
#include "app/TfrmMain.h"
#include "app/SharedIni.h"
#include "userformsui/TfrmUserForms.h"

#include <QToolButton>

namespace qb {

void TfrmMain::connectFormCommands()
{
    connect(sbtnDesignUserForm, &QToolButton::clicked, this, [this] { sbtnDesignUserFormClick(); });
}

void TfrmMain::sbtnDesignUserFormClick()
{
    if (!m_formDesigner) {
        m_formDesigner = new TfrmUserForms(session(), SharedIni(), this);
        m_formDesigner->setWindowFlag(Qt::Window);
    }
    m_formDesigner->ShowDesigner({QStringLiteral("Uy que paso ahi"),
                                  QStringLiteral("Las malas lenguas, sin precisar quien ?"),
                                  QStringLiteral("Claro que pinta si tiene !")});
}

bool TfrmMain::formDesignerMayClose()
{
    return !m_formDesigner || m_formDesigner->confirmDiscard();
}

} // namespace qb
