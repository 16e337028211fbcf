// The multi-field input dialog: lays the controls that the entry builders make out in a
// scrolling container (rows, labels, same-row entries, suffixes), reads and validates the
// answers, fills lists that depend on earlier answers, and runs the extended editor of X
// memos. Definition lines are read by InputLine, placeholders expanded by AskParameters.
#include "dialogs/MultiInputBox.h"

#include "dataops/SqlDialect.h"
#include "dataops/SqlRunners.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "dialogs/EntryBuilders.h"
#include "dialogs/GradientPanel.h"
#include "dialogs/InputDateFormat.h"
#include "dialogs/InputEntry.h"
#include "dialogs/InputListQuery.h"
#include "dialogs/InputValueText.h"
#include "ui/DialogService.h"
#include "ui/WindowLayout.h"
#include "util/DateText.h"
#include "util/TextTokens.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

// Removed from labels before they are shown or matched against previous lines, but kept in the
// stored Caption.
constexpr QChar kNotSign(0x00AC);
// Indent of each memo line in the previous-value layout, written by ValueLines and recognised by
// previousValue.
const QString kFiveBlanks = QStringLiteral("     ");
// Window width unless the flat option or a same-row entry makes Build measure the controls
// instead.
constexpr int kDesignedWidth = 360;
// The compact option takes the reduction off, giving a 33 px button panel.
constexpr int kPanelHeight = 41;
constexpr int kCompactReduction = 8;

// The accelerator of a label: an explicit "&x" reserves x; else "&" goes before the first
// letter or digit not yet reserved.
QString withAccelerator(const QString& label, QString& reserved)
{
    // Only a position inside the label and past its first character counts as an explicit
    // accelerator. Any other result falls through to the automatic choice.
    const int pos = AcceleratorPos(label);
    if (pos > 0 && pos < label.size()) {
        // Reserved letters are stored upper-case, so later labels are compared without regard to
        // case.
        reserved += label[pos].toUpper();
        return label;
    }
    // Example: with "AC" reserved, "Cantidad" skips C and a and becomes "Ca&ntidad", reserving N.
    for (int i = 0; i < label.size(); ++i) {
        const QChar u = label[i].toUpper();
        const bool eligible = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (eligible && !reserved.contains(u)) {
            reserved += u;
            return label.left(i) + '&' + label.mid(i);
        }
    }
    // When every letter and digit is already reserved, the label gets no accelerator.
    return label;
}

} // namespace

// Only the button panel is made here. Each Build inserts a new scrolling container above it.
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
    // Cancel is not auto-default, so Enter in a control reaches the default OK button.
    m_btnCancel->setAutoDefault(false);
    m_btnOk = new QPushButton(QStringLiteral("&Aceptar"), m_panel);
    m_btnOk->setObjectName(QStringLiteral("bbtnOK"));
    m_btnOk->setDefault(true);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);
    layout->addWidget(m_panel);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK goes through btnOkClick, which can keep the dialog open on a failed check. Cancel rejects
    // directly.
    connect(m_btnOk, &QPushButton::clicked, this, &TdlgInputBox::btnOkClick);
}

TdlgInputBox::~TdlgInputBox()
{
    // The list is swapped out first, so m_entries is already empty while its entries are deleted.
    const QVector<Entry*> entries = std::exchange(m_entries, {});
    qDeleteAll(entries);
}

QWidget* TdlgInputBox::control(int index) const
{
    // Found by the "Ctrl_<line>" name that createEntry and the heading builder give, so index is
    // the definition line, not a position among entries.
    return m_box ? m_box->findChild<QWidget*>(QStringLiteral("Ctrl_%1").arg(index)) : nullptr;
}

QWidget* TdlgInputBox::container() const { return m_scroll; }

QString TdlgInputBox::GetInput(int index) const
{
    // Indexes follow definition lines. Headings and skipped empty lines have slots whose values
    // stay empty.
    if (index < 0 || index >= m_values.size())
        throw EInputBoxError(QStringLiteral("Err. TdlgInputBox.GetInput(%1) - Entrada inexistente").arg(index));
    return m_values[index];
}

void TdlgInputBox::clearBuild()
{
    // Drops everything a previous Build made, so one dialog object can be built again.
    qDeleteAll(m_entries);
    m_entries.clear();
    m_values.clear();
    m_settings.clear();
    m_valueLines.clear();
    m_summary.clear();
    m_accepted = false;
    m_validationFailed = false;
    if (m_scroll) {
        // The old container is hidden and detached at once but deleted later, so it leaves the
        // layout before the new container is inserted.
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
    // Focus is taken before Build, since building can move it. ShowBuilt places the dialog under
    // this widget with the below-control option.
    m_focusAtExecute = QApplication::focusWidget();
    Build(caption, lines, previousValues, dataset, options);
    return ShowBuilt();
}

bool TdlgInputBox::ShowBuilt()
{
    // When Build was called without Execute, the focus is taken now instead.
    if (!m_focusAtExecute)
        m_focusAtExecute = QApplication::focusWidget();
    m_accepted = false;
    QWidget* active = QApplication::activeWindow();
    // The dialog is first centred over the active window, if that is another window.
    if (active && active != this) {
        const QRect r = active->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    // The below-control option overrides the centring and puts the top-left corner just under the
    // focused control, unless that control is in this dialog.
    if ((m_options & ioBelowActiveControl) && m_focusAtExecute && m_focusAtExecute->window() != this)
        move(m_focusAtExecute->mapToGlobal(QPoint(0, m_focusAtExecute->height())));
    FitToWorkArea(this);
    // exec blocks until accept or reject. Only btnOkClick sets m_accepted.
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
    // Flat drops labels-above. The gradient panel implies fit-height.
    if (m_options & ioFlat)
        m_options &= quint8(~ioLabelsAbove);
    if (m_options & ioGradientPanel)
        m_options |= ioFitHeight;

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbxControls"));
    // Not resizable: Build sizes the box itself from its children, and the scroll area keeps that
    // size.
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
    // Only the gradient panel paints its own background, so automatic fill is off only for it.
    m_box->setAutoFillBackground(!(m_options & ioGradientPanel));
    // Under the flat option the box takes the dialog's window colour.
    if (m_options & ioFlat) {
        QPalette pal = m_box->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Window));
        m_box->setPalette(pal);
    }
    // Index 0 puts the container above the button panel, where it takes all the extra height.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_scroll, 1);
    m_panel->setFixedHeight((m_options & ioCompact) ? kPanelHeight - kCompactReduction : kPanelHeight);
    // The compact option also removes the panel's top margin.
    static_cast<QHBoxLayout*>(m_panel->layout())->setContentsMargins(8, (m_options & ioCompact) ? 0 : 8, 8, 8);

    setWindowTitle(caption);
    // A and C start reserved because the two buttons use them, so no entry takes those
    // accelerators.
    m_reserved = QStringLiteral("AC");
    // With the Box frame of line width 1, frame is 2 and clientWidth is 360 - 2 = 358.
    const int frame = 2 * m_scroll->frameWidth();
    const int clientWidth = kDesignedWidth - frame;
    // Provisional width that placeEntry reads for full-width labels. The height is set once the
    // content is known.
    m_box->resize(clientWidth, 10);

    // One empty value per definition line, headings included, so GetInput and readValues index by
    // line.
    m_values = QStringList();
    for (int i = 0; i < lines.size(); ++i)
        m_values << QString();
    m_settings.resize(lines.size());

    QStringList previous;
    for (const QString& p : previousValues)
        previous << p.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // resume only moves forward as previousValue matches, so entries whose labels match the same
    // line take successive lines.
    int resume = 0;
    m_built = false;

    for (int i = 0; i < lines.size(); ++i)
        createEntry(i, lines[i], previous, resume);

    // Window size: content height, capped by the work area (a long list scrolls).
    int widest = 0;
    bool sameRow = false;
    for (Entry* e : m_entries) {
        if (e->kind != InputKind::Heading) {
            // widest is the right edge of the rightmost control or suffix. Headings are left out
            // because they span the box.
            widest = std::max(widest, e->frame->geometry().right() + 1);
            if (e->suffix)
                widest = std::max(widest, e->suffix->geometry().right() + 1);
        }
        // Caption is stored before rowPosition drops the "\", so it still marks same-row entries.
        if (e->line > 0 && m_settings[e->line].Caption.startsWith('\\'))
            sameRow = true;
    }
    int contentHeight = 0;
    // Every child counts, spacers and hidden labels included, since only their geometry is read.
    for (QObject* o : m_box->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            contentHeight = std::max(contentHeight, w->geometry().bottom() + 1);
    // Bottom margin below the lowest child.
    contentHeight += 17;
    int width = kDesignedWidth;
    // Example: widest 300 with the Box frame gives max(188, 10 + 300 + 2) = 312.
    if ((m_options & ioFlat) || sameRow)
        width = std::max(188, 10 + widest + frame);
    m_box->resize(width - frame, contentHeight);
    if (!(m_options & ioFlat))  // headings stay centred over the final width
        for (Entry* e : m_entries)
            if (e->kind == InputKind::Heading)
                e->label->setGeometry(10, e->label->y(), m_box->width() - 20, e->label->height());
    int height = m_panel->height() + contentHeight + frame;
    // Too tall for the work area: the window takes 95% of its height and grows by a scroll bar's
    // width, so the vertical bar does not cover the controls.
    if (height > work.height()) {
        height = work.height() * 95 / 100;
        width += m_scroll->verticalScrollBar()->sizeHint().width();
    }
    // Set after sizing; with widgetResizable off the box keeps the size just given.
    m_scroll->setWidget(m_box);
    setFixedSize(width, height);
    // Centred vertically in the work area. The horizontal position set so far is kept.
    move(x(), work.top() + (work.height() - height) / 2);
    m_built = true;
}

// The previous value of an entry: the first line from `resume` on that starts with the
// label (without regard to case); a memo takes the indented lines after it.
QString TdlgInputBox::previousValue(const InputLine& d, const QString& label, const QStringList& previous,
                                    int& resume) const
{
    // Example: label "Cantidad", suffix " kg", line "Cantidad 12 kg": the rest is "12 kg", and the
    // trimmed suffix "kg" is cut off, leaving "12".
    const QString key = label.toUpper();
    for (int p = resume; p < previous.size(); ++p) {
        // Stored captions keep the not sign but the label here has none, so it is removed from the
        // candidate before comparing.
        const QString candidate = QString(previous[p]).remove(kNotSign);
        if (!candidate.toUpper().startsWith(key))
            continue;
        // The memo body is the following lines indented by five blanks, each trimmed and joined
        // with CR LF. The resume point moves past all of them.
        if (d.type == 'M' || d.type == 'X') {
            QStringList memo;
            int q = p + 1;
            for (; q < previous.size() && previous[q].startsWith(kFiveBlanks); ++q)
                memo << previous[q].trimmed();
            resume = q;
            return memo.join(QStringLiteral("\r\n"));
        }
        QString rest = candidate.mid(label.size()).trimmed();
        const QString ts = d.suffix.trimmed();
        if (!ts.isEmpty() && rest.endsWith(ts))
            rest = rest.left(rest.size() - ts.size()).trimmed();
        resume = p + 1;
        return rest;
    }
    // No matching line from resume on: the definition's default applies.
    return d.defaultValue;
}

// Where the entry of line i starts: below the lowest control of the previous row, or on
// that row after its last entry when the label starts with "\" (the "\" is removed).
void TdlgInputBox::rowPosition(int i, QString& label, int& left, int& top) const
{
    left = 10;
    top = 10;
    const Entry* prev = m_entries.isEmpty() ? nullptr : m_entries.constLast();
    if (!prev) {
        if (label.startsWith('\\') && i > 0)
            label.remove(0, 1);
        return;
    }
    QWidget* pw = prev->frame ? prev->frame : prev->ctrl;
    const int prevTop = prev->rowTop;
    // Several entries can share a row. The next row goes below the lowest of all of them, not only
    // the last one.
    int prevBottom = 0;  // lowest edge of every entry of the previous row
    for (const Entry* r : m_entries) {
        if (r->rowTop != prevTop)
            continue;
        // Hidden widgets are skipped, so an entry with no visible label does not push the next row
        // down by its label's height.
        for (QWidget* w : {static_cast<QWidget*>(r->label), r->frame ? r->frame : r->ctrl, static_cast<QWidget*>(r->suffix)})
            if (w && !w->isHidden())
                prevBottom = std::max(prevBottom, w->geometry().bottom() + 1);
    }
    // A "\" after a heading does not join its row. The entry starts a new row and the "\" stays in
    // its label.
    if (i > 0 && label.startsWith('\\') && prev->kind != InputKind::Heading) {
        label.remove(0, 1);
        top = prevTop;
        // 20 px after the previous control, or after its suffix when it has one.
        left = pw->x() + pw->width() + 20;
        if (prev->suffix)
            left = prev->suffix->geometry().right() + 1 + 20;
    } else {
        // Flat controls sit 3 pixels above their row: the row starts 3 pixels lower so
        // that they never cover the row above.
        top = prevBottom + ((m_options & ioFlat) ? 3 : 5);
    }
}

void TdlgInputBox::createEntry(int i, const QString& line, QStringList& previous, int& resume)
{
    // A skipped line keeps its empty slot in m_values and m_settings but gets no entry.
    if (line.isEmpty() && (m_options & ioSkipEmptyLines))
        return;
    const InputLine d = ParseInputLine(line);
    QString label = d.label;
    TControlSettings& s = m_settings[i];
    s.InputType = d.type;
    // Caption keeps the "\" and the not sign. ValueLines and the extended editor's title use it as
    // written.
    s.Caption = label;
    s.Suffix = d.suffix;
    s.Extra = d.extra[0];
    label.remove(kNotSign);

    EntryBuild b;
    b.dialog = this;
    b.fm = QFontMetrics(font());
    b.flat = m_options & ioFlat;
    b.index = i;
    b.line = &d;
    b.dataset = m_dataset;
    // For every type but C, previous values replace the definition default. With no previous
    // values the default is used.
    b.defaultValue = !previous.isEmpty() && d.type != 'C' ? previousValue(d, label, previous, resume) : d.defaultValue;

    int left = 10, top = 10;
    rowPosition(i, label, left, top);

    auto* e = new Entry;
    e->line = i;
    e->type = d.type;
    e->suffixText = d.suffix;
    // rowPosition groups entries into rows by equal rowTop.
    e->rowTop = top;
    e->caption = label;
    // Appended before its controls are built, so the next line's rowPosition sees it as the
    // previous entry.
    m_entries << e;

    auto* lbl = new QLabel(m_box);
    // Labels, suffixes and spacers carry tag -1. Controls carry their line number.
    lbl->setProperty("tag", -1);
    lbl->setAttribute(Qt::WA_TranslucentBackground);
    lbl->move(left, top);
    e->label = lbl;
    b.box = m_box;
    if (!d.isEntry()) {
        // Another letter reserves an accelerator letter; the heading has no control to focus,
        // so the letter is not drawn.
        const QString text = d.type == 'C' ? label : StripAccelerators(withAccelerator(label, m_reserved));
        BuildHeadingEntry(b, *e, lbl, text, left, top);
        return;
    }
    lbl->setText(withAccelerator(label, m_reserved));
    // A label that is not flat is a wrapping column 80 px wide and two text lines high. A flat
    // label is bold at its natural size.
    if (!b.flat) {
        lbl->setWordWrap(true);
        lbl->setFixedSize(80, 2 * b.fm.height());
        lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        QFont bold = lbl->font();
        bold.setBold(true);
        lbl->setFont(bold);
        lbl->adjustSize();
    }
    b.labelText = lbl->text();

    BuiltControl built;
    // Each letter that isEntry accepts has a case here, so built always comes from one builder.
    switch (d.type.unicode()) {
    case 'E': built = BuildEditEntry(b, *e); break;
    case 'M':
    case 'X': built = BuildMemoEntry(b, *e); break;
    case 'B': built = BuildCheckEntry(b, *e); break;
    case 'D': built = BuildDateEntry(b, *e); break;
    case 'T': built = BuildTimeEntry(b, *e); break;
    case 'S': built = BuildSpinEntry(b, *e); break;
    case 'L': built = BuildListEntry(b, *e); break;
    case 'R': built = BuildRadioEntry(b, *e); break;
    case 'G': built = BuildGridEntry(b, *e); break;
    case 'F': built = BuildFileEntry(b, *e); break;
    }
    e->ctrl = built.ctrl;
    e->frame = built.placed;
    // The name lets control() find the control by its line.
    built.ctrl->setObjectName(QStringLiteral("Ctrl_%1").arg(i));
    built.ctrl->setProperty("tag", i);
    const bool isList = d.type == 'L';
    // For lists Extra2 and Extra3 mean multi-select and rows, not bounds, so no range is stored.
    s.MinValue = isList ? QString() : d.extra[1];
    s.MaxValue = isList ? QString() : d.extra[2];
    if (isList)
        s.ValueColumn = QString::number(e->valueColumn);
    placeEntry(*e, b, built.placed, built.labelVisible, left, top);
}

// Puts the label, the control and its suffix of a built entry in place: label at the
// left or above (full width when alone on its row), flat controls at their natural width.
void TdlgInputBox::placeEntry(Entry& e, const EntryBuild& b, QWidget* placed, bool labelVisible, int left, int top)
{
    QLabel* lbl = e.label;
    const bool flat = b.flat;
    // About 30 widths of "e", less 10 px.
    const int ctrlWidth = 30 * b.fm.horizontalAdvance('e') - 10;
    if (!labelVisible)
        lbl->hide();
    int cx = left, cy = top, cw = ctrlWidth;
    if (m_options & ioLabelsAbove) {
        // Full width; an entry placed beside another keeps the ordinary control width.
        cw = left == 10 ? m_box->width() - 2 * left : ctrlWidth;
        lbl->setWordWrap(false);
        lbl->setFixedSize(cw, b.fm.height());
        if (labelVisible)
            cy = top + lbl->height();
    } else {
        // Beside the label with a 5 px gap. With the label hidden, the control starts where the
        // label would.
        cx = labelVisible ? lbl->x() + lbl->width() + 5 : lbl->x();
    }
    if (flat) {
        cw = placed->sizeHint().width();
        cy -= 3;
    }
    placed->move(cx, cy);
    // A height the builder set explicitly (WA_Resized) is kept. Otherwise the size hint gives the
    // height.
    placed->resize(cw, placed->height() > 0 && placed->testAttribute(Qt::WA_Resized) ? placed->height()
                                                                                       : placed->sizeHint().height());
    // Fixed-height controls, such as memos, list boxes and grids, get exactly their fixed height.
    if (placed->minimumHeight() == placed->maximumHeight())
        placed->resize(cw, placed->maximumHeight());

    // Without a hint, the tooltip is the label text without its accelerator.
    const QString hint = b.line->hint.isEmpty() ? StripAccelerators(lbl->text()) : b.line->hint;
    e.ctrl->setToolTip(hint);
    // A file entry's placed widget is the edit with its button, so the holder gets the tooltip
    // too.
    if (e.kind == InputKind::File)
        placed->setToolTip(hint);
    // The label's accelerator moves focus to the control.
    lbl->setBuddy(e.ctrl);

    if (!e.suffixText.isEmpty()) {
        auto* sl = new QLabel(e.suffixText, m_box);
        sl->setProperty("tag", -1);
        sl->setTextFormat(Qt::PlainText);
        if (!flat) sl->setWordWrap(true);
        sl->adjustSize();
        // A suffix that is not flat keeps at least two text lines, like the labels.
        if (!flat) sl->setFixedHeight(std::max(sl->height(), 2 * b.fm.height()));
        sl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // One "T" width right of the control, level with the label's top, or with the control's
        // top when labels sit above.
        sl->move(placed->x() + placed->width() + b.fm.horizontalAdvance('T'), lbl->y() + ((m_options & ioLabelsAbove) ? lbl->height() : 0));
        e.suffix = sl;
    }
}

QString TdlgInputBox::rawValue(const Entry& e, QString* displayed) const
{
    QString v;
    switch (e.kind) {
    case InputKind::Edit:
    case InputKind::File: {
        // Column 0: the whole text trimmed.
        v = InputByColumn(static_cast<QLineEdit*>(e.ctrl)->text(), 0);
        // A numeric entry's answer goes into SQL as an SQL number: "-500,5" under a
        // decimal-comma locale is -500.5 there, never a text that matches nothing.
        double number = 0;
        if (m_parameterMode && e.ranged && InputToNumber(v, number)) {
            if (displayed)
                *displayed = v.trimmed();
            // displayed keeps what the user typed. The returned value is the shortest C-form text,
            // e.g. "-500.5".
            return QString::number(number, 'f', QLocale::FloatingPointShortest);
        }
        break;
    }
    case InputKind::Memo:
        v = InputByColumn(InputFromMemo(static_cast<QPlainTextEdit*>(e.ctrl)->toPlainText()), 0);
        break;
    case InputKind::Time:
    case InputKind::Spin:
        v = InputByColumn(static_cast<QAbstractSpinBox*>(e.ctrl)->text(), 0);
        break;
    case InputKind::Check:
        v = static_cast<QCheckBox*>(e.ctrl)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case InputKind::Date: {
        const QString text = static_cast<QLineEdit*>(e.ctrl)->text();
        // A date with no digit, such as the blank mask, gives an empty value.
        if (InputHasDigit(text)) {
            const QDate d = ParseDateText(text, InputDateDisplayFormat());
            if (d.isValid()) {
                // A valid date is shown in the short date format and returned in it, or in the SQL
                // format in parameter mode. Text that does not parse as a date is returned
                // trimmed.
                v = FormatDateText(d, ShortDateFormat());
                if (displayed)
                    *displayed = v;
                if (m_parameterMode)
                    v = FormatDateText(d, SQLDateFormat());
                return v;
            }
            v = text.trimmed();
        }
        break;
    }
    case InputKind::Combo: {
        auto* cb = static_cast<QComboBox*>(e.ctrl);
        // An editable list gives what was typed. A fixed list gives the chosen item, or nothing
        // when no item is chosen.
        const QString text = cb->isEditable() ? cb->currentText() : (cb->currentIndex() >= 0 ? cb->currentText() : QString());
        v = text.isEmpty() ? QString() : InputByColumn(text, e.valueColumn);
        break;
    }
    case InputKind::ListBox: {
        auto* lb = static_cast<QListWidget*>(e.ctrl);
        QStringList chosen;
        for (int k = 0; k < lb->count(); ++k)
            if (lb->item(k)->isSelected())
                chosen << InputByColumn(lb->item(k)->text(), e.valueColumn);
        // Selected items in list order, each cut to its value column, joined by commas.
        v = chosen.join(',');
        break;
    }
    case InputKind::Radio: {
        int idx = -1;
        for (int k = 0; k < e.radios.size(); ++k)
            if (e.radios[k]->isChecked()) idx = k;
        // Index of the checked button; -1 when none is checked.
        v = QString::number(idx);
        break;
    }
    case InputKind::Grid:
        // Grid cells are not read. The entry gets this marker text as its value.
        v = QStringLiteral("*** GRID DATA ***");
        break;
    case InputKind::Heading:
        break;
    }
    if (displayed)
        *displayed = v;
    return v;
}

void TdlgInputBox::readValues(int beforeLine, QStringList& values, QStringList* displayed) const
{
    for (const Entry* e : m_entries) {
        // Entries are in line order, so the loop stops at the first entry at or after beforeLine.
        // Dependent lists thus see only earlier answers.
        if (e->line >= beforeLine)
            break;
        if (e->kind == InputKind::Heading)
            continue;
        QString shown;
        // values needs a slot for each line. Headings keep whatever the given list held.
        values[e->line] = rawValue(*e, &shown);
        if (displayed)
            *displayed << shown;
    }
}

// Only the control itself matches. A file entry's holder and button, or a single radio button,
// give null.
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
    // A bound that is not a number leaves ±3e38, which stands for no limit on that side.
    double value = 0, lo = -3.0e38, hi = 3.0e38;
    QString message;
    if (!InputToNumber(text, value)) {
        message = QStringLiteral("Se requiere un valor numerico (%1..%2)").arg(s.MinValue, s.MaxValue);
    } else {
        double b = 0;
        if (InputToNumber(s.MinValue, b)) lo = b;
        if (InputToNumber(s.MaxValue, b)) hi = b;
        // The comparison is done in float, so a value that differs from a bound only beyond single
        // precision counts as equal to it.
        if (float(value) < float(lo) || float(value) > float(hi))
            message = QStringLiteral("Valor fuera de rango (%1..%2)").arg(s.MinValue, s.MaxValue);
    }
    if (message.isEmpty())
        return true;
    QApplication::beep();
    // The flag tells btnOkClick that the check it triggered failed.
    m_validationFailed = true;
    dialogs().showWarning(this, message);
    QPointer<QWidget> ctrl = e.ctrl;
    // Focus comes back on the next event-loop pass, after the warning closes and the current focus
    // change ends. The guarded pointer skips a control that is gone.
    QTimer::singleShot(0, this, [ctrl] { if (ctrl) ctrl->setFocus(Qt::OtherFocusReason); });
    return false;
}

bool TdlgInputBox::validateDates()
{
    for (Entry* e : m_entries) {
        if (e->kind != InputKind::Date)
            continue;
        auto* ed = static_cast<QLineEdit*>(e->ctrl);
        // Only dates with at least one digit are checked, so a blank mask passes.
        if (InputHasDigit(ed->text()) && !ParseDateText(ed->text(), InputDateDisplayFormat()).isValid()) {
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
    // m_checkingFocus is set around focus moves the dialog makes itself, so those moves skip the
    // range check.
    if (event->type() == QEvent::FocusOut && !m_checkingFocus) {
        auto* fe = static_cast<QFocusEvent*>(event);
        Entry* e = entryOf(watched);
        // No check when focus leaves through a window switch or a popup, while the focus widget is
        // Cancel, or while the dialog is hidden.
        if (e && e->ranged && fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason
            && QApplication::focusWidget() != m_btnCancel && isVisible())
            validateRange(*e);
    } else if (event->type() == QEvent::FocusIn) {
        Entry* e = entryOf(watched);
        // A dependent list is refilled each time it gains focus, so it follows earlier answers
        // changed since.
        if (e && e->dependent)
            fillDependentList(*e);
    } else if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        Entry* e = entryOf(watched);
        // Ctrl+E on an X memo opens the extended editor, and the key is consumed.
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
    // A copy of the answers, so filling a list stores nothing in m_values before OK.
    QStringList values = m_values;
    readValues(e.line, values, nullptr);
    // The earlier answers fill the "&" placeholders. An empty expanded text means there is nothing
    // to run.
    const TParametersAnswer expanded = AskParameters(e.sql, windowTitle(), values, m_dataset, this);
    if (expanded.text.isEmpty())
        return;
    const QStringList items = InputQueryLines(m_dataset, expanded.text, this);
    if (auto* cb = qobject_cast<QComboBox*>(e.ctrl)) {
        // The choice survives the refill. An editable list keeps its text, a chosen item keeps its
        // text, and with nothing chosen the default stored when the list was built is used.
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
        // A refilled list box loses its selection.
        lb->clear();
        lb->addItems(items);
    }
}

void TdlgInputBox::runExtendedEditor(Entry& e)
{
    QStringList lines;
    if (!InputIsSelect(e.sql)) {
        // Without SELECT, Extra1 is a comma list of the sub-dialog's definition lines.
        lines = InputCommaItems(e.sql);
    } else {
        if (!m_dataset)
            return;
        QStringList values = m_values;
        readValues(e.line, values, nullptr);
        const TParametersAnswer expanded = AskParameters(e.sql, windowTitle(), values, m_dataset, this);
        if (expanded.text.isEmpty() || !OpenSQL(*m_dataset, expanded.text))
            return;
        try {
            m_dataset->First();
            if (!m_dataset->Eof()) {
                TField* first = m_dataset->Fields(0);
                // A memo-typed first field holds all the definition lines in one value. Otherwise
                // each record becomes one line.
                if (first && (first->DataType() == ftMemo || first->DataType() == ftFmtMemo))
                    lines = first->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
                else
                    lines = InputRecordLines(*m_dataset);
            }
        } catch (const EDBEngineError& err) {
            dialogs().showError(this, err.message());
        }
        // Closed after a read error as well.
        m_dataset->Close();
    }
    auto* memo = static_cast<QPlainTextEdit*>(e.ctrl);
    // The memo's current lines act as previous values, so each sub-entry starts from the answer
    // the ValueLines layout wrote for it.
    const QStringList current = memo->toPlainText().split('\n');
    TdlgInputBox sub(this);
    // The sub-dialog runs modally with the same options. On OK its non-empty answers replace the
    // memo, one per line.
    if (sub.Execute(QStringLiteral("Valores para %1").arg(m_settings[e.line].Caption), lines, current, m_dataset, m_options))
        memo->setPlainText(InputToMemo(sub.ValueLines(true).join(QStringLiteral("\r\n"))));
}

void TdlgInputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known once shown: keep the whole window inside the work area.
    QTimer::singleShot(0, this, [this] { FitToWorkArea(this); });
    for (Entry* e : m_entries) {
        if (e->kind == InputKind::Heading)
            continue;
        // The first entry that is not a heading gets focus; for radios, its first button.
        QWidget* target = e->kind == InputKind::Radio && !e->radios.isEmpty() ? e->radios.first() : e->ctrl;
        // This reason and the flag both keep the initial focus from setting off a range check.
        m_checkingFocus = true;
        target->setFocus(Qt::ActiveWindowFocusReason);
        m_checkingFocus = false;
        break;
    }
}

void TdlgInputBox::btnOkClick()
{
    // Moving focus to OK would run the focus-out check on the control left. The flag suppresses
    // that, and the control is checked once below instead.
    QWidget* before = focusWidget();
    m_validationFailed = false;
    m_checkingFocus = true;
    m_btnOk->setFocus(Qt::OtherFocusReason);
    m_checkingFocus = false;
    if (Entry* e = entryOf(before); e && e->ranged)
        validateRange(*e);
    // A range failure keeps the dialog open. The flag is cleared for the next attempt.
    if (m_validationFailed) {
        m_validationFailed = false;
        return;
    }
    if (!validateDates())
        return;
    QStringList displayed;
    // Dates are known to parse here, so every answer is read into its line's slot.
    readValues(int(m_values.size()), m_values, &displayed);
    // The displayed forms of all non-heading entries, joined by ", ".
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
        // Empty answers are skipped only on request. C headings always stay at this stage, while
        // other heading letters have empty values.
        if (skipEmpty && value.isEmpty() && !isC)
            continue;
        Item it{isC, {}};
        if ((s.InputType == 'M' || s.InputType == 'X') && !value.isEmpty()) {
            it.lines << s.Caption;
            // Example: "a\r\nb" under its caption becomes "     a\r\n     b", the layout
            // previousValue reads back.
            it.lines << kFiveBlanks + QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\r\n") + kFiveBlanks);
        } else if (s.InputType == 'G' && !value.isEmpty()) {
            it.lines << QStringLiteral("*** Grilla ***");
        } else {
            // Caption, a blank, the value and the suffix: caption "Cantidad", value "12" and
            // suffix " kg" give "Cantidad 12 kg".
            it.lines << QStringLiteral("%1 %2%3").arg(s.Caption, value, s.Suffix);
        }
        items << it;
    }
    QStringList out;
    for (int k = 0; k < items.size(); ++k) {
        // With skipEmpty, a run of headings with no entry after it ends the output. Runs of
        // headings followed by an entry stay.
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

} // namespace qb
