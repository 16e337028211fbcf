// E entries: a line edit with an edit mask (Extra1 in the platform's mask notation), a
// password echo (Extra1 "*"), or a numeric edit with a range (Extra2..Extra3) and a
// calculator button.
#include "dialogs/EntryBuilders.h"
#include "dialogs/NumberCalc.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QStyle>

namespace qb {

namespace {

// An edit mask of the platform's notation (0 digit, 9 optional digit, L/l letter, A/a
// letter or digit, C/c any character, # digit or sign, > < case, \ literal, ";1;_" save
// literals and blank character) as a Qt input mask.
QString qtInputMask(const QString& mask)
{
    const QStringList parts = mask.split(';');
    const QString body = parts.value(0);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case '0': out += '9'; break;
        case '9': out += '0'; break;
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '#': out += '#'; break;
        case '>': out += '>'; break;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') { out += '!'; ++i; } else out += '<';
            break;
        case '!': break;
        case '\\':
            if (i + 1 < body.size()) { out += '\\'; out += body[++i]; }
            break;
        default:
            if (QStringLiteral("AaNnXxHhBbDd90#><!{}[]").contains(c))
                out += '\\';
            out += c;
        }
    }
    const QString blank = parts.value(2);
    if (!blank.isEmpty())
        out += ';' + blank.left(1);
    return out;
}

} // namespace

BuiltControl BuildEditEntry(const EntryBuild& b, InputEntry& e)
{
    const InputLine& d = *b.line;
    const QString& extra1 = d.extra[0];
    auto* ed = new QLineEdit(b.box);
    if (!extra1.isEmpty() && extra1 != QStringLiteral("*")) {
        ed->setInputMask(qtInputMask(extra1));
    } else {
        if (extra1 == QStringLiteral("*"))
            ed->setEchoMode(QLineEdit::Password);
        if (!d.extra[1].isEmpty() || !d.extra[2].isEmpty()) {
            e.ranged = true;
            QAction* calc = ed->addAction(b.dialog->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
            calc->setToolTip(QStringLiteral("Calcular"));
            QObject::connect(calc, &QAction::triggered, ed, [ed] {
                double v = 0;
                if (NumberCalc(ed->text()).eval(v))
                    ed->setText(QLocale().toString(v, 'g', 15).remove(QLocale().groupSeparator()));
            });
            ed->installEventFilter(b.dialog);
        }
        if (!d.suffix.isEmpty())
            ed->setAlignment(Qt::AlignRight);
    }
    ed->setText(b.defaultValue);
    if (b.flat) ed->setFrame(false);
    e.kind = InputKind::Edit;
    return {ed, ed, true};
}

} // namespace qb
