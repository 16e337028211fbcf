// The installed dialog service, the common message-box shortcuts and the conversion of the
// program's file-dialog filters into Qt name filters.
#include "ui/DialogService.h"

#include "ui/QtDialogService.h"

#include <QCoreApplication>

namespace qb {

namespace {

// Set by setDialogService and not owned here; while it is null, dialogs() answers the built-in Qt
// service.
DialogService* g_installed = nullptr;

// Title of the shortcut boxes: the application's name, or a fixed fallback when the application
// has set no name.
QString boxTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Quillbrook") : name;
}

} // namespace

DialogService& dialogs()
{
    // A function-local static, so the Qt service is built on first use and stays alive for every
    // later caller.
    static QtDialogService qtService;
    return g_installed ? *g_installed : qtService;
}

void setDialogService(DialogService* service) { g_installed = service; }

void DialogService::showError(QWidget* parent, const QString& text)
{
    messageBox(parent, QMessageBox::Critical, boxTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::showWarning(QWidget* parent, const QString& text)
{
    messageBox(parent, QMessageBox::Warning, boxTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::showInfo(QWidget* parent, const QString& text)
{
    messageBox(parent, QMessageBox::Information, boxTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

QStringList qtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& raw : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString p = raw.trimmed();
            if (p.isEmpty()) continue;
            // The catch-all pattern is given in Qt's own form.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!patterns.contains(p)) patterns << p;
            // A lower-case copy is added unless it is the same string: "*.DBF" yields "*.DBF
            // *.dbf", while "*" stays a single pattern.
            const QString lower = p.toLower();
            if (!patterns.contains(lower)) patterns << lower;
        }
        // A pair with neither a description nor a pattern adds no filter; a pair with only one of
        // them still does.
        if (description.isEmpty() && patterns.isEmpty()) continue;
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

} // namespace qb
