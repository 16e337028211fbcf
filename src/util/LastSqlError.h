// LastSQLError: the message of the last SQL statement that failed, shared by every statement
// runner of the program: the windows' OpenSQL and ExecSQL, the transfer core's statement
// runs and the command-line tool. Kept below the widgets so that the core and the tool set
// and read the same text. One user-interface thread: no lock.
#pragma once

#include <QString>

namespace qb {

// "Error con la sentencia [<statement as run>]" CR LF "<engine message>"; empty until a
// statement failed. A success never clears it.
const QString& LastSQLError();
// Records a failure of `statement` with the engine's message; answers the new text.
const QString& SetLastSQLError(const QString& statement, const QString& engineMessage);

} // namespace qb
