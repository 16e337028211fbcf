// The help window; see the header.
#include "app/TfrmHelp.h"

#include "ui/DialogService.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {

TfrmHelp::TfrmHelp(std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent, Qt::Window), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Ayuda"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    // With link opening off, every click reaches the anchorClicked handler below instead of
    // QTextBrowser's own navigation.
    txtHelp->setOpenLinks(false);
    column->addWidget(txtHelp, 1);
    auto* buttons = new QHBoxLayout;
    btnOpenInBrowser = new QPushButton(QStringLiteral("Abrir en el &navegador"), this);
    btnOpenInBrowser->setObjectName(QStringLiteral("btnOpenInBrowser"));
    btnOpenInBrowser->setToolTip(QStringLiteral("Abrir este documento en el navegador del escritorio"));
    btnClose = new QPushButton(QStringLiteral("&Cerrar"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOpenInBrowser);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    resize(720, 560);
    connect(btnOpenInBrowser, &QPushButton::clicked, this, &TfrmHelp::btnOpenInBrowserClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Links to web pages go to the browser; links between help documents stay here.
    connect(txtHelp, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || url.isLocalFile()) {
            txtHelp->setSource(txtHelp->source().resolved(url));
            return;
        }
        // Any other link needs the open callback; a missing callback or a false answer shows an
        // error instead.
        if (!m_openUrl || !m_openUrl(url))
            dialogs().showError(this, QStringLiteral("No se puede abrir %1 en el navegador").arg(url.toString()));
    });
}

void TfrmHelp::showDocument(const QString& path)
{
    // The absolute path is kept as the fallback for "Abrir en el navegador".
    m_path = QFileInfo(path).absoluteFilePath();
    txtHelp->setSource(QUrl::fromLocalFile(m_path));
    // The title is read after setSource has loaded the document; an empty title falls back to
    // "Ayuda".
    const QString title = txtHelp->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ayuda") : title);
    // When the window already exists, raising and activating bring it to the front for the new
    // document.
    show();
    raise();
    activateWindow();
}

void TfrmHelp::btnOpenInBrowserClick()
{
    // After link navigation the browser shows another file, so its current local source wins over
    // the first path shown.
    const QString path = txtHelp->source().isLocalFile() ? txtHelp->source().toLocalFile() : m_path;
    if (!m_openUrl || !m_openUrl(QUrl::fromLocalFile(path)))
        dialogs().showError(this, QStringLiteral("No se puede abrir el archivo de ayuda %1 en el navegador: no hay un "
                                                 "navegador disponible en el escritorio")
                                      .arg(path));
}

} // namespace qb
