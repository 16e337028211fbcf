// The calculator of a numeric edit of the input dialog: + - * / and parentheses over
// numbers written in the locale's form or the C form.
#pragma once

#include <QString>

namespace qb {

class NumberCalc {
public:
    explicit NumberCalc(const QString& text) : m_t(text) {}
    // False when the text is not a whole expression or divides by zero.
    bool eval(double& out);

private:
    void skip();
    double sum();
    double product();
    double factor();

    QString m_t;
    int m_p = 0;
    bool m_ok = true;
};

} // namespace qb
