// The object inspector: a two-column grid (property, value) of the selected object, the
// current band or, with neither, the page. An edited value goes to the design through the undo stack; a refused one
// is reported through the dialog seam and the grid shows the stored value again.
#pragma once

#include <QWidget>

class QTableWidget;
class QTableWidgetItem;

namespace qb::reportdesigner {

class ReportDocument;

class ObjectInspector : public QWidget {
    Q_OBJECT
public:
    explicit ObjectInspector(ReportDocument* document, QWidget* parent = nullptr);

    // Shows the properties of the object or band `name` (empty: the page).
    void showTarget(const QString& name);
    const QString& target() const { return m_target; }
    // Sets a property as if typed in its row; false when refused (the message was shown).
    bool setValue(const QString& key, const QString& value);

    QTableWidget* grid = nullptr;

private:
    void refresh();
    void cellEdited(QTableWidgetItem* item);

    ReportDocument* m_document;
    QString m_target;
    bool m_filling = false;
};

} // namespace qb::reportdesigner
