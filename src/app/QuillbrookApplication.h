// The application object: a QApplication whose event delivery catches an engine or
// settings error that a command did not catch, shows it through the dialog service (the
// program's standard error message) and keeps the program running.
#pragma once

#include <QApplication>

namespace qb {

class QuillbrookApplication : public QApplication {
    Q_OBJECT
public:
    QuillbrookApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qb
