// The file of prepared pages the report preview saves and opens again (".qbp"): a header
// "QBPAGES", a format version, the page geometry, the page count and the pages as the spool
// keeps them. Written through a temporary file and a rename; a damaged, foreign or newer
// file fails with a message naming the file and the reason.
#pragma once

#include "printing/PageSource.h"

#include <QString>
#include <memory>

class QIODevice;
class QPageLayout;

namespace qb {

class LiveSpool;

class PreparedPagesFile {
public:
    static constexpr quint32 Version = 1;

    // Writes every page of `pages` to `fileName`; PrintError when it cannot be written (the
    // file that was there stays as it was).
    static void save(const PageSource& pages, const QString& fileName);
    // Reads a file written by save into a finished spool; PrintError when it cannot.
    static std::unique_ptr<LiveSpool> load(const QString& fileName);
    // The same from an open device; `fileName` names it in messages.
    static std::unique_ptr<LiveSpool> read(QIODevice& device, const QString& fileName);
};

} // namespace qb
