// Standard error handling of the event loop; see the header.
#include "app/QuillbrookApplication.h"

#include "ui/DialogService.h"
#include "util/QuillbrookError.h"

namespace qb {

QuillbrookApplication::QuillbrookApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

// Only QuillbrookError and std::exception are caught here; anything else thrown during delivery
// passes on unchanged.
bool QuillbrookApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuillbrookError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    dialogs().showError(activeWindow(), message);
    // False reports the event as not handled.
    return false;
}

} // namespace qb
