// The record edit window TfrmTableEdit: the current record of any table in a form built at
// run time, one labelled control per field chosen by its type, top to bottom in a scroll
// box, with a navigator. Values go through the grids' conversions (editorText in,
// parseFieldInput out): a null date stays null, a date-time keeps its time, a text no longer
// than its field. Binary fields, pictures and autoincrements are shown, never written. A
// refused value or post shows the message and keeps what was typed; closing posts a pending
// edit first. One window for the whole run (instance()), shared by the main and query windows.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qb {

class CodePage;
class TDataSet;
class TDataSource;
class TDBNavigator;

class TfrmTableEdit : public QDialog {
    Q_OBJECT
public:
    // Layout constants (pixels).
    static constexpr int kFirstTop = 10, kRowGap = 5, kLabelLeft = 10, kLabelWidth = 80, kLabelGap = 5,
                         kRightMargin = 10, kBottomMargin = 12;

    // The one window (created on first use, freed when the application object goes).
    static TfrmTableEdit* instance();
    explicit TfrmTableEdit(QWidget* parent = nullptr);

    // Builds the controls for `table`'s fields and shows the window, modally when asked.
    void ShowRecord(TDataSet* table, const QString& caption, bool modal);

    // Puts the typed values into the record and posts it. True when nothing was pending or
    // the record was written; false when a value or the post was refused (message shown,
    // the typed values stay in their controls).
    bool PostPendingEdit();
    // Whether a control holds a value typed since the record was shown.
    bool Pending() const;

    // The control and label built for a field (nullptr when none).
    QWidget* control(const QString& fieldName) const;
    QLabel* label(const QString& fieldName) const;

    TDataSource* DSData = nullptr;
    QFrame* panTools = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QFrame* panButtons = nullptr;
    QPushButton* bbtnClose = nullptr;
    QScrollArea* sboxDBControls = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bound {
        int field = -1;
        QLabel* label = nullptr;
        QWidget* control = nullptr;
        bool anchored = false;   // follows the scroll box's right edge
        bool writable = false;
        bool dirty = false;
    };
    void clearControls();
    void buildControls();
    QWidget* makeControl(int field, QWidget* parent, bool* writable, bool* anchored, int left, int clientWidth);
    void loadRecord();
    void controlEdited(int bound);
    bool commitControls();
    void relayoutAnchored();
    int scrollClientWidth() const;

    QPointer<TDataSet> m_dataSet;
    const CodePage* m_codePage = nullptr;
    QWidget* m_content = nullptr;
    QList<Bound> m_bound;
    bool m_loading = false;
};

} // namespace qb
