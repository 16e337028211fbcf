// Registry of the commands of quillbrook-cli kept in their own files: each registers itself
// at start-up through QB_CLI_COMMAND, and main() looks the first argument up here.
#include "cli/CliCommands.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qb::cli {

namespace {
std::vector<CommandEntry>& entries()
{
    static std::vector<CommandEntry> list;   // built before main() by static registrations
    return list;
}
} // namespace

bool registerCommand(const CommandEntry& entry)
{
    entries().push_back(entry);
    return true;
}

const CommandEntry* findCommand(const char* name)
{
    if (!name) return nullptr;
    for (const CommandEntry& e : entries())
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

int commandFailed(const QString& message)
{
    std::fprintf(stderr, "quillbrook-cli: %s\n", qPrintable(message));
    return 1;
}

int commandUsage(const char* line)
{
    std::fprintf(stderr, "uso: %s\n", line);
    return 2;
}

void printRegisteredUsage()
{
    for (const CommandEntry& e : entries()) std::fputs(e.usage, stderr);
}

} // namespace qb::cli
