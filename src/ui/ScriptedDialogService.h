// A dialog service for tests: answers every question from a queue filled by the test and
// records what was asked. A question with no answer queued (or an answer queued for another
// kind of dialog) is noted in problems() and answered as if the user had cancelled.
#pragma once

#include "ui/DialogService.h"

#include <QList>
#include <QQueue>

namespace qb {

class ScriptedDialogService : public DialogService {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Color, Font, Printer };

    struct Request {
        Kind kind = Kind::Message;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;            // message text or input prompt
        QString value;           // default of an input box
        QMessageBox::StandardButtons buttons;
        FileDialogRequest file;  // file dialogs: the request as the window gave it
    };

    // Installs itself as the program's dialog service for its lifetime.
    ScriptedDialogService();
    ~ScriptedDialogService() override;

    // Queue answers, consumed in order by the next questions.
    void answerButton(QMessageBox::StandardButton button);
    void answerInput(const QString& text);
    void cancelInput();
    void answerOpenFile(const QString& path, int filterIndex = 0);  // 0 keeps the index
    void answerSaveFile(const QString& path, int filterIndex = 0);
    void cancelFile(Kind kind = Kind::OpenFile);
    void answerColor(const QColor& color);
    void answerFont(const QFont& font);
    void answerPrinter(bool accepted);

    const QList<Request>& requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request{} : m_requests.constLast(); }
    int countOf(Kind kind) const;
    // Questions that found no fitting answer, one readable line each.
    const QStringList& problems() const { return m_problems; }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override;
    bool inputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) override;
    bool openFile(QWidget* parent, FileDialogRequest& request) override;
    bool saveFile(QWidget* parent, FileDialogRequest& request) override;
    bool chooseColor(QWidget* parent, QColor& color) override;
    bool chooseFont(QWidget* parent, QFont& font) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;

private:
    struct Answer {
        Kind kind = Kind::Message;
        bool accepted = false;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text;
        int filterIndex = 0;
        QColor color;
        QFont font;
    };
    bool take(Kind kind, const Request& request, Answer& answer);
    bool fileAnswer(Kind kind, FileDialogRequest& request);

    QQueue<Answer> m_answers;
    QList<Request> m_requests;
    QStringList m_problems;
};

} // namespace qb
