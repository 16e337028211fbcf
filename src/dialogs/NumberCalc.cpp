// Recursive-descent arithmetic of the numeric edit's calculator; see NumberCalc.h.
#include "dialogs/NumberCalc.h"

#include <QLocale>

namespace qb {

// Resets the failure flag, parses one whole sum, then skips trailing blanks; it succeeds only when
// nothing is left over, so "2 3" fails because parsing stops before the "3".
bool NumberCalc::eval(double& out)
{
    m_ok = true;
    out = sum();
    skip();
    return m_ok && m_p == m_t.size();
}

void NumberCalc::skip()
{
    while (m_p < m_t.size() && m_t[m_p].isSpace()) ++m_p;
}

// Operators of equal rank fold to the left, so "8-3-2" gives 3 and not 7.
double NumberCalc::sum()
{
    double v = product();
    for (skip(); m_ok && m_p < m_t.size() && (m_t[m_p] == '+' || m_t[m_p] == '-'); skip()) {
        const QChar op = m_t[m_p++];
        const double r = product();
        v = op == '+' ? v + r : v - r;
    }
    return v;
}

double NumberCalc::product()
{
    double v = factor();
    for (skip(); m_ok && m_p < m_t.size() && (m_t[m_p] == '*' || m_t[m_p] == '/'); skip()) {
        const QChar op = m_t[m_p++];
        const double r = factor();
        // A zero divisor fails the whole expression and leaves the running value unchanged instead
        // of producing an infinity.
        if (op == '/' && r == 0)
            m_ok = false;
        else
            v = op == '*' ? v * r : v / r;
    }
    return v;
}

double NumberCalc::factor()
{
    skip();
    if (m_p >= m_t.size()) { m_ok = false; return 0; }
    // Unary minus recurses, so "--2" gives 2 and "-(1+2)" gives -3.
    if (m_t[m_p] == '-') { ++m_p; return -factor(); }
    if (m_t[m_p] == '(') {
        ++m_p;
        const double v = sum();
        skip();
        if (m_p < m_t.size() && m_t[m_p] == ')') ++m_p; else m_ok = false;
        return v;
    }
    const int start = m_p;
    while (m_p < m_t.size() && (m_t[m_p].isDigit() || m_t[m_p] == '.' || m_t[m_p] == ',')) ++m_p;
    bool ok = false;
    QString num = m_t.mid(start, m_p - start);
    double v = QLocale().toDouble(num, &ok);
    if (!ok)
        v = num.replace(',', '.').toDouble(&ok);
    if (!ok) m_ok = false;
    return v;
}

} // namespace qb
