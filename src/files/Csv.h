#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// Tables for spreadsheets as the program writes them: UTF-8 with a byte order
// mark, fields separated by ";" and quoted where RFC 4180 asks, lines ended by
// CR LF. Russian spreadsheets open such a file as a table without asking.
namespace Csv {

// The byte order mark a UTF-8 table begins with.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// One field of a row as RFC 4180 writes it: quoted when it holds the
// separator, a quote, CR or LF, with its quotes doubled.
QString field(const QString &text, QChar separator = u';');

// Appends one field to out the same way, without copying a field that needs
// no quotes.
void appendField(QString &out, QStringView text, QChar separator = u';');

// Appends a row: the fields, each written by appendField, between separators,
// and CR LF.
void appendRow(QString &out, const QStringList &fields, QChar separator = u';');

} // namespace Csv
