// ParamSqlDialog: "Ejecutar SQL parametrizado", the input dialog of the statement run from a
// text file: the values file, the statement mask with #1..#9 and the separator. Only asks;
// the window that opened it runs the statements with the answers.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class QWidget;

namespace qb { class TdlgInputBox; }

namespace qb::transferui {

struct ParamSqlAnswers {
    QString fileName;
    QString mask;
    QChar separator = QLatin1Char('|');
};

// Owned by the window it is created for (a child object), reused for every question; the
// mask typed last is offered again.
class ParamSqlDialog : public QObject {
public:
    static constexpr const char* kDefaultMask = "UPDATE TableName SET Field1=#2, Field2=\"#3\" WHERE Field3=#1";

    explicit ParamSqlDialog(QWidget* owner);
    ~ParamSqlDialog() override;

    // False when the user cancelled.
    bool ask(ParamSqlAnswers* answers);

    TdlgInputBox* box() const { return m_box; }

private:
    QWidget* m_owner;
    TdlgInputBox* m_box = nullptr;
    QString m_lastMask;
};

} // namespace qb::transferui
