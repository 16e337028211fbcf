// Paradox driver, bulk loading: appended records go into whole block images held in memory
// (the last block's, then new blocks numbered on from the file's end), written a few MB at a
// time with one write, the header counts once when bulk mode ends. Also appendScanned():
// a record encoded straight from scan values into its bytes, as encodeRecord() would.
#include "db/paradox/ParadoxDriver.h"

#include "db/EDBEngineError.h"

#include <cmath>
#include <cstring>

namespace qb {

using namespace px;

namespace {

constexpr size_t kBulkFlushBytes = size_t(8) << 20;

QString msg(const char* s) { return QString::fromUtf8(s); }

// True when a UTF-8 text trims to nothing or may do so: only ASCII white space and bytes of
// other characters (QString::trimmed() also removes a no-break space, for one).
bool mayTrimToEmpty(const char* s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) continue;
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    }
    return true;
}

} // namespace

const uchar* ParadoxDriver::recordAt(qint64 phys) const
{
    const qint64 pos = m_recordPos[size_t(phys)];
    if (m_bulkFirst) {
        const qint64 start = blockStart(m_bulkFirst);
        if (pos >= start && pos < start + qint64(m_bulkBlocks.size()))
            return reinterpret_cast<const uchar*>(m_bulkBlocks.data()) + (pos - start);
    }
    return m_data + pos;
}

int ParadoxDriver::heldRecords(quint32 block) const
{
    const auto* image = reinterpret_cast<const uchar*>(m_bulkBlocks.data()) + size_t(block - m_bulkFirst) * size_t(m_blockSize);
    const qint16 add = qint16(le16(image + 4));
    return add < 0 ? 0 : add / m_recordSize + 1;
}

void ParadoxDriver::bulkAppend(QByteArray& rec, const std::vector<PendingBlob>& blobs, quint32 autoInc)
{
    const int capacity = (m_blockSize - kBlockHeaderSize) / m_recordSize;
    const quint32 last = m_chain.empty() ? 0 : m_chain.back();
    // While blocks are held, the chain's last block is the last one held.
    const bool lastHeld = m_bulkFirst != 0;
    const int inLast = !last ? capacity : lastHeld ? heldRecords(last) : recordsInBlock(last);
    const bool newBlock = inLast >= capacity;
    const quint32 block = newBlock ? m_fileBlocks + 1 : last;
    if (newBlock && block > quint32(kMaxBlocks))
        throw EDBEngineError(msg("No se puede añadir registros a la tabla %1: la tabla está llena "
                                 "(%2 bloques)").arg(m_path).arg(kMaxBlocks));
    const auto heldCount = [this] { return quint32(m_bulkBlocks.size() / size_t(m_blockSize)); };
    if (newBlock && lastHeld && block != m_bulkFirst + heldCount())
        flushBulk(); // the new block would not follow the held ones in the file
    if (!m_bulkFirst) {
        m_bulkRecordsBefore = m_recordPos.size();
        m_bulkChainBefore = m_chain.size();
        m_bulkFileBlocksBefore = m_fileBlocks;
        m_bulkAutoIncBefore = m_autoInc;
        m_bulkBlocks.clear();
        if (m_bulkBlocks.capacity() < kBulkFlushBytes + size_t(m_blockSize))
            m_bulkBlocks.reserve(kBulkFlushBytes + size_t(m_blockSize));
        if (newBlock) {
            m_bulkFirst = block;
            m_bulkLinkFrom = last;
        } else {
            m_bulkFirst = last;
            m_bulkLinkFrom = 0;
            m_bulkBlocks.assign(reinterpret_cast<const char*>(m_data + blockStart(last)), size_t(m_blockSize));
        }
    }
    storeBlobs(rec, blobs);
    qint64 pos;
    if (newBlock) {
        if (last && last >= m_bulkFirst) // the block before is held: its next pointer is set here
            putLe16(reinterpret_cast<uchar*>(m_bulkBlocks.data()) + size_t(last - m_bulkFirst) * size_t(m_blockSize), block);
        const size_t at = m_bulkBlocks.size();
        m_bulkBlocks.append(size_t(m_blockSize), '\0');
        uchar* b = reinterpret_cast<uchar*>(m_bulkBlocks.data()) + at;
        putLe16(b + 2, last);
        std::memcpy(b + kBlockHeaderSize, rec.constData(), size_t(m_recordSize));
        pos = blockStart(block) + kBlockHeaderSize;
        m_fileBlocks = block;
        m_chain.push_back(block);
    } else {
        uchar* b = reinterpret_cast<uchar*>(m_bulkBlocks.data()) + size_t(last - m_bulkFirst) * size_t(m_blockSize);
        std::memcpy(b + kBlockHeaderSize + size_t(inLast) * size_t(m_recordSize), rec.constData(), size_t(m_recordSize));
        putLe16(b + 4, quint32(quint16(qint16(inLast * m_recordSize))));
        pos = blockStart(block) + kBlockHeaderSize + qint64(inLast) * m_recordSize;
    }
    m_recordPos.push_back(pos);
    m_autoInc = autoInc;
    if (m_bulkBlocks.size() >= kBulkFlushBytes)
        flushBulk();
}

void ParadoxDriver::flushBulk()
{
    if (!m_bulkFirst)
        return;
    const quint32 first = m_bulkFirst, linkFrom = m_bulkLinkFrom;
    std::string blocks;
    blocks.swap(m_bulkBlocks);
    m_bulkFirst = m_bulkLinkFrom = 0;
    try {
        writeAt(blockStart(first), QByteArray::fromRawData(blocks.data(), qsizetype(blocks.size())));
        if (linkFrom) {
            QByteArray next(2, '\0');
            putLe16(reinterpret_cast<uchar*>(next.data()), first);
            writeAt(blockStart(linkFrom), next);
        }
    } catch (const EDBEngineError&) {
        m_recordPos.resize(m_bulkRecordsBefore);
        m_chain.resize(m_bulkChainBefore);
        m_fileBlocks = m_bulkFileBlocksBefore;
        m_autoInc = m_bulkAutoIncBefore;
        throw;
    }
    // The buffer's memory is kept for the next blocks.
    blocks.clear();
    m_bulkBlocks.swap(blocks);
}

bool ParadoxDriver::appendScanned(const ScanValue* values, int n)
{
    // One record at a time (outside bulk mode, or with free blocks to reuse) keeps
    // appendRecord()'s undo of its block writes.
    if (!m_bulk || m_firstFree != 0 || !m_data || m_readOnly || m_keyFields > 0 || n != int(m_fields.size()))
        return false;
    if (m_alphaEncoderPage != m_codec.codePage() || !m_alphaEncoder.built()) {
        m_alphaEncoder.build([this](const char* b) { return m_codec.decode(b, 1); },
                             [this](const QString& s, bool* lossless) { return m_codec.encode(s, lossless); });
        m_alphaEncoderPage = m_codec.codePage();
    }
    m_scanRecord.fill('\0', m_recordSize);
    uchar* rec = reinterpret_cast<uchar*>(m_scanRecord.data());
    for (int i = 0; i < n; ++i) {
        const ScanValue& v = values[i];
        const Field& f = m_fields[size_t(i)];
        uchar* p = rec + f.offset;
        if (v.kind == ScanValue::Null) {
            // Zero bytes are every one of these types' empty value.
            switch (f.code) {
            case CodeAlpha: case CodeShort: case CodeLong: case CodeMoney: case CodeNumber:
            case CodeLogical: case CodeDate: case CodeTime:
                continue;
            default:
                return false;
            }
        }
        switch (f.code) {
        case CodeAlpha: {
            if (v.kind != ScanValue::Text || mayTrimToEmpty(v.data, v.size)) return false;
            qsizetype written = 0;
            if (!m_alphaEncoder.encodeInto(v.data, v.size, reinterpret_cast<char*>(p), f.size, &written))
                return false;
            break;
        }
        case CodeShort: case CodeLong: {
            if (v.kind != ScanValue::Int && v.kind != ScanValue::LargeInt) return false;
            const qint64 limit = f.code == CodeShort ? 32767 : 2147483647;
            if (v.i < -limit || v.i > limit) return false;
            writeFlippedInt(p, f.code == CodeShort ? 2 : 4, v.i);
            break;
        }
        case CodeMoney: case CodeNumber: {
            double d;
            if (v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) d = double(v.i);
            else if (v.kind == ScanValue::Real && std::isfinite(v.d)) d = v.d;
            else return false;
            writeFlippedDouble(p, d);
            break;
        }
        case CodeLogical:
            if (v.kind != ScanValue::Bool) return false;
            p[0] = v.i ? 0x81 : 0x80;
            break;
        case CodeDate: {
            if (v.kind != ScanValue::Date) return false;
            const qint64 days = dayNumberFromDate(QDate::fromJulianDay(v.i));
            if (!dateFromDayNumber(days).isValid()) return false; // before year 1 or after 9999
            writeFlippedInt(p, 4, days);
            break;
        }
        case CodeTime:
            if (v.kind != ScanValue::Time || v.ms < 0 || v.ms >= 86400000) return false;
            writeFlippedInt(p, 4, v.ms);
            break;
        default:
            return false;
        }
    }
    bulkAppend(m_scanRecord, {}, m_autoInc);
    return true;
}

} // namespace qb
