#pragma once

#include "data/AdFields.h"
#include "files/Status.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Ads from a spreadsheet's table (CSV or TSV): the file read within bounds,
// its encoding, separator and header row recognised, and every row judged as
// the editor judges a typed ad (and a row whose text cell is empty refused). Nothing here changes the ad
// list.
namespace AdsImport {

// The largest table read: far above any real list of ads, and a bound on
// the memory an import asks for.
inline constexpr qint64 kMaxFileSize = qint64(64) << 20; // 64 MiB
// The longest row, in characters (quoted line breaks included).
inline constexpr qsizetype kMaxRowLength = 64 * 1024;

enum class Encoding
{
    Detect, // UTF-8 (with or without a byte order mark) when the bytes are, else Windows-1251
    Utf8,
    Windows1251
};

// Reads "utf-8" or "windows-1251" (also "utf8", "cp1251", any case).
std::optional<Encoding> encodingFromName(QStringView name);

// A column number that names no column: rows have no such cell.
inline constexpr int kNoColumn = -2;

struct Options
{
    Encoding encoding = Encoding::Detect;
    // Columns by number (0 = the first); -1 takes them from the header row,
    // or without one the order of an exported table (Выходы;Текст;Рубрика;
    // two columns: Текст;Рубрика; one: Текст); kNoColumn takes none (for
    // insertions: every row has defaultRuns).
    int runsColumn = -1;
    int textColumn = -1;
    int rubricColumn = -1;
    // The count of insertions of rows that have none (no column, or an empty cell).
    int defaultRuns = 1;
    // The rubric names of the list; a rubric outside it is a warning. Empty:
    // no rubric is checked.
    QStringList rubrics;
};

struct Row
{
    int line = 0; // the table's line where the row begins (1 = the first)
    ComposedAd ad;
    QString refusal; // empty when the row is taken
    QString warning; // what the operator should know about a row taken

    bool accepted() const { return refusal.isEmpty(); }
};

struct Table
{
    Encoding encoding = Encoding::Utf8; // as read
    QChar separator = u';';
    bool header = false;
    QStringList headerCells; // the header row's cells as read (none without a header)
    int columnCount = 0;     // the most cells a row of the table has
    // The columns read (0 = the first): as asked, or as recognised; -1 for none.
    int runsColumn = -1;
    int textColumn = -1;
    int rubricColumn = -1;
    QList<Row> rows; // rows with every cell empty are left out

    int acceptedCount() const;
    QList<ComposedAd> acceptedAds() const;
};

// The table in bytes. Fails with a message for what is no table: binary data,
// or a header row without a column of texts. A column number beyond a row's
// cells reads as an empty cell.
Result<Table> parse(QByteArrayView bytes, const Options &options);

// The table in the file at path: a plain file of at most kMaxFileSize,
// refused by its size before it is read; a pipe or a device is refused as
// TextFile refuses it.
Result<Table> read(const QString &path, const Options &options);

} // namespace AdsImport
