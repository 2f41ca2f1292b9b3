#pragma once

#include "data/AdList.h"
#include "files/Status.h"

#include <QByteArray>
#include <QString>

// The ad list for spreadsheets.
namespace AdsCsv {

// The ads as a table: UTF-8 with a byte order mark, ";" between fields,
// quoted where RFC 4180 asks, CR LF after each row; a header row
// "Выходы;Текст;Рубрика", then one row per ad in list order. One pass.
QByteArray toCsv(const AdList &ads);

// Writes toCsv(ads) to path through AtomicFile.
Status write(const QString &path, const AdList &ads);

} // namespace AdsCsv
