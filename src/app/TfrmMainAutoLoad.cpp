// The main window's autoload: while "Autocarga ..." is on, a timer looks for the file named by
// the user; its first line is a table path that is opened, the file is removed and the window
// comes to the front with its notice.
#include "app/TfrmMain.h"

#include "app/TfrmSplashWindow.h"
#include "dataops/CancellableRun.h"
#include "util/Windows1252.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

namespace qb {

namespace {

// The first line of an autoload file: UTF-8 when it is valid UTF-8, else Windows-1252.
QString firstLineOf(const QByteArray& bytes)
{
    QByteArray line = bytes;
    const int end = line.indexOf('\n');
    if (end >= 0) line.truncate(end);
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    if (utf8.hasError()) text = cp1252::decode(line);
    return text.trimmed();
}


} // namespace

void TfrmMain::mnuAutoLoadClick()
{
    if (tmrAutoLoad->isActive()) {
        mnuAutoLoad->setChecked(false);
        tmrAutoLoad->stop();
        return;
    }
    QString answer;
    if (!dialogs().inputQuery(this, windowTitle(), QStringLiteral("Archivo de Autocarga "), answer)
        || answer.isEmpty()) {
        mnuAutoLoad->setChecked(false);
        return;
    }
    AutoLoadFile = answer;
    mnuAutoLoad->setChecked(true);
    tmrAutoLoad->start();
}

void TfrmMain::tmrAutoLoadTimer()
{
    // Ticks keep coming while a message of this tick is open: they wait for it to end.
    // Nor while a statement runs: the file waits for the next tick.
    if (m_inAutoLoad || CancellableRun::anyRunning() || AutoLoadFile.isEmpty() || !QFileInfo::exists(AutoLoadFile))
        return;
    m_inAutoLoad = true;
    const auto done = qScopeGuard([this] { m_inAutoLoad = false; });
    QFile file(AutoLoadFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Left in place for a later tick; the same failure is reported once.
        const QString message = QStringLiteral("No se puede leer el archivo de autocarga %1: %2")
                                    .arg(AutoLoadFile, file.errorString());
        if (message != m_lastAutoLoadError) {
            m_lastAutoLoadError = message;
            dialogs().showError(this, message);
        }
        return;
    }
    m_lastAutoLoadError.clear();
    const QString path = firstLineOf(file.read(64 * 1024));
    file.close();
    if (!file.remove()) {
        // A file that stays would be consumed again on every tick.
        tmrAutoLoad->stop();
        mnuAutoLoad->setChecked(false);
        dialogs().showError(this, QStringLiteral("No se puede eliminar el archivo de autocarga %1: %2. "
                                                 "Se desactiva la autocarga.")
                                      .arg(AutoLoadFile, file.errorString()));
        return;
    }
    if (path.isEmpty())
        dialogs().showError(this, QStringLiteral("El archivo de autocarga %1 no contiene la ruta de una tabla")
                                      .arg(AutoLoadFile));
    else
        OpenTable(path, QString());
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    showNotice();
}

void TfrmMain::showNotice()
{
    delete m_notice.data();
    m_notice = new TfrmSplashWindow(this);
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    m_notice->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_notice->btnProcess->show();
    m_notice->pbarLoading->hide();
    m_notice->show();
}

} // namespace qb
