// The multi-field input dialog: parses definition lines, lays the controls out in a
// scrolling container, reads and validates the answers, fills lists from queries (also
// lists that depend on earlier answers), runs the extended editor of X memos, and expands
// "&...&" placeholders of SQL texts (AskParameters).
#include "dialogs/MultiInputBox.h"

#include "util/DateText.h"
#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "util/TextEdit.h"
#include "util/TextTokens.h"
#include "util/ApplicationClock.h"
#include "ui/WindowLayout.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr QChar kNotSign(0x00AC);
const QString kFiveBlanks = QStringLiteral("     ");
constexpr int kDesignedWidth = 360;
constexpr int kPanelHeight = 41;
constexpr int kCompactReduction = 8;

enum class Kind { Edit, Memo, Check, Date, Time, Spin, Combo, ListBox, Radio, Grid, File, Heading };

// Container painted with a vertical gradient from the button-highlight colour.
class GradientPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, palette().color(QPalette::Light));
        g.setColorAt(1, palette().color(QPalette::Button));
        p.fillRect(rect(), g);
    }
};

// Arithmetic on the text of a numeric edit (the calculator): + - * / and parentheses.
class Calc {
public:
    explicit Calc(const QString& t) : m_t(t) {}
    bool eval(double& out)
    {
        m_ok = true;
        out = sum();
        skip();
        return m_ok && m_p == m_t.size();
    }

private:
    void skip() { while (m_p < m_t.size() && m_t[m_p].isSpace()) ++m_p; }
    double sum()
    {
        double v = product();
        for (skip(); m_ok && m_p < m_t.size() && (m_t[m_p] == '+' || m_t[m_p] == '-'); skip()) {
            const QChar op = m_t[m_p++];
            const double r = product();
            v = op == '+' ? v + r : v - r;
        }
        return v;
    }
    double product()
    {
        double v = factor();
        for (skip(); m_ok && m_p < m_t.size() && (m_t[m_p] == '*' || m_t[m_p] == '/'); skip()) {
            const QChar op = m_t[m_p++];
            const double r = factor();
            if (op == '/' && r == 0)
                m_ok = false;
            else
                v = op == '*' ? v * r : v / r;
        }
        return v;
    }
    double factor()
    {
        skip();
        if (m_p >= m_t.size()) { m_ok = false; return 0; }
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
    QString m_t;
    int m_p = 0;
    bool m_ok = true;
};

// A number as the user or a bound writes it: the locale's form or the C form.
bool toNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    bool ok = false;
    value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = t.toDouble(&ok);
    return ok;
}

bool toInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

bool hasDigit(const QString& text)
{
    return !FilterChars(text, QStringLiteral("0123456789"), QString()).isEmpty();
}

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

// The date entry layout in the order of the locale's short date format, full widths.
QString dateDisplayFormat()
{
    const QString shortFmt = ShortDateFormat().toLower();
    QString order;
    for (QChar c : shortFmt)
        if ((c == 'd' || c == 'm' || c == 'y') && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QStringList parts;
    for (QChar c : order)
        parts << (c == 'd' ? QStringLiteral("dd") : c == 'm' ? QStringLiteral("mm") : QStringLiteral("yyyy"));
    return parts.join('/');
}

QString dateInputMask()
{
    const QChar sep = DateSeparator();
    QString fmt = dateDisplayFormat();
    QString out;
    for (QChar c : fmt)
        out += c == '/' ? QString('\\') + sep : QString('9');
    return out + QStringLiteral(";_");
}

// The accelerator of a label: an explicit "&x" reserves x; else "&" goes before the first
// letter or digit not yet reserved.
QString withAccelerator(const QString& label, QString& reserved)
{
    const int pos = AcceleratorPos(label);
    if (pos > 0 && pos < label.size()) {
        reserved += label[pos].toUpper();
        return label;
    }
    for (int i = 0; i < label.size(); ++i) {
        const QChar u = label[i].toUpper();
        const bool eligible = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (eligible && !reserved.contains(u)) {
            reserved += u;
            return label.left(i) + '&' + label.mid(i);
        }
    }
    return label;
}

// Part of a typed or listed text by value column: k > 0 the k-th ":" field trimmed, else
// the whole text trimmed; a text that trims to nothing is kept raw.
QString byColumn(const QString& text, int column)
{
    if (column > 0)
        return DelimitedField(column - 1, text, ':').trimmed();
    const QString t = text.trimmed();
    return t.isEmpty() ? text : t;
}

QStringList commaItems(const QString& text)
{
    QStringList items;
    QString rest = text;
    while (!rest.isEmpty())
        items << TakeToken(rest, QStringLiteral(","));
    return items;
}

bool isSelect(const QString& text)
{
    return text.trimmed().startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive);
}

QString toMemo(const QString& value) { return QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString fromMemo(const QString& text) { return QString(text).replace('\n', QStringLiteral("\r\n")); }

// Opens `sql` on the dataset (double quotes become single quotes); the engine's message is
// shown and false answered when it fails.
bool openSql(TQuery* q, const QString& sql, QWidget* parent)
{
    try {
        q->Close();
        q->SQL().clear();
        q->SQL() << QString(sql).replace('"', '\'');
        q->Open();
        return true;
    } catch (const EDBEngineError& e) {
        dialogs().showError(parent, e.message());
        return false;
    }
}

// Every record as one line, its fields' trimmed texts joined by " : ".
QStringList recordLines(TQuery* q)
{
    QStringList lines;
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList fields;
        for (int f = 0; f < q->FieldCount(); ++f)
            fields << q->Fields(f)->AsString().trimmed();
        lines << fields.join(QStringLiteral(" : "));
    }
    return lines;
}

QStringList queryLines(TQuery* q, const QString& sql, QWidget* parent)
{
    QStringList lines;
    if (!q || !openSql(q, sql, parent))
        return lines;
    try {
        lines = recordLines(q);
    } catch (const EDBEngineError& e) {
        dialogs().showError(parent, e.message());
    }
    q->Close();
    return lines;
}

} // namespace

struct TdlgInputBox::Entry {
    int line = 0;
    QChar type;
    Kind kind = Kind::Edit;
    QWidget* ctrl = nullptr;     // the control (the edit for F, the label for headings)
    QWidget* frame = nullptr;    // what is placed (the edit and its button for F)
    QLabel* label = nullptr;
    QLabel* suffix = nullptr;
    QList<QRadioButton*> radios;
    QString caption;             // shown label without accelerator
    QString suffixText;
    QString sql;                 // L/X: the query of the list or sub-entries
    bool dependent = false;
    bool ranged = false;
    int valueColumn = 0;
    int rowTop = 0;              // top of the entry's row
};

QStringList SplitInputLine(const QString& line)
{
    QStringList fields;
    QString rest = line;
    for (int f = 0; f < 8; ++f) {
        QString value;
        const int firstNonBlank = [&] {
            for (int i = 0; i < rest.size(); ++i)
                if (rest[i] != ' ')
                    return i;
            return -1;
        }();
        const int close = rest.indexOf(']');
        if (rest.size() >= 3 && firstNonBlank >= 0 && rest[firstNonBlank] == '[' && close > firstNonBlank) {
            value = rest.mid(firstNonBlank + 1, close - firstNonBlank - 1);
            const int bar = rest.indexOf('|', close);
            rest = bar < 0 ? QString() : rest.mid(bar + 1);
        } else {
            value = TakeToken(rest, QStringLiteral("|"));
        }
        fields << value;
    }
    return fields;
}

QString SqlDateFormat() { return QStringLiteral("mm/dd/yyyy"); }

TdlgInputBox::TdlgInputBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgInputBox"));
    setWindowTitle(QStringLiteral("Input Box"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
    setMinimumWidth(188);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("panButtons"));
    auto* buttons = new QHBoxLayout(m_panel);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch();
    m_btnCancel = new QPushButton(QStringLiteral("&Cancelar"), m_panel);
    m_btnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    m_btnCancel->setAutoDefault(false);
    m_btnOk = new QPushButton(QStringLiteral("&Aceptar"), m_panel);
    m_btnOk->setObjectName(QStringLiteral("bbtnOK"));
    m_btnOk->setDefault(true);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);
    layout->addWidget(m_panel);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnOk, &QPushButton::clicked, this, &TdlgInputBox::btnOkClick);
}

TdlgInputBox::~TdlgInputBox()
{
    const QVector<Entry*> entries = std::exchange(m_entries, {});
    qDeleteAll(entries);
}

QWidget* TdlgInputBox::control(int index) const
{
    return m_box ? m_box->findChild<QWidget*>(QStringLiteral("Ctrl_%1").arg(index)) : nullptr;
}

QWidget* TdlgInputBox::container() const { return m_scroll; }

QString TdlgInputBox::GetInput(int index) const
{
    if (index < 0 || index >= m_values.size())
        throw EInputBoxError(QStringLiteral("Err. TdlgInputBox.GetInput(%1) - Entrada inexistente").arg(index));
    return m_values[index];
}

void TdlgInputBox::clearBuild()
{
    qDeleteAll(m_entries);
    m_entries.clear();
    m_values.clear();
    m_settings.clear();
    m_valueLines.clear();
    m_summary.clear();
    m_accepted = false;
    m_validationFailed = false;
    if (m_scroll) {
        m_scroll->hide();
        m_scroll->deleteLater();
        m_scroll->setParent(nullptr);
        m_scroll = nullptr;
        m_box = nullptr;
    }
}

bool TdlgInputBox::Execute(const QString& caption, const QStringList& lines, const QStringList& previousValues,
                           TQuery* dataset, quint8 options)
{
    m_focusAtExecute = QApplication::focusWidget();
    Build(caption, lines, previousValues, dataset, options);
    return ShowBuilt();
}

bool TdlgInputBox::ShowBuilt()
{
    if (!m_focusAtExecute)
        m_focusAtExecute = QApplication::focusWidget();
    m_accepted = false;
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) {
        const QRect r = active->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    if ((m_options & ioBelowActiveControl) && m_focusAtExecute && m_focusAtExecute->window() != this)
        move(m_focusAtExecute->mapToGlobal(QPoint(0, m_focusAtExecute->height())));
    FitToWorkArea(this);
    exec();
    return m_accepted;
}

void TdlgInputBox::Build(const QString& caption, const QStringList& lines, const QStringList& previousValues,
                         TQuery* dataset, quint8 options)
{
    if (isVisible())
        hide();
    clearBuild();
    m_options = options;
    m_dataset = dataset;
    if (m_options & ioFlat)
        m_options &= quint8(~ioLabelsAbove);
    if (m_options & ioGradientPanel)
        m_options |= ioFitHeight;

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbxControls"));
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_options & ioGradientPanel) {
        m_box = new GradientPanel;
        m_scroll->setFrameShape(QFrame::NoFrame);
    } else {
        m_box = new QWidget;
        m_scroll->setFrameShape((m_options & ioCompact) ? QFrame::NoFrame : QFrame::Box);
        m_scroll->setLineWidth(1);
    }
    m_box->setObjectName(QStringLiteral("boxControls"));
    m_box->setAutoFillBackground(!(m_options & ioGradientPanel));
    if (m_options & ioFlat) {
        QPalette pal = m_box->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Window));
        m_box->setPalette(pal);
    }
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_scroll, 1);
    m_panel->setFixedHeight((m_options & ioCompact) ? kPanelHeight - kCompactReduction : kPanelHeight);
    static_cast<QHBoxLayout*>(m_panel->layout())->setContentsMargins(8, (m_options & ioCompact) ? 0 : 8, 8, 8);

    setWindowTitle(caption);
    m_reserved = QStringLiteral("AC");
    const int frame = 2 * m_scroll->frameWidth();
    const int clientWidth = kDesignedWidth - frame;
    m_box->resize(clientWidth, 10);

    m_values = QStringList();
    for (int i = 0; i < lines.size(); ++i)
        m_values << QString();
    m_settings.resize(lines.size());

    QStringList previous;
    for (const QString& p : previousValues)
        previous << p.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int resume = 0;
    m_built = false;

    for (int i = 0; i < lines.size(); ++i)
        createEntry(i, lines[i], previous, resume);

    // Window size: content height, capped by the work area (a long list scrolls).
    int widest = 0;
    bool sameRow = false;
    for (Entry* e : m_entries) {
        if (e->kind != Kind::Heading) {
            widest = std::max(widest, e->frame->geometry().right() + 1);
            if (e->suffix)
                widest = std::max(widest, e->suffix->geometry().right() + 1);
        }
        if (e->line > 0 && m_settings[e->line].Caption.startsWith('\\'))
            sameRow = true;
    }
    int contentHeight = 0;
    for (QObject* o : m_box->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            contentHeight = std::max(contentHeight, w->geometry().bottom() + 1);
    contentHeight += 17;
    int width = kDesignedWidth;
    if ((m_options & ioFlat) || sameRow)
        width = std::max(188, 10 + widest + frame);
    m_box->resize(width - frame, contentHeight);
    if (!(m_options & ioFlat))  // headings stay centred over the final width
        for (Entry* e : m_entries)
            if (e->kind == Kind::Heading)
                e->label->setGeometry(10, e->label->y(), m_box->width() - 20, e->label->height());
    int height = m_panel->height() + contentHeight + frame;
    if (height > work.height()) {
        height = work.height() * 95 / 100;
        width += m_scroll->verticalScrollBar()->sizeHint().width();
    }
    m_scroll->setWidget(m_box);
    setFixedSize(width, height);
    move(x(), work.top() + (work.height() - height) / 2);
    m_built = true;
}

void TdlgInputBox::createEntry(int i, const QString& line, QStringList& previous, int& resume)
{
    if (line.isEmpty() && (m_options & ioSkipEmptyLines))
        return;
    const QFontMetrics fm(font());
    const bool flat = m_options & ioFlat;
    const bool above = m_options & ioLabelsAbove;
    QStringList f = SplitInputLine(line);
    QString label = f[0];
    QString defaultValue = f[1];
    const QString hintField = f[2];
    QChar type = f[3].trimmed().toUpper().isEmpty() ? QChar('E') : f[3].trimmed().toUpper().at(0);
    const QString extra1 = f[4], extra2 = f[5], extra3 = f[6], extra4 = f[7];

    QString suffix;
    const int sx = label.indexOf(QStringLiteral("%x"));
    if (sx >= 0 && (sx == 0 || label[sx - 1] != '%')) {
        suffix = label.mid(sx + 2);
        label = label.left(sx);
    }
    TControlSettings& s = m_settings[i];
    s.InputType = type;
    s.Caption = label;
    s.Suffix = suffix;
    s.Extra = extra1;
    label.remove(kNotSign);

    // Previous values: by label prefix from the resume position.
    if (!previous.isEmpty() && type != 'C') {
        const QString key = label.toUpper();
        for (int p = resume; p < previous.size(); ++p) {
            const QString candidate = QString(previous[p]).remove(kNotSign);
            if (!candidate.toUpper().startsWith(key))
                continue;
            if (type == 'M' || type == 'X') {
                QStringList memo;
                int q = p + 1;
                for (; q < previous.size() && previous[q].startsWith(kFiveBlanks); ++q)
                    memo << previous[q].trimmed();
                defaultValue = memo.join(QStringLiteral("\r\n"));
                resume = q;
            } else {
                QString rest = candidate.mid(label.size()).trimmed();
                const QString ts = suffix.trimmed();
                if (!ts.isEmpty() && rest.endsWith(ts))
                    rest = rest.left(rest.size() - ts.size()).trimmed();
                defaultValue = rest;
                resume = p + 1;
            }
            break;
        }
    }

    // Row position.
    Entry* prev = m_entries.isEmpty() ? nullptr : m_entries.constLast();
    int left = 10, top = 10;
    if (prev) {
        QWidget* pw = prev->frame ? prev->frame : prev->ctrl;
        const int prevTop = prev->rowTop;
        int prevBottom = 0;  // lowest edge of every entry of the previous row
        for (const Entry* r : m_entries) {
            if (r->rowTop != prevTop)
                continue;
            for (QWidget* w : {static_cast<QWidget*>(r->label), r->frame ? r->frame : r->ctrl, static_cast<QWidget*>(r->suffix)})
                if (w && !w->isHidden())
                    prevBottom = std::max(prevBottom, w->geometry().bottom() + 1);
        }
        if (i > 0 && label.startsWith('\\') && prev->kind != Kind::Heading) {
            label.remove(0, 1);
            top = prevTop;
            left = pw->x() + pw->width() + 20;
            if (prev->suffix)
                left = prev->suffix->geometry().right() + 1 + 20;
        } else {
            // Flat controls sit 3 pixels above their row: the row starts 3 pixels lower so
            // that they never cover the row above.
            top = prevBottom + (flat ? 3 : 5);
        }
    } else if (label.startsWith('\\') && i > 0) {
        label.remove(0, 1);
    }

    auto* e = new Entry;
    e->line = i;
    e->type = type;
    e->suffixText = suffix;
    e->rowTop = top;
    m_entries << e;

    auto* lbl = new QLabel(m_box);
    lbl->setProperty("tag", -1);
    lbl->setAttribute(Qt::WA_TranslucentBackground);
    lbl->move(left, top);
    const bool heading = !QStringLiteral("EMXBDTSLRGF").contains(type);
    e->label = lbl;
    e->caption = label;
    if (heading) {
        e->kind = Kind::Heading;
        // Another letter reserves an accelerator letter; the heading has no control to focus,
        // so the letter is not drawn.
        lbl->setText(type == 'C' ? label : StripAccelerators(withAccelerator(label, m_reserved)));
        lbl->setTextFormat(Qt::PlainText);
        QFont bold = lbl->font();
        bold.setBold(true);
        lbl->setFont(bold);
        const int h = QFontMetrics(bold).height();
        lbl->setObjectName(QStringLiteral("Ctrl_%1").arg(i));
        if (!flat) {
            lbl->setAlignment(Qt::AlignCenter);
            lbl->setGeometry(10, top + int(0.4 * h), m_box->width() - 20, h);
            // The row below keeps 1.5 lines from the top of the heading row.
            lbl->setProperty("rowBottom", top + int(1.5 * h + 0.5));
        } else {
            lbl->setGeometry(left, top, std::max(QFontMetrics(bold).horizontalAdvance(label) + 4, 20), int(1.5 * h + 0.5));
        }
        lbl->setFixedHeight(lbl->height());
        if (!flat) {
            // A transparent spacer keeps the row height of 1.5 lines for the next row.
            auto* spacer = new QWidget(m_box);
            spacer->setProperty("tag", -1);
            spacer->setGeometry(10, top, 1, int(1.5 * h + 0.5));
            e->frame = spacer;
        }
        e->ctrl = lbl;
        return;
    }
    lbl->setText(withAccelerator(label, m_reserved));
    if (!flat) {
        lbl->setWordWrap(true);
        lbl->setFixedSize(80, 2 * fm.height());
        lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        QFont bold = lbl->font();
        bold.setBold(true);
        lbl->setFont(bold);
        lbl->adjustSize();
    }

    const int ctrlWidth = 30 * fm.horizontalAdvance('e') - 10;
    QWidget* ctrl = nullptr;
    QWidget* placed = nullptr;
    bool labelVisible = true;
    switch (type.unicode()) {
    case 'E': {
        auto* ed = new QLineEdit(m_box);
        if (!extra1.isEmpty() && extra1 != QStringLiteral("*")) {
            ed->setInputMask(qtInputMask(extra1));
        } else {
            if (extra1 == QStringLiteral("*"))
                ed->setEchoMode(QLineEdit::Password);
            if (!extra2.isEmpty() || !extra3.isEmpty()) {
                e->ranged = true;
                QAction* calc = ed->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
                calc->setToolTip(QStringLiteral("Calcular"));
                connect(calc, &QAction::triggered, ed, [ed] {
                    double v = 0;
                    if (Calc(ed->text()).eval(v))
                        ed->setText(QLocale().toString(v, 'g', 15).remove(QLocale().groupSeparator()));
                });
                ed->installEventFilter(this);
            }
            if (!suffix.isEmpty())
                ed->setAlignment(Qt::AlignRight);
        }
        ed->setText(defaultValue);
        if (flat) ed->setFrame(false);
        ctrl = ed;
        break;
    }
    case 'M':
    case 'X': {
        auto* memo = new QPlainTextEdit(m_box);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(type == 'M' ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        memo->setPlainText(toMemo(defaultValue));
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(4 * fm.lineSpacing() + 10);
        if (flat) memo->setFrameShape(QFrame::NoFrame);
        if (type == 'X') {
            e->sql = extra1;
            memo->installEventFilter(this);
        }
        e->kind = Kind::Memo;
        ctrl = memo;
        break;
    }
    case 'B': {
        auto* chk = new QCheckBox(lbl->text(), m_box);
        const QString d = defaultValue.trimmed().toUpper();
        chk->setChecked(!(d.isEmpty() || QStringLiteral("0,FALSE").contains(d)));
        e->kind = Kind::Check;
        labelVisible = false;
        if (flat) { QFont b = chk->font(); b.setBold(true); chk->setFont(b); }
        ctrl = chk;
        break;
    }
    case 'D': {
        auto* ed = new QLineEdit(m_box);
        ed->setInputMask(dateInputMask());
        QDate date = Today();
        if (defaultValue == QStringLiteral("//"))
            date = QDate();
        else if (!defaultValue.isEmpty()) {
            const QDate parsed = ParseDateText(defaultValue, ShortDateFormat());
            if (parsed.isValid())
                date = parsed;
        }
        ed->setText(date.isValid() ? FormatDateText(date, dateDisplayFormat()) : QString());
        QAction* pick = ed->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        pick->setToolTip(QStringLiteral("Calendario"));
        connect(pick, &QAction::triggered, ed, [ed] {
            auto* cal = new QCalendarWidget(ed);
            cal->setWindowFlags(Qt::Popup);
            cal->setAttribute(Qt::WA_DeleteOnClose);
            const QDate cur = ParseDateText(ed->text(), dateDisplayFormat());
            cal->setSelectedDate(cur.isValid() ? cur : Today());
            QObject::connect(cal, &QCalendarWidget::clicked, ed, [ed, cal](QDate d) {
                ed->setText(FormatDateText(d, dateDisplayFormat()));
                cal->close();
            });
            cal->move(ed->mapToGlobal(QPoint(0, ed->height())));
            cal->show();
        });
        if (flat) ed->setFrame(false);
        e->kind = Kind::Date;
        ctrl = ed;
        break;
    }
    case 'T': {
        auto* te = new QTimeEdit(m_box);
        te->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        QTime t = QTime::currentTime();
        if (!defaultValue.trimmed().isEmpty()) {
            for (const char* fmt : {"H:m:s", "H:m"}) {
                const QTime parsed = QTime::fromString(defaultValue.trimmed(), QString::fromLatin1(fmt));
                if (parsed.isValid()) { t = parsed; break; }
            }
        }
        te->setTime(t);
        if (flat) te->setFrame(false);
        e->kind = Kind::Time;
        ctrl = te;
        break;
    }
    case 'S': {
        auto* sp = new QSpinBox(m_box);
        int lo = 0, hi = 1000, v = 0;
        if (!toInt(extra2, lo)) lo = 0;
        if (!toInt(extra3, hi)) hi = 1000;
        sp->setRange(lo, hi);
        if (!toInt(defaultValue, v)) v = 0;
        sp->setValue(v);
        if (flat) sp->setFrame(false);
        e->kind = Kind::Spin;
        ctrl = sp;
        break;
    }
    case 'L': {
        int multi = 0, box = 0, column = 0;
        toInt(extra2, multi);
        toInt(extra3, box);
        if (!toInt(extra4, column) || column < 0) column = 0;
        e->valueColumn = column;
        s.ValueColumn = QString::number(column);
        QStringList items;
        bool fromQuery = false;
        if (isSelect(extra1)) {
            e->sql = extra1;
            if (extra1.contains('&'))
                e->dependent = true;
            else if (m_dataset) {
                items = queryLines(m_dataset, extra1, this);
                fromQuery = true;
            }
        } else {
            items = commaItems(extra1);
        }
        if (box != 0) {
            auto* lb = new QListWidget(m_box);
            lb->addItems(items);
            lb->setSelectionMode(multi != 0 ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
            const int rows = std::clamp(box > 1 ? box : int(items.size()), 3, 8);
            lb->setFixedHeight(rows * (fm.height() + 2) + 6);
            if (flat) lb->setFrameShape(QFrame::NoFrame);
            e->kind = Kind::ListBox;
            ctrl = lb;
        } else {
            auto* cb = new QComboBox(m_box);
            cb->setEditable(multi != 0);
            cb->addItems(items);
            cb->setCurrentIndex(-1);
            if (fromQuery) {
                for (int k = 0; k < items.size(); ++k)
                    if (items[k].compare(defaultValue, Qt::CaseInsensitive) == 0) { cb->setCurrentIndex(k); break; }
            } else if (!e->dependent) {
                if (cb->isEditable())
                    cb->setEditText(defaultValue);
                else
                    cb->setCurrentIndex(cb->findText(defaultValue, Qt::MatchFixedString));
            } else if (cb->isEditable()) {
                cb->setEditText(defaultValue);
            }
            if (flat) cb->setFrame(false);
            e->kind = Kind::Combo;
            ctrl = cb;
        }
        if (column > 0) {
            for (int k = 0; k < items.size(); ++k) {
                if (DelimitedField(column - 1, items[k], ':').trimmed() == defaultValue.trimmed()) {
                    if (auto* cb = qobject_cast<QComboBox*>(ctrl)) cb->setCurrentIndex(k);
                    if (auto* lb = qobject_cast<QListWidget*>(ctrl)) lb->item(k)->setSelected(true);
                    break;
                }
            }
        }
        if (e->dependent) {
            ctrl->installEventFilter(this);
            ctrl->setProperty("defaultValue", defaultValue);
        }
        break;
    }
    case 'R': {
        auto* gb = new QGroupBox(lbl->text(), m_box);
        auto* lay = new QVBoxLayout(gb);
        lay->setContentsMargins(8, 2, 8, 2);
        lay->setSpacing(0);
        const QStringList items = commaItems(extra1);
        int chosen = -1;
        for (int k = 0; k < items.size(); ++k)
            if (items[k].compare(defaultValue, Qt::CaseInsensitive) == 0) { chosen = k; break; }
        int idx = 0;
        if (chosen < 0 && toInt(defaultValue, idx) && idx < items.size())
            chosen = idx;
        for (int k = 0; k < items.size(); ++k) {
            auto* rb = new QRadioButton(items[k], gb);
            rb->setChecked(k == chosen);
            lay->addWidget(rb);
            e->radios << rb;
        }
        // (items + 1) x 1.3 text heights, or what the style needs to show every button.
        gb->setFixedHeight(std::max(int((items.size() + 1) * fm.boundingRect('H').height() * 1.3 + 0.5),
                                    gb->sizeHint().height()));
        if (flat) { QFont b = gb->font(); b.setBold(true); gb->setFont(b); }
        e->kind = Kind::Radio;
        labelVisible = false;
        ctrl = gb;
        break;
    }
    case 'G': {
        int cols = 0, rows = 0;
        QStringList colTitles, rowTitles;
        if (!toInt(extra2, cols)) { colTitles = commaItems(extra2); cols = int(colTitles.size()); }
        const bool rowsGiven = toInt(extra3, rows);
        if (!rowsGiven) { rowTitles = commaItems(extra3); rows = (colTitles.isEmpty() ? 0 : 1) + int(rowTitles.size()); }
        rows = std::max(rows, 1);
        cols = std::max(cols, 1);
        auto* grid = new QTableWidget(rows, cols, m_box);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        const int titleRow = colTitles.isEmpty() ? 0 : 1;
        for (int c = 0; c < colTitles.size(); ++c) {
            auto* it = new QTableWidgetItem(colTitles[c]);
            it->setFlags(Qt::ItemIsEnabled);
            it->setBackground(palette().brush(QPalette::Button));
            grid->setItem(0, c, it);
        }
        const bool fixedFirstColumn = !rowsGiven && cols > 1;
        for (int r = 0; r < rowTitles.size() && r + titleRow < rows; ++r) {
            auto* it = new QTableWidgetItem(rowTitles[r]);
            if (fixedFirstColumn) { it->setFlags(Qt::ItemIsEnabled); it->setBackground(palette().brush(QPalette::Button)); }
            grid->setItem(r + titleRow, 0, it);
        }
        grid->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFixedHeight(std::min(rows, 8) * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() + 4);
        e->kind = Kind::Grid;
        ctrl = grid;
        break;
    }
    case 'F': {
        auto* holder = new QWidget(m_box);
        auto* lay = new QHBoxLayout(holder);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto* ed = new QLineEdit(holder);
        ed->setText(defaultValue);
        auto* browse = new QToolButton(holder);
        browse->setText(QStringLiteral("..."));
        browse->setObjectName(QStringLiteral("sbtnBrowse_%1").arg(i));
        browse->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(ed, 1);
        lay->addWidget(browse);
        const QString ext = extra1, filter = extra2, title = label;
        connect(browse, &QToolButton::clicked, this, [this, ed, ext, filter, title] {
            FileDialogRequest r;
            r.title = StripAccelerators(title);
            const QFileInfo fi(ed->text());
            r.directory = ed->text().isEmpty() ? QDir::currentPath() : fi.absolutePath();
            r.fileName = fi.fileName();
            r.filter = filter;
            r.defaultSuffix = QString(ext).remove(QRegularExpression(QStringLiteral("^\\*?\\.")));
            if (dialogs().openFile(this, r))
                ed->setText(r.fileName);
        });
        if (flat) ed->setFrame(false);
        e->kind = Kind::File;
        e->frame = holder;
        ctrl = ed;
        placed = holder;
        break;
    }
    }
    if (!placed)
        placed = ctrl;
    e->ctrl = ctrl;
    e->frame = placed;
    ctrl->setObjectName(QStringLiteral("Ctrl_%1").arg(i));
    ctrl->setProperty("tag", i);
    s.MinValue = type == 'L' ? QString() : extra2;
    s.MaxValue = type == 'L' ? QString() : extra3;

    if (!labelVisible)
        lbl->hide();
    // Geometry.
    int cx = left, cy = top, cw = ctrlWidth;
    if (above) {
        // Full width; an entry placed beside another keeps the ordinary control width.
        cw = left == 10 ? m_box->width() - 2 * left : ctrlWidth;
        lbl->setWordWrap(false);
        lbl->setFixedSize(cw, fm.height());
        if (labelVisible)
            cy = top + lbl->height();
    } else {
        cx = labelVisible ? lbl->x() + lbl->width() + 5 : lbl->x();
    }
    if (flat) {
        cw = placed->sizeHint().width();
        cy -= 3;
    }
    placed->move(cx, cy);
    placed->resize(cw, placed->height() > 0 && placed->testAttribute(Qt::WA_Resized) ? placed->height()
                                                                                       : placed->sizeHint().height());
    if (placed->minimumHeight() == placed->maximumHeight())
        placed->resize(cw, placed->maximumHeight());

    const QString hint = hintField.isEmpty() ? StripAccelerators(lbl->text()) : hintField;
    ctrl->setToolTip(hint);
    if (e->kind == Kind::File)
        placed->setToolTip(hint);
    lbl->setBuddy(ctrl);

    if (!suffix.isEmpty()) {
        auto* sl = new QLabel(suffix, m_box);
        sl->setProperty("tag", -1);
        sl->setTextFormat(Qt::PlainText);
        if (!flat) sl->setWordWrap(true);
        sl->adjustSize();
        if (!flat) sl->setFixedHeight(std::max(sl->height(), 2 * fm.height()));
        sl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        sl->move(placed->x() + placed->width() + fm.horizontalAdvance('T'), lbl->y() + (above ? lbl->height() : 0));
        e->suffix = sl;
    }
}

QString TdlgInputBox::rawValue(const Entry& e, QString* displayed) const
{
    QString v;
    switch (e.kind) {
    case Kind::Edit:
    case Kind::File: {
        v = byColumn(static_cast<QLineEdit*>(e.ctrl)->text(), 0);
        // A numeric entry's answer goes into SQL as an SQL number: "-500,5" under a
        // decimal-comma locale is -500.5 there, never a text that matches nothing.
        double number = 0;
        if (m_parameterMode && e.ranged && toNumber(v, number)) {
            if (displayed)
                *displayed = v.trimmed();
            return QString::number(number, 'f', QLocale::FloatingPointShortest);
        }
        break;
    }
    case Kind::Memo:
        v = byColumn(fromMemo(static_cast<QPlainTextEdit*>(e.ctrl)->toPlainText()), 0);
        break;
    case Kind::Time:
    case Kind::Spin:
        v = byColumn(static_cast<QAbstractSpinBox*>(e.ctrl)->text(), 0);
        break;
    case Kind::Check:
        v = static_cast<QCheckBox*>(e.ctrl)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Kind::Date: {
        const QString text = static_cast<QLineEdit*>(e.ctrl)->text();
        if (hasDigit(text)) {
            const QDate d = ParseDateText(text, dateDisplayFormat());
            if (d.isValid()) {
                v = FormatDateText(d, ShortDateFormat());
                if (displayed)
                    *displayed = v;
                if (m_parameterMode)
                    v = FormatDateText(d, SqlDateFormat());
                return v;
            }
            v = text.trimmed();
        }
        break;
    }
    case Kind::Combo: {
        auto* cb = static_cast<QComboBox*>(e.ctrl);
        const QString text = cb->isEditable() ? cb->currentText() : (cb->currentIndex() >= 0 ? cb->currentText() : QString());
        v = text.isEmpty() ? QString() : byColumn(text, e.valueColumn);
        break;
    }
    case Kind::ListBox: {
        auto* lb = static_cast<QListWidget*>(e.ctrl);
        QStringList chosen;
        for (int k = 0; k < lb->count(); ++k)
            if (lb->item(k)->isSelected())
                chosen << byColumn(lb->item(k)->text(), e.valueColumn);
        v = chosen.join(',');
        break;
    }
    case Kind::Radio: {
        int idx = -1;
        for (int k = 0; k < e.radios.size(); ++k)
            if (e.radios[k]->isChecked()) idx = k;
        v = QString::number(idx);
        break;
    }
    case Kind::Grid:
        v = QStringLiteral("*** GRID DATA ***");
        break;
    case Kind::Heading:
        break;
    }
    if (displayed)
        *displayed = v;
    return v;
}

void TdlgInputBox::readValues(int beforeLine, QStringList& values, QStringList* displayed) const
{
    for (const Entry* e : m_entries) {
        if (e->line >= beforeLine)
            break;
        if (e->kind == Kind::Heading)
            continue;
        QString shown;
        values[e->line] = rawValue(*e, &shown);
        if (displayed)
            *displayed << shown;
    }
}

TdlgInputBox::Entry* TdlgInputBox::entryOf(QObject* object)
{
    for (Entry* e : m_entries)
        if (e->ctrl == object)
            return e;
    return nullptr;
}

bool TdlgInputBox::validateRange(Entry& e)
{
    const TControlSettings& s = m_settings[e.line];
    const QString text = static_cast<QLineEdit*>(e.ctrl)->text();
    double value = 0, lo = -3.0e38, hi = 3.0e38;
    QString message;
    if (!toNumber(text, value)) {
        message = QStringLiteral("Se requiere un valor numerico (%1..%2)").arg(s.MinValue, s.MaxValue);
    } else {
        double b = 0;
        if (toNumber(s.MinValue, b)) lo = b;
        if (toNumber(s.MaxValue, b)) hi = b;
        if (float(value) < float(lo) || float(value) > float(hi))
            message = QStringLiteral("Valor fuera de rango (%1..%2)").arg(s.MinValue, s.MaxValue);
    }
    if (message.isEmpty())
        return true;
    QApplication::beep();
    m_validationFailed = true;
    dialogs().showWarning(this, message);
    QPointer<QWidget> ctrl = e.ctrl;
    QTimer::singleShot(0, this, [ctrl] { if (ctrl) ctrl->setFocus(Qt::OtherFocusReason); });
    return false;
}

bool TdlgInputBox::validateDates()
{
    for (Entry* e : m_entries) {
        if (e->kind != Kind::Date)
            continue;
        auto* ed = static_cast<QLineEdit*>(e->ctrl);
        if (hasDigit(ed->text()) && !ParseDateText(ed->text(), dateDisplayFormat()).isValid()) {
            QApplication::beep();
            dialogs().showWarning(this, QStringLiteral("'%1' no es una fecha válida").arg(ed->text()));
            ed->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

bool TdlgInputBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !m_checkingFocus) {
        auto* fe = static_cast<QFocusEvent*>(event);
        Entry* e = entryOf(watched);
        if (e && e->ranged && fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason
            && QApplication::focusWidget() != m_btnCancel && isVisible())
            validateRange(*e);
    } else if (event->type() == QEvent::FocusIn) {
        Entry* e = entryOf(watched);
        if (e && e->dependent)
            fillDependentList(*e);
    } else if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        Entry* e = entryOf(watched);
        if (e && e->type == 'X' && ke->key() == Qt::Key_E && (ke->modifiers() & Qt::ControlModifier)) {
            runExtendedEditor(*e);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgInputBox::fillDependentList(Entry& e)
{
    if (!m_dataset)
        return;
    QStringList values = m_values;
    readValues(e.line, values, nullptr);
    const TParametersAnswer expanded = AskParameters(e.sql, windowTitle(), values, m_dataset, this);
    if (expanded.text.isEmpty())
        return;
    const QStringList items = queryLines(m_dataset, expanded.text, this);
    if (auto* cb = qobject_cast<QComboBox*>(e.ctrl)) {
        const QString current = cb->currentIndex() >= 0 || cb->isEditable() ? cb->currentText()
                                                                               : e.ctrl->property("defaultValue").toString();
        cb->clear();
        cb->addItems(items);
        cb->setCurrentIndex(-1);
        if (cb->isEditable())
            cb->setEditText(current);
        else
            cb->setCurrentIndex(cb->findText(current, Qt::MatchFixedString));
    } else if (auto* lb = qobject_cast<QListWidget*>(e.ctrl)) {
        lb->clear();
        lb->addItems(items);
    }
}

void TdlgInputBox::runExtendedEditor(Entry& e)
{
    QStringList lines;
    if (!isSelect(e.sql)) {
        lines = commaItems(e.sql);
    } else {
        if (!m_dataset)
            return;
        QStringList values = m_values;
        readValues(e.line, values, nullptr);
        const TParametersAnswer expanded = AskParameters(e.sql, windowTitle(), values, m_dataset, this);
        if (expanded.text.isEmpty() || !openSql(m_dataset, expanded.text, this))
            return;
        try {
            m_dataset->First();
            if (!m_dataset->Eof()) {
                TField* first = m_dataset->Fields(0);
                if (first && (first->DataType() == ftMemo || first->DataType() == ftFmtMemo))
                    lines = first->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
                else
                    lines = recordLines(m_dataset);
            }
        } catch (const EDBEngineError& err) {
            dialogs().showError(this, err.message());
        }
        m_dataset->Close();
    }
    auto* memo = static_cast<QPlainTextEdit*>(e.ctrl);
    const QStringList current = memo->toPlainText().split('\n');
    TdlgInputBox sub(this);
    if (sub.Execute(QStringLiteral("Valores para %1").arg(m_settings[e.line].Caption), lines, current, m_dataset, m_options))
        memo->setPlainText(toMemo(sub.ValueLines(true).join(QStringLiteral("\r\n"))));
}

void TdlgInputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known once shown: keep the whole window inside the work area.
    QTimer::singleShot(0, this, [this] { FitToWorkArea(this); });
    for (Entry* e : m_entries) {
        if (e->kind == Kind::Heading)
            continue;
        QWidget* target = e->kind == Kind::Radio && !e->radios.isEmpty() ? e->radios.first() : e->ctrl;
        m_checkingFocus = true;
        target->setFocus(Qt::ActiveWindowFocusReason);
        m_checkingFocus = false;
        break;
    }
}

void TdlgInputBox::btnOkClick()
{
    QWidget* before = focusWidget();
    m_validationFailed = false;
    m_checkingFocus = true;
    m_btnOk->setFocus(Qt::OtherFocusReason);
    m_checkingFocus = false;
    if (Entry* e = entryOf(before); e && e->ranged)
        validateRange(*e);
    if (m_validationFailed) {
        m_validationFailed = false;
        return;
    }
    if (!validateDates())
        return;
    QStringList displayed;
    readValues(int(m_values.size()), m_values, &displayed);
    m_summary = displayed.join(QStringLiteral(", "));
    m_accepted = true;
    accept();
}

QStringList TdlgInputBox::ValueLines(bool skipEmpty) const
{
    struct Item { bool heading; QStringList lines; };
    QVector<Item> items;
    for (const Entry* e : m_entries) {
        const TControlSettings& s = m_settings[e->line];
        const QString value = m_values.value(e->line);
        const bool isC = s.InputType == 'C';
        if (skipEmpty && value.isEmpty() && !isC)
            continue;
        Item it{isC, {}};
        if ((s.InputType == 'M' || s.InputType == 'X') && !value.isEmpty()) {
            it.lines << s.Caption;
            it.lines << kFiveBlanks + QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\r\n") + kFiveBlanks);
        } else if (s.InputType == 'G' && !value.isEmpty()) {
            it.lines << QStringLiteral("*** Grilla ***");
        } else {
            it.lines << QStringLiteral("%1 %2%3").arg(s.Caption, value, s.Suffix);
        }
        items << it;
    }
    QStringList out;
    for (int k = 0; k < items.size(); ++k) {
        if (skipEmpty && items[k].heading) {
            int n = k;
            while (n < items.size() && items[n].heading)
                ++n;
            if (n >= items.size()) // a run of headings with no entry after it
                break;
        }
        out << items[k].lines;
    }
    return out;
}

namespace {

// Where each "&...&" placeholder lies: [start, end) including both "&"; a final "&"
// without partner opens none (LIKE '&%' stays as written).
QList<std::pair<int, int>> placeholders(const QString& text)
{
    QList<std::pair<int, int>> spans;
    int p = text.indexOf('&');
    while (p >= 0) {
        const int q = text.indexOf('&', p + 1);
        if (q < 0)
            break;
        spans << std::pair<int, int>(p, q + 1);
        p = text.indexOf('&', q + 1);
    }
    return spans;
}

// Whether position `pos` of text lies inside a quoted literal ('...' or "..."), skipping
// the given placeholder spans.
bool insideLiteral(const QString& text, int pos, const QList<std::pair<int, int>>& skip)
{
    QChar quote;
    int k = 0;
    for (int i = 0; i < pos; ++i) {
        while (k < skip.size() && skip[k].second <= i)
            ++k;
        if (k < skip.size() && i >= skip[k].first && i < skip[k].second)
            continue;
        const QChar c = text[i];
        if (quote.isNull()) {
            if (c == '\'' || c == '"')
                quote = c;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    return !quote.isNull();
}

bool plainToken(const QString& value)
{
    if (value.contains(QStringLiteral("--")))
        return false;
    for (QChar c : value)
        if (!c.isLetterOrNumber() && !QStringLiteral(".,:/+-_").contains(c))
            return false;
    return true;
}

// The value as it may stand at a place of the statement; false when it cannot stand there.
bool safeValue(const QString& value, bool inLiteral, QString& out)
{
    if (inLiteral) {
        out = QString(value).replace('\'', QStringLiteral("''")).replace('"', QStringLiteral("\"\""));
        return true;
    }
    out = value;
    return plainToken(value);
}

} // namespace

TParametersAnswer AskParameters(const QString& text, const QString& caption, const QStringList& numberedValues,
                                TQuery* dataset, QWidget* owner)
{
    // 1. Numbered values, each placed safely for where its placeholder stands.
    QString result = text;
    for (int n = 1; n <= numberedValues.size(); ++n) {
        const QString key = QStringLiteral("&%1&").arg(n);
        int p = result.indexOf(key);
        while (p >= 0) {
            QString placed;
            if (!safeValue(numberedValues[n - 1], insideLiteral(result, p, {}), placed)) {
                dialogs().showError(owner, QStringLiteral("El valor '%1' no puede usarse en la sentencia fuera de comillas")
                                               .arg(numberedValues[n - 1]));
                return {QString(), QString(), true};
            }
            result.replace(p, key.size(), placed);
            p = result.indexOf(key, p + placed.size());
        }
    }
    // 2-3. Placeholders left.
    const QList<std::pair<int, int>> spans = placeholders(result);
    if (spans.isEmpty())
        return {result, QString()};
    QStringList lines;
    for (const auto& [start, end] : spans)
        lines << (end - start >= 2 ? result.mid(start + 1, end - start - 2) : QString());
    // 4. One dialog for all of them.
    TdlgInputBox dlg(owner);
    dlg.setParameterMode(true);
    if (!dlg.Execute(caption, lines, {}, dataset, ioLabelsAbove))
        return {QString(), QString(), true};
    QString out;
    int from = 0;
    for (int j = 0; j < spans.size(); ++j) {
        out += result.mid(from, spans[j].first - from);
        QString placed;
        const QString answer = dlg.GetInput(j).toUpper();
        if (!safeValue(answer, insideLiteral(result, spans[j].first, spans), placed)) {
            dialogs().showError(owner, QStringLiteral("El valor '%1' no puede usarse en la sentencia fuera de comillas")
                                           .arg(dlg.GetInput(j)));
            return {QString(), QString(), true};
        }
        out += placed;
        from = spans[j].second;
    }
    out += result.mid(from);
    return {out, dlg.ValuesSummary()};
}

} // namespace qb
