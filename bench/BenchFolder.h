// The options every table benchmark takes (--records N, --dir DIR, --keep) and the folder
// they work in: DIR when given, else a temporary folder removed at the end unless --keep.
#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace qb::bench {

class BenchFolder {
public:
    BenchFolder(const QStringList& args, qint64 defaultRecords) : m_records(defaultRecords)
    {
        bool keep = false;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--records") && i + 1 < args.size()) m_records = args[++i].toLongLong();
            else if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) m_path = args[++i];
            else if (args[i] == QLatin1String("--keep")) keep = true;
        }
        m_temp.setAutoRemove(!keep);
        if (m_path.isEmpty()) m_path = m_temp.path();
        QDir().mkpath(m_path);
    }

    qint64 records() const { return m_records; }
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

private:
    qint64 m_records;
    QString m_path;
    QTemporaryDir m_temp;
};

} // namespace qb::bench
