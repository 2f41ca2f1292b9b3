#pragma once

#include "files/Status.h"
#include "pricing/RateCard.h"

#include <QString>

#include <optional>

// The rate card file «Тарифы.txt» of the working folder: the rules of RateCard,
// Windows-1251, one a line, read by the reading rule of TextFile.
namespace RateCardFile {

inline QString fileName()
{
    return QStringLiteral("Тарифы.txt");
}

// The card in the file at path. No file there (its folder existing) is no card
// at all: success holding nothing, so that a caller tells "no card" from a
// bad one. A bad card fails with the parser's message naming the file ("Тарифы
// «Тарифы.txt», строка 3: цена не может быть отрицательной"); a file the
// program does not read (a folder, a pipe, a device) with TextFile's message;
// a file over RateCard::kMaxSize before it is read; and a file the reading
// rule would not read whole (bytes after a Ctrl+Z, lines ended by CR alone),
// since prices without some of their rules would be wrong.
Result<std::optional<RateCard>> read(const QString &path);

// Writes card.toText() to path atomically (AtomicFile), each line ended by
// CR LF. Refuses, writing nothing, a card whose text would not read back as
// an equal card: a rubric name RateCard::checkRubricName refuses, a value
// outside what the rules allow, or anything else that would read back
// otherwise. Comments of the file it replaces are not kept.
Status write(const QString &path, const RateCard &card);

} // namespace RateCardFile
