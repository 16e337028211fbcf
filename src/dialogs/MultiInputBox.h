// TdlgInputBox (unit MultiInputBox): the one dialog through which the program asks for a set
// of values. Callers pass input definition lines ("label|default|hint|type|extra1..4"),
// the dialog builds one labelled control per line, and accepted answers are read back by
// position with GetInput. AskParameters (its own header, included here for the callers of
// the unit) expands "&...&" definition lines inside an SQL text into the user's answers.
#pragma once

#include "dialogs/AskParameters.h"
#include "dialogs/InputLine.h"

#include "util/QuillbrookError.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace qb {

class TQuery;
struct EntryBuild;
struct InputEntry;

// Bits of the options byte of Execute.
enum TInputOption : quint8 {
    ioLabelsAbove = 1,
    ioFitHeight = 4,
    ioCompact = 8,
    ioFlat = 16,
    ioGradientPanel = 32,
    ioBelowActiveControl = 64,
    ioSkipEmptyLines = 128,
};

// What one definition line asked for, in line order.
struct TControlSettings {
    QChar InputType;     // the type letter, upper case; headings too
    QString Caption;     // label as recorded: "\" and the "¬" mark kept, suffix removed
    QString Suffix;
    QString Extra;       // field 5
    QString MinValue;    // field 6 (cleared for L)
    QString MaxValue;    // field 7 (cleared for L)
    QString ValueColumn; // field 8 as a decimal integer ("0" when invalid); L only
};

// GetInput beyond the entries: "Err. TdlgInputBox.GetInput(%d) - Entrada inexistente".
class EInputBoxError : public QuillbrookError {
public:
    using QuillbrookError::QuillbrookError;
};

class TdlgInputBox : public QDialog {
    Q_OBJECT
public:
    explicit TdlgInputBox(QWidget* owner = nullptr);
    ~TdlgInputBox() override;

    // Rebuilds the dialog from `lines` and shows it modally; true when the user accepted.
    // `previousValues` are lines in the ValueLines format (empty: none); `dataset` runs the
    // SELECT lists (its DatabaseName is the folder), may be nullptr; `options` ORs
    // TInputOption bits.
    bool Execute(const QString& caption, const QStringList& lines, const QStringList& previousValues = {},
                 TQuery* dataset = nullptr, quint8 options = 0);
    // The second half of Execute: shows the dialog built by Build (its controls possibly
    // filled in by the caller) modally; true when the user accepted.
    bool ShowBuilt();
    // The first half of Execute: build without showing.
    void Build(const QString& caption, const QStringList& lines, const QStringList& previousValues = {},
               TQuery* dataset = nullptr, quint8 options = 0);

    // The value of line `index` (0-based); EInputBoxError beyond InputCount.
    QString GetInput(int index) const;
    int InputCount() const { return int(m_values.size()); }
    // Displayed values of the input entries in window order joined by ", " (set on accept).
    QString ValuesSummary() const { return m_summary; }
    // One line per entry "caption value suffix" (memo values on a following line indented
    // by five blanks, grids as "*** Grilla ***"); the format previous values read back.
    QStringList ValueLines(bool skipEmpty) const;
    const QVector<TControlSettings>& Settings() const { return m_settings; }
    bool Accepted() const { return m_accepted; }
    quint8 Options() const { return m_options; }

    // Parameter mode (AskParameters): date values come in the SQL date format.
    void setParameterMode(bool on) { m_parameterMode = on; }

    // The control (or heading label) of line `index`, named "Ctrl_<index>"; nullptr if none.
    QWidget* control(int index) const;
    QWidget* container() const;
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using Entry = InputEntry;
    void btnOkClick();
    void clearBuild();
    void createEntry(int i, const QString& line, QStringList& previous, int& resume);
    QString previousValue(const InputLine& d, const QString& label, const QStringList& previous, int& resume) const;
    void rowPosition(int i, QString& label, int& left, int& top) const;
    void placeEntry(Entry& e, const EntryBuild& b, QWidget* placed, bool labelVisible, int left, int top);
    QString rawValue(const Entry& e, QString* displayed) const;
    void readValues(int beforeLine, QStringList& values, QStringList* displayed) const;
    bool validateRange(Entry& e);
    bool validateDates();
    void fillDependentList(Entry& e);
    void runExtendedEditor(Entry& e);
    Entry* entryOf(QObject* object);

    QVector<Entry*> m_entries;
    QStringList m_values;
    QVector<TControlSettings> m_settings;
    QString m_summary;
    QStringList m_valueLines;
    quint8 m_options = 0;
    QPointer<TQuery> m_dataset;
    bool m_built = false;
    bool m_accepted = false;
    bool m_validationFailed = false;
    bool m_parameterMode = false;
    bool m_checkingFocus = false;
    QString m_reserved;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_box = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPointer<QWidget> m_focusAtExecute;
};

} // namespace qb
