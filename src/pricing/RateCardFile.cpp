/*
 * Reads and writes the rate card file. read decodes each line of the file from Windows-1251 and
 * hands the lines to RateCard::parseLines; write first checks that the card's text parses back to
 * an equal card, then encodes it and replaces the file atomically. Neither function keeps state
 * between calls.
 */
#include "pricing/RateCardFile.h"

#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/FileErrors.h"
#include "files/TextFile.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace RateCardFile {

Result<std::optional<RateCard>> read(const QString &path)
{
    // Not read at all when its size already says it is no rate card.
    if (const QFileInfo info(path); info.isFile() && info.size() > RateCard::kMaxSize)
        return RateCard::tooLarge(path);
    // The size is checked again after reading. The first check is skipped for anything that is not
    // a regular file, and the file may also grow between that check and the read.
    const Result<QByteArray> bytes = TextFile::readBytes(path);
    if (!bytes) {
        // A missing file is success holding no card. Every other read failure passes through with
        // TextFile's status.
        if (bytes.status().code() == FileErrors::FileNotFound)
            return std::optional<RateCard>();
        return bytes.status();
    }
    if (bytes->size() > RateCard::kMaxSize)
        return RateCard::tooLarge(path);

    QStringList lines;
    const TextFile::Skipped skipped = TextFile::forEachLine(
        bytes.value(), [&lines](QByteArrayView line) { lines << Cp1251::decode(line); });
    if (skipped.afterEndMark > 0 || skipped.crLineEnds)
        return Status::failure(
            u"Тарифы «%1» не прочитаны: часть файла не читается, а без неё цены были бы "
            u"неверны. Не прочитано: %2"_s.arg(path, TextFile::describe(skipped).join(u"; "_s)));

    // The path goes to the parser so that its messages name the file as well as the line.
    const Result<RateCard> card = RateCard::parseLines(lines, path);
    if (!card)
        return card.status();
    return std::optional<RateCard>(card.value());
}

Status write(const QString &path, const RateCard &card)
{
    const QString refused = u"Тарифы «%1» не записаны: "_s.arg(path);
    // Rubric names are checked before the round trip so that a refusal carries checkRubricName's
    // own message rather than the generic one about reading back differently.
    for (const RubricTariff &own : card.rubrics) {
        if (Status name = RateCard::checkRubricName(own.rubric); !name)
            return Status::failure(refused + name.message());
    }
    const QString text = card.toText();
    // Parsing the text back and comparing the result catches any value that toText writes but
    // parse would refuse or read differently, and this happens before the disk is touched.
    const Result<RateCard> back = RateCard::parse(text);
    if (!back)
        return Status::failure(refused + u"записанные, они не прочитались бы: "_s + back.status().message());
    if (back.value() != card)
        return Status::failure(refused + u"записанные, они прочитались бы другими"_s);

    QByteArray bytes;
    // One extra byte is reserved per LF for the CR that each line ending gains.
    bytes.reserve(text.size() + text.count(u'\n'));
    // The text's last character is dropped before splitting on LF, so that a final line break does
    // not yield an empty trailing line.
    for (QStringView line : QStringView(text).chopped(1).split(u'\n')) {
        if (!TextFile::appendLine(bytes, line))
            return Status::failure(refused + u"в них есть символ, которого нет в кодировке Windows-1251"_s);
    }
    // This is the only call that touches the disk; every refusal above returns before it.
    return AtomicFile::write(path, bytes);
}

} // namespace RateCardFile
