// The form's operations. Loading applies a file only after the reader accepted all of it;
// saving goes through QSaveFile so a failed write leaves the old file.
#include "userforms/UserForm.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qb {

void UserForm::setGrid(double x, double y)
{
    m_gridX = x;
    m_gridY = y;
}

void UserForm::setCell(int n, int cell, const QString& text)
{
    // Item numbers run from 1 to itemCount() and cells from 0 to kItemCellCount - 1; anything
    // outside is ignored without a message.
    if (n < 1 || n > itemCount() || cell < 0 || cell >= kItemCellCount) return;
    m_items[n - 1][cell] = text;
}

void UserForm::NewForm(int widthMm, int heightMm)
{
    m_width = widthMm;
    m_height = heightMm;
    m_items.clear();
    // The grid spacing and the variables are left untouched; only the size and items reset.
    m_hasPage = true;
}

int UserForm::AddItem(const FormItem& cells)
{
    m_items << cells;
    // After the append the count equals the new row's 1-based item number.
    return itemCount();
}

void UserForm::DeleteItem(int n)
{
    if (n >= 1 && n <= itemCount()) m_items.removeAt(n - 1);
}

void UserForm::ResizeForm(int widthMm, int heightMm)
{
    // Items are trimmed only when the page shrinks in some dimension; a pure enlargement just
    // stores the new size.
    if (widthMm < m_width || heightMm < m_height) {
        // Item cells are in tenths of a millimetre, so the edges are the millimetres times 10,
        // e.g. 100 mm gives 1000. The sums below are done in qint64.
        const qint64 right = qint64(widthMm) * 10;
        const qint64 bottom = qint64(heightMm) * 10;
        for (int i = 0; i < m_items.size();) {
            FormItem& item = m_items[i];
            const qint64 left = drawingValue(item, cellLeft);
            const qint64 top = drawingValue(item, cellTop);
            // A removed item shifts the later ones up, so i is not advanced in that case.
            if (left > right || top > bottom) {
                m_items.removeAt(i);
                continue;
            }
            // Example: right 1000, left 900, width 200 gives width 100; an item starting at
            // exactly 1000 is kept with width 0.
            if (left + drawingValue(item, cellWidth) > right) item[cellWidth] = QString::number(right - left);
            if (top + drawingValue(item, cellHeight) > bottom) item[cellHeight] = QString::number(bottom - top);
            ++i;
        }
    }
    m_width = widthMm;
    m_height = heightMm;
}

DufContent UserForm::content() const
{
    DufContent c;
    c.width = m_width;
    c.height = m_height;
    c.gridX = m_gridX;
    c.gridY = m_gridY;
    c.items = m_items;
    return c;
}

bool UserForm::SaveForm(const QString& path, QString* error, const QLocale& locale) const
{
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("No se pudo guardar la forma en %1: %2").arg(path, why);
        return false;
    };
    if (!m_hasPage) return fail(QStringLiteral("no hay ninguna forma"));
    QString refusal;
    const QByteArray bytes = writeDuf(content(), locale.decimalPoint(), &refusal);
    // The writer reports a refused cell through refusal, and this is checked before the file is
    // opened, so nothing is written then.
    if (!refusal.isEmpty()) return fail(refusal);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) return fail(file.errorString());
    // Only commit replaces the target; the earlier returns leave QSaveFile uncommitted, and its
    // temporary file is discarded.
    if (!file.commit()) return fail(file.errorString());
    return true;
}

bool UserForm::LoadForm(const QString& path, QString* error)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // Covers both a failed open and an error that arises during readAll after the file opened.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Forma de Usuario %1, línea 0001: no se puede leer el archivo (%2)")
                         .arg(path, file.errorString());
        return false;
    }
    return loadFormBytes(bytes, path, error);
}

bool UserForm::loadFormBytes(const QByteArray& bytes, const QString& fileName, QString* error)
{
    DufReadResult r = readDuf(bytes);
    // A missing content means the reader rejected the bytes; the form is not touched before this
    // point.
    if (!r.content) {
        if (error)
            *error = QStringLiteral("Forma de Usuario %1, línea %2: %3")
                         .arg(fileName).arg(r.line, 4, 10, QLatin1Char('0')).arg(r.problem);
        return false;
    }
    // NewForm clears the items and sets hasPage. The file's grid values replace the current
    // spacing only when present.
    NewForm(r.content->width, r.content->height);
    if (r.content->gridX) m_gridX = *r.content->gridX;
    if (r.content->gridY) m_gridY = *r.content->gridY;
    m_items = std::move(r.content->items);
    return true;
}

} // namespace qb
