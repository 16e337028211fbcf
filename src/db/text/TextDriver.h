// Placeholder until the driver lands: every operation raises EDBEngineError.
#pragma once
#include "TableDriver.h"
namespace qb {
class TextDriver : public TableDriver {
public:
    void open(const QString& filePath, bool readOnly) override;
    void create(const QString& filePath, const QVector<FieldDef>& fields) override;
    void close() override {}
    QString filePath() const override { return m_path; }
    const QVector<FieldDef>& fieldDefs() const override { return m_fields; }
    TableInfo info() const override { return {}; }
    QStringList warnings() const override { return {}; }
    qint64 physicalCount() const override { return 0; }
    bool isDeleted(qint64) const override { return false; }
    QVariant value(qint64, int) const override { return {}; }
    bool isWritable(QString* = nullptr) const override { return false; }
    void updateRecord(qint64, const RecordValues&) override;
    qint64 appendRecord(const RecordValues&) override;
    void deleteRecord(qint64) override;
    bool deletesPhysically() const override { return false; }
    void emptyTable() override;
private:
    QString m_path;
    QVector<FieldDef> m_fields;
};
}
