// Scripting the program's modal input dialog from a test: the script runs once the dialog is
// up (looked for every 10 ms), and the dialog is cancelled afterwards unless the script
// accepted it. Shared by the tests of every window that asks through the input dialog.
#pragma once

#include "dialogs/MultiInputBox.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>

inline void onDialog(const std::function<void(qb::TdlgInputBox*)>& script, int tries = 300)
{
    QTimer::singleShot(10, [script, tries] {
        auto* dlg = qobject_cast<qb::TdlgInputBox*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) {
            QVERIFY2(tries > 0, "no input dialog came up");
            onDialog(script, tries - 1);
            return;
        }
        script(dlg);
        if (dlg->isVisible()) dlg->reject();
    });
}
