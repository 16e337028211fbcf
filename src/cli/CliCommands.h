// Commands of quillbrook-cli that live in their own files (report, forms, merge, ...).
// Each such file registers itself with QB_CLI_COMMAND; main() hands it the whole
// argument vector before creating any application object, so a command creates the one
// it needs (a QGuiApplication for painting, for instance) and parses its own options.
#pragma once

#include <QString>

namespace qb::cli {

using CommandFn = int (*)(int argc, char** argv);   // argv[1] is the command's name

struct CommandEntry {
    const char* name;
    const char* usage;   // lines for the usage text, each starting "     quillbrook-cli "
    CommandFn run;
};

bool registerCommand(const CommandEntry& entry);
const CommandEntry* findCommand(const char* name);
// Writes every registered command's usage lines to stderr.
void printRegisteredUsage();

// "quillbrook-cli: <message>" on stderr; answers 1 (the command failed).
int commandFailed(const QString& message);
// "uso: <line>" on stderr; answers 2 (a usage error).
int commandUsage(const char* line);

} // namespace qb::cli

// In the command's .cpp, at namespace scope:
//   QB_CLI_COMMAND(report, "     quillbrook-cli report INFORME.frf TABLA --pdf SALIDA.pdf\n", runReport)
#define QB_CLI_COMMAND(ident, usageText, fn) \
    static const bool qbCliRegistered_##ident = ::qb::cli::registerCommand({#ident, usageText, fn});
