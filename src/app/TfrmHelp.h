// The help window: shows one of the program's own HTML help documents in a QTextBrowser
// (links between the documents followed inside it), with "Abrir en el navegador" handing
// the document to the desktop's browser when the user wants it there. Needs no browser.
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class QTextBrowser;
class QUrl;

namespace qb {

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    // `openUrl` hands a document to the desktop (answers false when it could not).
    explicit TfrmHelp(std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

    // Shows the document at `path` (an existing HTML file) with its title as the caption.
    void showDocument(const QString& path);
    QString documentPath() const { return m_path; }

    QTextBrowser* txtHelp = nullptr;
    QPushButton* btnOpenInBrowser = nullptr;
    QPushButton* btnClose = nullptr;

    // "Abrir en el navegador": the document shown now, in the desktop's browser; a message
    // when there is none.
    void btnOpenInBrowserClick();

private:
    std::function<bool(const QUrl&)> m_openUrl;
    QString m_path;
};

} // namespace qb
