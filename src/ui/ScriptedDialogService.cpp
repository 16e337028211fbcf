// Queue-driven dialog answers for widget tests; see the header.
#include "ui/ScriptedDialogService.h"

namespace qb {

namespace {

// Readable name of a dialog kind for the lines in problems(); the "?" fallback only covers a value
// outside the enum.
const char* kindName(ScriptedDialogService::Kind kind)
{
    switch (kind) {
    case ScriptedDialogService::Kind::Message: return "mensaje";
    case ScriptedDialogService::Kind::Input: return "entrada";
    case ScriptedDialogService::Kind::OpenFile: return "abrir archivo";
    case ScriptedDialogService::Kind::SaveFile: return "guardar archivo";
    case ScriptedDialogService::Kind::Color: return "color";
    case ScriptedDialogService::Kind::Font: return "fuente";
    case ScriptedDialogService::Kind::Printer: return "impresora";
    }
    return "?";
}

// The button a user would get by cancelling: the first of Cancel, No, Abort, Close and Ok that
// `buttons` offers, in that order. Yes|No|Cancel gives Cancel, Yes|No gives No, and Yes alone
// gives NoButton.
QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
{
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close, QMessageBox::Ok})
        if (buttons.testFlag(b)) return b;
    return QMessageBox::NoButton;
}

} // namespace

// Installed from construction, so code under test reaches it through dialogs() without being
// handed it.
ScriptedDialogService::ScriptedDialogService() { setDialogService(this); }

ScriptedDialogService::~ScriptedDialogService()
{
    // Uninstalls only if it is still the installed service, so destroying this one never removes a
    // service installed after it.
    if (&dialogs() == this) setDialogService(nullptr);
}

void ScriptedDialogService::answerButton(QMessageBox::StandardButton button)
{
    Answer a;
    a.kind = Kind::Message;
    a.accepted = true;
    a.button = button;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerInput(const QString& text)
{
    Answer a;
    a.kind = Kind::Input;
    a.accepted = true;
    a.text = text;
    m_answers.enqueue(a);
}

// A cancelled input is an Input answer whose accepted flag stays false, so inputQuery returns
// false and leaves `value` alone.
void ScriptedDialogService::cancelInput()
{
    Answer a;
    a.kind = Kind::Input;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerOpenFile(const QString& path, int filterIndex)
{
    Answer a;
    a.kind = Kind::OpenFile;
    a.accepted = true;
    a.text = path;
    a.filterIndex = filterIndex;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerSaveFile(const QString& path, int filterIndex)
{
    Answer a;
    a.kind = Kind::SaveFile;
    a.accepted = true;
    a.text = path;
    a.filterIndex = filterIndex;
    m_answers.enqueue(a);
}

// The kind must match the file dialog that will ask next, OpenFile or SaveFile, or take() reports
// a mismatch instead of cancelling.
void ScriptedDialogService::cancelFile(Kind kind)
{
    Answer a;
    a.kind = kind;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerColor(const QColor& color)
{
    Answer a;
    a.kind = Kind::Color;
    a.accepted = true;
    a.color = color;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerFont(const QFont& font)
{
    Answer a;
    a.kind = Kind::Font;
    a.accepted = true;
    a.font = font;
    m_answers.enqueue(a);
}

void ScriptedDialogService::answerPrinter(bool accepted)
{
    Answer a;
    a.kind = Kind::Printer;
    a.accepted = accepted;
    m_answers.enqueue(a);
}

// Counts recorded questions of one kind, including those that found no answer, since take()
// records before it checks the queue.
int ScriptedDialogService::countOf(Kind kind) const
{
    int n = 0;
    for (const Request& r : m_requests)
        if (r.kind == kind) ++n;
    return n;
}

// Resets queue, history and problems together, for example between steps of one test.
void ScriptedDialogService::clear()
{
    m_answers.clear();
    m_requests.clear();
    m_problems.clear();
}

// Every question is recorded first, answered or not. The head answer is consumed only when its
// kind matches. On a mismatch it stays queued, so a later question of its own kind still finds it.
// The problem line quotes the text, or the title when the text is empty.
bool ScriptedDialogService::take(Kind kind, const Request& request, Answer& answer)
{
    m_requests.append(request);
    if (m_answers.isEmpty()) {
        m_problems << QStringLiteral("sin respuesta para el diálogo de %1: \"%2\"")
                          .arg(QLatin1String(kindName(kind)), request.text.isEmpty() ? request.title : request.text);
        return false;
    }
    if (m_answers.head().kind != kind) {
        m_problems << QStringLiteral("se esperaba un diálogo de %1 y se pidió uno de %2: \"%3\"")
                          .arg(QLatin1String(kindName(m_answers.head().kind)), QLatin1String(kindName(kind)),
                               request.text.isEmpty() ? request.title : request.text);
        return false;
    }
    answer = m_answers.dequeue();
    return true;
}

QMessageBox::StandardButton ScriptedDialogService::messageBox(QWidget*, QMessageBox::Icon icon,
    const QString& title, const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton)
{
    Request r;
    r.kind = Kind::Message;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    Answer a;
    // No answer, or one of the wrong kind, acts like a user pressing Escape.
    if (!take(Kind::Message, r, a)) return escapeButton(buttons);
    // An answer naming a button the box does not offer is consumed but treated as a cancel, with a
    // problem line; the default-button argument plays no part here.
    if (!buttons.testFlag(a.button)) {
        m_problems << QStringLiteral("el botón respondido no está en el mensaje \"%1\"").arg(text);
        return escapeButton(buttons);
    }
    return a.button;
}

bool ScriptedDialogService::inputQuery(QWidget*, const QString& title, const QString& prompt, QString& value)
{
    Request r;
    r.kind = Kind::Input;
    r.title = title;
    r.text = prompt;
    r.value = value;
    Answer a;
    if (!take(Kind::Input, r, a) || !a.accepted) return false;
    value = a.text;
    return true;
}

bool ScriptedDialogService::fileAnswer(Kind kind, FileDialogRequest& request)
{
    Request r;
    r.kind = kind;
    r.title = request.title;
    r.file = request;
    Answer a;
    // A cancelled answer leaves the request untouched. When accepted, fileName becomes the
    // scripted path, and filterIndex changes only for an answer above 0, so answerOpenFile's
    // default of 0 keeps it.
    if (!take(kind, r, a) || !a.accepted) return false;
    request.fileName = a.text;
    if (a.filterIndex > 0) request.filterIndex = a.filterIndex;
    return true;
}

bool ScriptedDialogService::openFile(QWidget*, FileDialogRequest& request)
{
    return fileAnswer(Kind::OpenFile, request);
}

bool ScriptedDialogService::saveFile(QWidget*, FileDialogRequest& request)
{
    return fileAnswer(Kind::SaveFile, request);
}

bool ScriptedDialogService::chooseColor(QWidget*, QColor& color)
{
    Request r;
    r.kind = Kind::Color;
    Answer a;
    if (!take(Kind::Color, r, a) || !a.accepted) return false;
    color = a.color;
    return true;
}

bool ScriptedDialogService::chooseFont(QWidget*, QFont& font)
{
    Request r;
    r.kind = Kind::Font;
    Answer a;
    if (!take(Kind::Font, r, a) || !a.accepted) return false;
    font = a.font;
    return true;
}

// The printer is never touched; the result is the scripted accepted flag, or false when no fitting
// answer was queued.
bool ScriptedDialogService::printerSetup(QWidget*, QPrinter&)
{
    Request r;
    r.kind = Kind::Printer;
    Answer a;
    if (!take(Kind::Printer, r, a)) return false;
    return a.accepted;
}

} // namespace qb
