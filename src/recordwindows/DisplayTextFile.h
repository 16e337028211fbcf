// Saving the text of the text display window: rich text (RTF) written by the program's own
// writer, or plain text in Windows-1252 with CR LF line ends, UTF-8 with a byte-order mark
// when a character has no Windows-1252 code. Files are written whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// An RTF document of the text in a fixed-pitch font: "\", "{", "}" escaped, printable ASCII
// as it stands, other Windows-1252 characters as \'xx, characters outside Windows-1252 as
// \uN? (N the signed 16-bit UTF-16 unit), a tab as \tab, each line break as \par.
QByteArray RichTextDocument(const QString& text);
// The text as plain-text bytes: line breaks become CR LF; Windows-1252 when every character
// has a code there, else UTF-8 with a byte-order mark.
QByteArray PlainTextBytes(const QString& text);
// Whether a file of that name is written as rich text (extension ".rtf", any letter case).
bool IsRichTextFileName(const QString& path);
// Writes the text to `path` (rich or plain by its name) through a QSaveFile; an empty
// answer on success, else a Spanish message naming the file.
QString SaveDisplayedText(const QString& path, const QString& text);
// Where the save dialog starts: the executable's folder when it is writable, else the
// user's documents folder.
QString DefaultSaveFolder();

} // namespace qb
