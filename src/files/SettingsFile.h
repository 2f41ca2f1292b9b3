#pragma once

#include "files/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The settings file of the working folder, "Вермата.ini": the options only
// this program's extensions have (never the three program paths, which each
// run starts from afresh). Windows-1251, CR LF, one setting a line:
//
//   ; comment (also "# comment"), blank lines allowed
//   порядок = алфавит
//
// Blanks around the key and the value do not count; keys are compared without
// regard to letter case; when a key stands twice, the last line counts.
// Rewriting the file keeps every other line as it was, byte for byte: unknown
// keys (a later version's), comments, even lines that are no setting. A value
// that is not one the program takes is reported with a message naming the
// file, the line and the default used meanwhile; nothing about the file ever
// stops the program.
class SettingsFile
{
public:
    static inline const QString kFileName = QStringLiteral("Вермата.ini");

    // The settings of the file at path; a missing file holds none. Fails only
    // when the file exists and cannot be read (TextFile::readBytes).
    static Result<SettingsFile> read(const QString &path);
    // The settings held by bytes, as if read from the file at path.
    static SettingsFile fromBytes(QByteArrayView bytes, const QString &path);

    const QString &path() const { return m_path; }

    // The value of key (blanks around it removed), if a line sets it.
    std::optional<QString> value(QStringView key) const;
    // The line (1 is the first) that sets key, 0 for none.
    int lineOf(QStringView key) const;
    // Sets key: the line that sets it now is rewritten as "key = value", or
    // one is appended. Other lines are kept as they are.
    void setValue(const QString &key, const QString &value);

    // The value of key as one of choices (any letter case): its index in
    // choices, or defaultIndex when the key is not set. A value that is none
    // of them gives defaultIndex too, and *warning (when given) the message
    // that says so; otherwise *warning is left alone.
    int choice(QStringView key, const QStringList &choices, int defaultIndex,
               QString *warning = nullptr) const;
    // The value of key as a whole number from minimum to maximum, the same way.
    int number(QStringView key, int minimum, int maximum, int defaultValue, QString *warning = nullptr) const;

    // Messages for lines that set nothing and are no comment ("ключ = значение"
    // expected); they are kept when the file is rewritten.
    QStringList unreadableLines() const;

    // The file's bytes: the lines as read, changed ones rewritten, each ended
    // by CR LF. Fails when a changed line has a character Windows-1251 does
    // not hold.
    Result<QByteArray> toBytes() const;
    // Writes toBytes() to the file at path() through AtomicFile: a failure
    // leaves the old file whole; so does a failure of toBytes().
    Status write() const;

private:
    struct Line
    {
        QByteArray bytes; // as read, or as written for a changed line
        QString key;      // empty for a comment, blank or unreadable line
        QString value;
        bool unreadable = false;
        bool changed = false;
    };
    const Line *lineFor(QStringView key) const;
    QString badValue(const Line &line, const QString &expected, const QString &meanwhile) const;

    QString m_path;
    std::vector<Line> m_lines;
};
