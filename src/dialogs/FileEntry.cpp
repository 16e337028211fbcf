// F entries: a file name edit with a "..." button that opens the file dialog through the
// dialog seam (Extra1 the default extension, Extra2 the filter, the caption its title).
#include "dialogs/EntryBuilders.h"

#include "ui/DialogService.h"
#include "util/TextTokens.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace qb {

BuiltControl BuildFileEntry(const EntryBuild& b, InputEntry& e)
{
    auto* holder = new QWidget(b.box);
    auto* lay = new QHBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto* ed = new QLineEdit(holder);
    ed->setText(b.defaultValue);
    auto* browse = new QToolButton(holder);
    browse->setText(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("sbtnBrowse_%1").arg(b.index));
    browse->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(ed, 1);
    lay->addWidget(browse);
    QWidget* owner = b.dialog;
    const QString ext = b.line->extra[0], filter = b.line->extra[1], title = e.caption;
    QObject::connect(browse, &QToolButton::clicked, owner, [owner, ed, ext, filter, title] {
        FileDialogRequest r;
        r.title = StripAccelerators(title);
        const QFileInfo fi(ed->text());
        r.directory = ed->text().isEmpty() ? QDir::currentPath() : fi.absolutePath();
        r.fileName = fi.fileName();
        r.filter = filter;
        r.defaultSuffix = QString(ext).remove(QRegularExpression(QStringLiteral("^\\*?\\.")));
        if (dialogs().openFile(owner, r))
            ed->setText(r.fileName);
    });
    if (b.flat) ed->setFrame(false);
    e.kind = InputKind::File;
    return {ed, holder, true};
}

} // namespace qb
