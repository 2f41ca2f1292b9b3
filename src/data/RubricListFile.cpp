/*
 * Reads the rubric list with TextFile's line rule, builds the notice shown when part of it was
 * skipped, and checks and appends a new rubric name. AppendRubric depends on checkNewName and
 * appendedBytes: the name must pass the checks before it is encoded. The rewritten list keeps only
 * the lines the reading rule accepted, so the old file is backed up first when anything was
 * skipped.
 */
#include "data/RubricListFile.h"

#include "data/AdFields.h"
#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/TextFile.h"

#include <QFile>

#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace RubricListFile {

Result<QStringList> read(const QString &path, QString *notice)
{
    TextFile::Skipped skipped;
    auto names = TextFile::readLines(path, &skipped);
    // The notice is set only on success; on failure it keeps its value.
    if (names && notice)
        *notice = skipped.any() ? ignoredNotice(path, skipped, names->size()) : QString();
    return names;
}

QString ignoredNotice(const QString &path, const TextFile::Skipped &skipped, qsizetype namesRead)
{
    return u"Список рубрик «%1» прочитан не целиком. Не прочитано: %2. Прочитано рубрик: %3. Перед "
           u"добавлением рубрики его прежнее содержимое будет сохранено в «%4»."_s.arg(
               path, TextFile::describe(skipped).join(u"; "_s), QString::number(namesRead),
               backupPathFor(path));
}

QString bucketPath(const QString &rubric)
{
    // The name is relative, so the rubric's file lies in the current working folder.
    return rubric + u".txt"_s;
}

Status checkNewName(const QString &name)
{
    if (name.isEmpty())
        return Status::failure(
            u"Название рубрики не задано: пустая строка в конце списка рубрик не читается как рубрика"_s);
    if (Status storable = AdFields::checkStorable(name, u"в названии рубрики"_s); !storable)
        return storable;

    const QString bucket = bucketPath(name);
    // A "/" would make the file name a path into another folder.
    if (name.contains(u'/'))
        return Status::failure(u"Символ «/» нельзя использовать в названии рубрики: её рабочий файл «%1» "
                               u"лежал бы вне рабочей папки"_s.arg(bucket));
    if (name.contains(QChar(0)))
        return Status::failure(u"Нулевой символ (U+0000) нельзя использовать в названии рубрики: "
                               u"имя файла не может его содержать"_s);
    // The limit is on the bytes of the name in the file system's encoding. With UTF-8, each
    // Cyrillic letter takes two bytes.
    if (QFile::encodeName(bucket).size() > NAME_MAX)
        return Status::failure(u"Название рубрики слишком длинное: имя её рабочего файла длиннее %1 байт, "
                               u"которые допускает файловая система"_s.arg(NAME_MAX));
    return {};
}

Status AppendRubric(const QString &path, const QString &name)
{
    if (Status acceptable = checkNewName(name); !acceptable)
        return acceptable;
    const auto encodedName = Cp1251::encode(name);

    auto bytes = TextFile::readBytes(path);
    if (!bytes)
        return bytes.status();

    TextFile::Skipped skipped;
    const QByteArray out = appendedBytes(bytes.value(), *encodedName, &skipped);
    // The rewrite drops what the reading rule skipped, so the old bytes are kept first. A failed
    // backup stops the append.
    if (skipped.any()) {
        if (Status kept = AtomicFile::write(backupPathFor(path), bytes.value()); !kept)
            return kept;
    }
    return AtomicFile::write(path, out);
}

QByteArray appendedBytes(QByteArrayView file, QByteArrayView encodedName, TextFile::Skipped *skipped)
{
    QByteArray out;
    out.reserve(file.size() + encodedName.size() + 2);
    // Every accepted line is written back ending in CR LF, whatever ended it before.
    const TextFile::Skipped left = TextFile::forEachLine(file, [&](QByteArrayView line) {
        out.append(line.data(), line.size());
        out.append("\r\n", 2);
    });
    // The new name becomes the last line, with no line break after it.
    out.append(encodedName.data(), encodedName.size());
    if (skipped)
        *skipped = left;
    return out;
}

} // namespace RubricListFile
