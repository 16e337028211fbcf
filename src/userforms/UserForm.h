// The user form being designed or printed: page size in millimetres, the snap grid, the
// item rows (drawing order = list order, item numbers 1-based) and the host variables.
// Owns nothing but values; LoadForm and SaveForm work through the .duf reader and writer.
#pragma once

#include "userforms/DufFile.h"
#include "userforms/FormItem.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qb {

class UserForm {
public:
    // False until the first NewForm or successful LoadForm: there is no page to draw.
    bool hasPage() const { return m_hasPage; }
    int width() const { return m_width; }    // millimetres
    int height() const { return m_height; }
    double gridX() const { return m_gridX; }  // millimetres; the run's spacing, 5.0 at first
    double gridY() const { return m_gridY; }
    void setGrid(double x, double y);

    const QList<FormItem>& items() const { return m_items; }
    int itemCount() const { return int(m_items.size()); }
    const FormItem& item(int n) const { return m_items.at(n - 1); }  // n in 1..itemCount()
    void setCell(int n, int cell, const QString& text);                // the designer's text view

    // Sets the size and empties the item list; the grid spacing is kept.
    void NewForm(int widthMm, int heightMm);
    // Appends a row; returns its item number.
    int AddItem(const FormItem& cells);
    // Removes item n (1-based); later items move up one place. Out of range: nothing.
    void DeleteItem(int n);
    // When a dimension shrinks: items starting beyond the new edge are deleted, the others
    // cut to it (an item starting exactly at the edge keeps a size of 0). Unreadable cells
    // count at their drawing defaults. Then the size is set.
    void ResizeForm(int widthMm, int heightMm);

    // Writes the form through a temporary file that replaces path only when complete. On
    // failure returns false, *error says why (a refused cell names item and cell) and the
    // old file stays.
    bool SaveForm(const QString& path, QString* error, const QLocale& locale = QLocale()) const;
    // Reads path whole; on failure returns false, *error names the file, the line (four
    // digits) and the problem, and the form is left as it was.
    bool LoadForm(const QString& path, QString* error);
    // The same from bytes already read (fileName only names the file in messages).
    bool loadFormBytes(const QByteArray& bytes, const QString& fileName, QString* error);

    void SetVariables(const QStringList& variables) { m_variables = variables; }
    const QStringList& variables() const { return m_variables; }

    DufContent content() const;

private:
    bool m_hasPage = false;
    int m_width = 0;
    int m_height = 0;
    double m_gridX = 5.0;
    double m_gridY = 5.0;
    QList<FormItem> m_items;
    QStringList m_variables;
};

} // namespace qb
