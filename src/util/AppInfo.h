// The application information record: name, version text and release date. Holds the
// load-time defaults until start-up overwrites them; read by the splash and about windows.
#pragma once

#include <QDate>
#include <QString>

namespace qb {

struct TApp_Info {
    QString AppName;     // load-time default: the executable's file name without extension
    QString Version;     // load-time default: "1.00"
    QDate ReleaseDate;   // load-time default: 13 June 2009
};

// The one instance, created with its defaults on first use and kept for the whole run.
TApp_Info& AppInfo();

} // namespace qb
