// Reading a memory-mapped table file that another program cuts short: touching a page past
// the file's new end would end the process with SIGBUS. Mappings registered here get a page
// of zeros there instead (the SIGBUS handler maps one over the missing page and notes it), and
// their owner checks vanished() after reading and fails with an engine error naming the file.
// Faults outside registered mappings keep their previous handling.
#pragma once

#include <QString>
#include <QtGlobal>

namespace qb {

class MapGuard {
public:
    MapGuard() = default;
    ~MapGuard() { unwatch(); }
    MapGuard(const MapGuard&) = delete;
    MapGuard& operator=(const MapGuard&) = delete;

    // Watches [start, start + length) (a mapping of a file) instead of what was watched before.
    void watch(const void* start, qint64 length);
    void unwatch();
    // True when a page of the watched mapping was missing from the file since watch().
    bool vanished() const;
    // EDBEngineError: the file `path` was cut short while it was read.
    [[noreturn]] static void fail(const QString& path);

private:
    int m_slot = -1;
};

} // namespace qb
