/*
 * Turns the bytes of a spreadsheet export into a Table of judged rows. looksBinary refuses what is
 * not text, decode settles the encoding, detectSeparator reads the first line, and Reader splits
 * the text into records. parse then takes the column positions from the options, the header row or
 * the cell count of the first row. It turns each record into a Row, either refused with a reason
 * or accepted with an optional warning. read adds the file size bounds and puts the path into
 * failure messages.
 */
#include "data/AdsImport.h"

#include "files/Cp1251.h"
#include "files/TextFile.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace AdsImport {

namespace {

// One row of the table as its cells, or why it cannot be read.
struct Record
{
    // The line where the row begins, 1 for the first.
    int line = 0;
    QStringList cells;
    // Reader's reason the row cannot be used; the cells are still filled.
    QString error;
};

// Reads the rows of a table one by one as RFC 4180 writes them: cells
// between separators, a cell in quotes may hold separators, doubled quotes
// and line breaks; rows end at CR LF, LF or a lone CR. A quote inside an
// unquoted cell, or text after a closing quote, is kept as it stands.
class Reader
{
public:
    Reader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    // Returns false only at the end of the text, so a final line break yields no empty row.
    bool next(Record &record)
    {
        record.cells.clear();
        record.error.clear();
        record.line = m_line;
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        QString cell;
        bool inQuotes = false;
        bool quoted = false;
        // Counts the row's characters, separators included, even past the limit. add stops storing
        // at kMaxRowLength, so an overlong row cannot grow memory while the rest of it is still
        // consumed.
        qsizetype length = 0;
        auto add = [&](QChar c) {
            if (++length <= kMaxRowLength)
                cell += c;
        };
        while (m_pos < n) {
            const QChar c = m_text[m_pos++];
            if (inQuotes) {
                if (c == u'"') {
                    // A doubled quote inside quotes stands for one: "a""b" reads as a"b.
                    if (m_pos < n && m_text[m_pos] == u'"') {
                        ++m_pos;
                        add(c);
                    } else {
                        inQuotes = false;
                    }
                    continue;
                }
                // Line breaks inside quotes are kept in the cell and counted. A CR before an LF is
                // not counted; the LF is.
                if (c == u'\n' || (c == u'\r' && (m_pos >= n || m_text[m_pos] != u'\n')))
                    ++m_line;
                add(c);
                continue;
            }
            // Only a quote at the start of a cell opens quotes, and only once. In "ab"cd the cell
            // reads abcd, and a quote after that is an ordinary character.
            if (c == u'"' && cell.isEmpty() && !quoted) {
                inQuotes = quoted = true;
                continue;
            }
            if (c == m_separator) {
                record.cells << cell;
                cell.clear();
                quoted = false;
                // A separator counts toward the row length but is not stored.
                ++length;
                continue;
            }
            // The CR of a CR LF is dropped, and the LF then ends the row.
            if (c == u'\r' && m_pos < n && m_text[m_pos] == u'\n')
                continue;
            if (c == u'\n' || c == u'\r') {
                ++m_line;
                break;
            }
            add(c);
        }
        record.cells << cell;
        // Length is checked first, so a row that is both overlong and unclosed gets the length
        // message.
        if (length > kMaxRowLength) {
            record.error =
                u"строка длиннее %1 знаков, такой строки в таблице объявлений не бывает"_s.arg(kMaxRowLength);
        } else if (inQuotes) {
            record.error = u"кавычка в начале ячейки не закрыта до конца файла"_s;
        }
        return true;
    }

private:
    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// The separator of the first row: the one of ";", tab and "," found most
// often outside quotes there (";" on a tie, and when there is none).
QChar detectSeparator(QStringView text)
{
    const std::array<QChar, 3> candidates = {u';', u'\t', u','};
    std::array<int, 3> counts = {};
    bool inQuotes = false;
    // Quotes toggle the state, so a doubled quote leaves it unchanged. The first line break
    // outside quotes ends the count.
    for (const QChar c : text) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == u'\n' || c == u'\r'))
            break;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!inQuotes && c == candidates[i])
                ++counts[i];
        }
    }
    // max_element returns the first largest count, so ";" wins ties, and a count of 0 everywhere
    // also gives ";". For a,b;c,d the counts are 1, 0 and 2, so "," is chosen.
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best == 0 ? candidates[0] : candidates[size_t(best - counts.begin())];
}

QString headerKey(const QString &cell)
{
    // Spaces are trimmed and collapsed, letters lowered and ё read as е, so " Число  выходов "
    // matches "число выходов".
    return cell.simplified().toLower().replace(u'ё', u'е');
}

// Which field a header cell names: Runs, Text, Rubric, or ColumnCount for none.
AdList::Column columnNamed(const QString &cell)
{
    static const QSet<QString> runs = {
        u"к/в"_s,     u"кв"_s,        u"к-в"_s,           u"выходы"_s,
        u"выходов"_s, u"выход"_s,     u"число выходов"_s, u"количество выходов"_s,
        u"runs"_s,    u"insertions"_s};
    static const QSet<QString> text = {
        u"текст"_s, u"текст объявления"_s, u"объявление"_s, u"объявления"_s, u"text"_s, u"ad"_s};
    static const QSet<QString> rubric = {u"рубрика"_s, u"рубрики"_s,  u"раздел"_s,
                                         u"rubric"_s,  u"category"_s, u"section"_s};
    const QString key = headerKey(cell);
    if (runs.contains(key))
        return AdList::Runs;
    if (text.contains(key))
        return AdList::Text;
    if (rubric.contains(key))
        return AdList::Rubric;
    return AdList::ColumnCount;
}

bool looksBinary(QByteArrayView bytes)
{
    // One NUL byte anywhere marks the data as binary. Otherwise, control bytes other than tab, LF
    // and CR must exceed 1% of the first 64 KiB: 656 of 65536 do, 655 do not.
    if (bytes.contains('\0'))
        return true;
    const QByteArrayView start = bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024));
    qsizetype controls = 0;
    for (const char c : start) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            ++controls;
    }
    return controls * 100 > start.size();
}

QString decode(QByteArrayView bytes, Encoding &encoding)
{
    // The UTF-8 byte order mark is dropped whichever encoding is asked for.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes = bytes.sliced(3);
    if (encoding == Encoding::Detect) {
        if (bom) {
            encoding = Encoding::Utf8;
        } else {
            // A stateless decoder reports invalid sequences through hasError. Valid text is
            // returned at once, so it is not decoded twice.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8.decode(bytes);
            if (!utf8.hasError()) {
                encoding = Encoding::Utf8;
                return text;
            }
            encoding = Encoding::Windows1251;
        }
    }
    if (encoding == Encoding::Windows1251)
        return Cp1251::decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}

// The text of an ad as the editor stores what was typed: hard line breaks
// joined by a space, a final one dropped.
QString joinedLines(QString text)
{
    // "a\r\nb\r\n" becomes "a b": breaks are normalised to LF, one final LF is dropped, and the
    // rest turn into spaces. "a\n\n" becomes "a ".
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    text.replace(u'\n', u' ');
    return text;
}

// Runs as the table gives it: a whole number from 1; empty takes the default.
std::optional<QString> runsOf(const QString &cell, int defaultRuns)
{
    const QString trimmed = cell.trimmed();
    if (trimmed.isEmpty())
        return QString::number(defaultRuns);
    // Only digits pass, so "+3", "-1" and "2.0" are refused. "007" is kept as "7", and a number
    // too large for int fails toInt and is refused. The default for an empty cell is not checked
    // here.
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int count = trimmed.toInt(&ok);
    if (!ok || count < 1)
        return std::nullopt;
    return QString::number(count);
}

} // namespace

std::optional<Encoding> encodingFromName(QStringView name)
{
    // Names are compared lowercased, so "UTF-8" and "CP1251" are read too.
    const QString key = name.toString().toLower();
    if (key == u"utf-8"_s || key == u"utf8"_s)
        return Encoding::Utf8;
    if (key == u"windows-1251"_s || key == u"cp1251"_s || key == u"windows1251"_s)
        return Encoding::Windows1251;
    return std::nullopt;
}

int Table::acceptedCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const Row &row) { return row.accepted(); }));
}

QList<ComposedAd> Table::acceptedAds() const
{
    QList<ComposedAd> ads;
    ads.reserve(acceptedCount());
    for (const Row &row : rows) {
        if (row.accepted())
            ads << row.ad;
    }
    return ads;
}

Result<Table> parse(QByteArrayView bytes, const Options &options)
{
    if (looksBinary(bytes))
        return Status::failure(u"в нём двоичные данные, а не таблица"_s);
    Table table;
    table.encoding = options.encoding;
    const QString text = decode(bytes, table.encoding);
    table.separator = detectSeparator(text);

    // Per field: a column number given, -1 for one still to be found, or kNoColumn for none.
    int columns[AdList::ColumnCount] = {options.runsColumn, options.textColumn, options.rubricColumn};
    Reader reader(text, table.separator);
    Record record;
    bool first = true;
    const QSet<QString> rubrics(options.rubrics.begin(), options.rubrics.end());
    while (reader.next(record)) {
        // The header row counts toward the widest row too.
        table.columnCount = std::max(table.columnCount, int(record.cells.size()));
        if (first) {
            first = false;
            int named[AdList::ColumnCount] = {-1, -1, -1};
            for (qsizetype i = 0; i < record.cells.size(); ++i) {
                const AdList::Column column = columnNamed(record.cells[i]);
                // The first cell naming a field wins, and one recognised cell is enough to take
                // the row as a header.
                if (column != AdList::ColumnCount && named[column] < 0) {
                    named[column] = int(i);
                    table.header = true;
                }
            }
            if (table.header) {
                for (int column = 0; column < AdList::ColumnCount; ++column) {
                    // Columns set in the options stay. A field the header does not name stays -1
                    // and reads as empty.
                    if (columns[column] == -1)
                        columns[column] = named[column];
                }
                // A text column given in the options passes this check even when the header names
                // none.
                if (columns[AdList::Text] < 0)
                    return Status::failure(u"в первой строке таблицы нет столбца «Текст»"_s);
                table.headerCells = record.cells;
                continue;
            }
            // The export order applies only when no column was given, and the first row is then
            // read as data. Three or more cells give Runs 0, Text 1 and Rubric 2. Two cells give
            // Text 0 and Rubric 1, with Runs empty. One cell gives Text 0.
            if (columns[AdList::Text] < 0 && columns[AdList::Runs] < 0 && columns[AdList::Rubric] < 0) {
                // Without a header, the order of an exported table (for the
                // columns not set aside with kNoColumn).
                const qsizetype count = record.cells.size();
                const int order[AdList::ColumnCount] = {count >= 3 ? 0 : -1, count >= 3 ? 1 : 0,
                                                        count >= 3 ? 2 : (count == 2 ? 1 : -1)};
                for (int column = 0; column < AdList::ColumnCount; ++column) {
                    if (columns[column] == -1)
                        columns[column] = order[column];
                }
            }
        }
        const bool blank = std::all_of(record.cells.begin(), record.cells.end(),
                                       [](const QString &cell) { return cell.trimmed().isEmpty(); });
        // Blank rows are dropped unless the reader flagged them.
        if (blank && record.error.isEmpty())
            continue;
        Row row;
        row.line = record.line;
        auto cell = [&](AdList::Column column) {
            const int at = columns[column];
            // Negative numbers, kNoColumn included, and numbers past the row's cells give an empty
            // cell, so Runs then takes defaultRuns.
            return at >= 0 && at < record.cells.size() ? record.cells[at] : QString();
        };
        if (!record.error.isEmpty()) {
            row.refusal = record.error;
            table.rows << std::move(row);
            continue;
        }
        const QString runsCell = cell(AdList::Runs);
        row.ad.runs = runsOf(runsCell, options.defaultRuns);
        row.ad.text = joinedLines(cell(AdList::Text));
        row.ad.rubric = cell(AdList::Rubric);
        // Checks run in order, and only the first failure is kept. A rubric outside the list is
        // only a warning, and it is compared exactly as written.
        if (!row.ad.runs) {
            row.refusal = u"число выходов «%1» — не целое число от 1"_s.arg(runsCell.simplified());
        } else if (row.ad.text.isEmpty()) {
            row.refusal = u"нет текста объявления"_s;
        } else if (Status storable = AdFields::checkStorable(row.ad); !storable) {
            row.refusal = storable.message();
        } else if (!rubrics.isEmpty() && !rubrics.contains(row.ad.rubric)) {
            row.warning = row.ad.rubric.isEmpty() ? u"рубрика не указана"_s
                                                  : u"рубрики «%1» нет в списке рубрик"_s.arg(row.ad.rubric);
        }
        table.rows << std::move(row);
    }
    // kNoColumn becomes -1 in the result, since Table reports a missing column as -1.
    table.runsColumn = std::max(columns[AdList::Runs], -1);
    table.textColumn = std::max(columns[AdList::Text], -1);
    table.rubricColumn = std::max(columns[AdList::Rubric], -1);
    return table;
}

Result<Table> read(const QString &path, const Options &options)
{
    // Megabytes are rounded up: 64 MiB plus one byte reports 65.
    const auto tooLarge = [&](qint64 size) {
        return Status::failure(
            u"Файл «%1» слишком велик для таблицы объявлений: %2 МБ, можно не больше %3 МБ"_s.arg(path)
                .arg((size + (1 << 20) - 1) >> 20)
                .arg(kMaxFileSize >> 20));
    };
    const QFileInfo info(path);
    // Plain files are refused by their size before reading. The size is checked again after
    // reading, for a file that grew or one that is not a plain file.
    if (info.isFile() && info.size() > kMaxFileSize)
        return tooLarge(info.size());
    Result<QByteArray> bytes = TextFile::readBytes(path);
    if (!bytes) {
        // The reading rule names the file where it refuses one; the classic
        // messages ("File not found") do not.
        const QString &message = bytes.status().message();
        // Messages that already name the path are passed on. Others get the path prefixed and keep
        // the original status code.
        if (message.contains(path))
            return bytes.status();
        return Status::failure(u"Файл «%1»: %2"_s.arg(path, message), bytes.status().code());
    }
    if (bytes.value().size() > kMaxFileSize)
        return tooLarge(bytes.value().size());
    Result<Table> table = parse(bytes.value(), options);
    if (!table)
        return Status::failure(u"Файл «%1»: %2"_s.arg(path, table.status().message()));
    return table;
}

} // namespace AdsImport
