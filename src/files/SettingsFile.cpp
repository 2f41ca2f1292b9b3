/*
 * Keeps a settings file as a list of lines, each with the bytes it was read as and, when it sets
 * something, its trimmed key and value. read gets the bytes through TextFile and passes them to
 * fromBytes, which splits them with TextFile::forEachLine and decodes each line with Cp1251. Every
 * lookup goes through lineFor, which scans from the last line. setValue marks lines as changed.
 * toBytes then rebuilds the file from the kept bytes of unchanged lines and re-encodes the changed
 * ones, and write hands that image to AtomicFile.
 */
#include "files/SettingsFile.h"

#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/FileErrors.h"
#include "files/TextFile.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps text in guillemets, as every message built here quotes names and values.
QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

Result<SettingsFile> SettingsFile::read(const QString &path)
{
    const Result<QByteArray> bytes = TextFile::readBytes(path);
    if (!bytes) {
        // A missing file is not an error. It gives an empty list still bound to path, so a later
        // write creates the file there.
        if (bytes.status().code() == FileErrors::FileNotFound)
            return fromBytes({}, path);
        return Status::failure(u"Файл настроек %1 не читается: %2"_s.arg(
                                   quoted(QDir::toNativeSeparators(path)), bytes.status().message()),
                               bytes.status().code());
    }
    return fromBytes(bytes.value(), path);
}

SettingsFile SettingsFile::fromBytes(QByteArrayView bytes, const QString &path)
{
    SettingsFile settings;
    settings.m_path = path;
    TextFile::forEachLine(bytes, [&settings](QByteArrayView raw) {
        Line line;
        line.bytes = raw.toByteArray();
        // The decoded text is used only for parsing. line.bytes keeps the raw line, so an
        // unchanged line is written back as read. Blank lines and lines starting with ';' or '#'
        // keep an empty key and are not unreadable.
        const QString text = Cp1251::decode(raw).trimmed();
        if (!text.isEmpty() && !text.startsWith(u';') && !text.startsWith(u'#')) {
            const qsizetype equals = text.indexOf(u'=');
            // equals > 0 requires something before '='. A line with no '=' (indexOf gives -1) or
            // starting with '=' gets an empty key and is marked unreadable. For "порядок =
            // алфавит", equals is 8, the key is "порядок" and the value "алфавит".
            line.key = equals > 0 ? text.first(equals).trimmed() : QString();
            if (line.key.isEmpty())
                line.unreadable = true;
            else
                line.value = text.sliced(equals + 1).trimmed();
        }
        // Every line is kept, settings or not, so a line's number in messages is its index in
        // m_lines plus one.
        settings.m_lines.push_back(std::move(line));
    });
    return settings;
}

const SettingsFile::Line *SettingsFile::lineFor(QStringView key) const
{
    // Scanning from the end makes the last of several lines with the same key win. Lines with an
    // empty key are passed over, so they never match.
    for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it) {
        if (!it->key.isEmpty() && it->key.compare(key, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

std::optional<QString> SettingsFile::value(QStringView key) const
{
    if (const Line *line = lineFor(key))
        return line->value;
    return std::nullopt;
}

int SettingsFile::lineOf(QStringView key) const
{
    const Line *line = lineFor(key);
    // The pointer difference gives the line's index; plus one makes it count from 1.
    return line ? int(line - m_lines.data()) + 1 : 0;
}

void SettingsFile::setValue(const QString &key, const QString &value)
{
    // Reuses the const lookup; the line found lives in this object's m_lines.
    Line *line = const_cast<Line *>(lineFor(key));
    if (!line) {
        // A line is appended only when none sets the key. The pointer is taken from back() after
        // push_back because the push may move the vector's storage.
        m_lines.push_back({});
        line = &m_lines.back();
        line->key = key;
    }
    line->value = value;
    // changed makes toBytes write this line as "key = value" instead of its stored bytes. An
    // existing line keeps the key's letter case as the file spelled it.
    line->changed = true;
}

QString SettingsFile::badValue(const Line &line, const QString &expected, const QString &meanwhile) const
{
    // The line number is derived from the line's place in m_lines, so line must be one of this
    // object's lines.
    return u"Файл настроек %1, строка %2: у ключа %3 значение %4, а должно быть %5. Пока используется %6"_s
        .arg(quoted(QDir::toNativeSeparators(m_path)))
        .arg(int(&line - m_lines.data()) + 1)
        .arg(quoted(line.key), quoted(line.value), expected, quoted(meanwhile));
}

int SettingsFile::choice(QStringView key, const QStringList &choices, int defaultIndex,
                         QString *warning) const
{
    const Line *line = lineFor(key);
    if (!line)
        return defaultIndex;
    // Letter case is ignored, and the first choice that matches gives the index.
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (line->value.compare(choices[i], Qt::CaseInsensitive) == 0)
            return int(i);
    }
    if (warning) {
        QStringList named;
        for (const QString &choice : choices)
            named << quoted(choice);
        // Builds a list such as "«список» или «алфавит»": all but the last choice joined by
        // commas, then "или" and the last. One choice gives just that choice, and none gives an
        // empty string.
        const QString expected =
            named.size() > 1 ? named.mid(0, named.size() - 1).join(u", "_s) + u" или "_s + named.last()
                             : named.value(0);
        *warning = badValue(*line, expected, choices.value(defaultIndex));
    }
    return defaultIndex;
}

int SettingsFile::number(QStringView key, int minimum, int maximum, int defaultValue, QString *warning) const
{
    const Line *line = lineFor(key);
    if (!line)
        return defaultValue;
    bool ok = false;
    // toInt fails on an empty value, on text that is not a whole number and on a number outside
    // int. Any of these, or a number outside minimum..maximum, falls back to defaultValue.
    const int n = line->value.toInt(&ok);
    if (ok && n >= minimum && n <= maximum)
        return n;
    if (warning)
        *warning = badValue(*line, u"целое число от %1 до %2"_s.arg(minimum).arg(maximum),
                            QString::number(defaultValue));
    return defaultValue;
}

QStringList SettingsFile::unreadableLines() const
{
    QStringList messages;
    // Reports each unreadable line with its 1-based number and its decoded, trimmed text.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].unreadable)
            messages << u"Файл настроек %1, строка %2: %3 — не настройка вида «ключ = значение»; строка "
                        u"пропущена"_s.arg(quoted(QDir::toNativeSeparators(m_path)))
                            .arg(i + 1)
                            .arg(quoted(Cp1251::decode(m_lines[i].bytes).trimmed()));
    }
    return messages;
}

Result<QByteArray> SettingsFile::toBytes() const
{
    QByteArray bytes;
    for (const Line &line : m_lines) {
        // An unchanged line gets its stored bytes plus CR LF. So every line ends in CR LF, however
        // it ended when read, including a last line that had no line end.
        if (!line.changed) {
            bytes += line.bytes;
            bytes += "\r\n";
        } else if (!TextFile::appendLine(bytes, QString(line.key + u" = "_s + line.value))) {
            return Status::failure(u"Файл настроек %1 не записан: в строке %2 есть символ, которого нет в "
                                   u"кодировке Windows-1251"_s.arg(quoted(QDir::toNativeSeparators(m_path)),
                                                                   quoted(line.key + u" = "_s + line.value)));
        }
    }
    return bytes;
}

Status SettingsFile::write() const
{
    const Result<QByteArray> bytes = toBytes();
    if (!bytes)
        return bytes.status();
    // AtomicFile receives only a complete image, so an encoding failure leaves the file as it was.
    return AtomicFile::write(m_path, bytes.value());
}
