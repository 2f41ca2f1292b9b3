/*
 * Writes RFC 4180 fields and rows: needsQuotes scans a field once for the separator, a quote, CR
 * or LF, and only then does appendField wrap it in quotes and double its inner quotes; field and
 * appendRow both build on appendField.
 */
#include "files/Csv.h"

using namespace Qt::Literals::StringLiterals;

namespace Csv {

namespace {

bool needsQuotes(QStringView text, QChar separator)
{
    for (const QChar c : text) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

void appendField(QString &out, QStringView text, QChar separator)
{
    if (!needsQuotes(text, separator)) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

QString field(const QString &text, QChar separator)
{
    if (!needsQuotes(text, separator))
        return text;
    QString quoted;
    // The two extra characters are the surrounding quotes; each doubled quote grows the string
    // past this, e.g. a"b becomes "a""b".
    quoted.reserve(text.size() + 2);
    appendField(quoted, text, separator);
    return quoted;
}

void appendRow(QString &out, const QStringList &fields, QChar separator)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        appendField(out, fields[i], separator);
    }
    // An empty fields list still writes a bare CR LF line.
    out += u"\r\n"_s;
}

} // namespace Csv
