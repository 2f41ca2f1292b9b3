#include "data/AdsCsv.h"

#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/Csv.h"

using namespace Qt::Literals::StringLiterals;

namespace AdsCsv {

QByteArray toCsv(const AdList &ads)
{
    QString text;
    Csv::appendRow(text, {u"Выходы"_s, u"Текст"_s, u"Рубрика"_s});
    QByteArray out = Csv::kUtf8Bom;
    // Rows are gathered in a short text and converted to UTF-8 in pieces, so
    // the whole table is never held twice as text.
    constexpr qsizetype kChunk = 1 << 16;
    QString field;
    for (int i = 0; i < ads.count(); ++i) {
        for (int column = 0; column < AdList::ColumnCount; ++column) {
            if (column > 0)
                text += u';';
            Cp1251::decodeInto(ads.rawField(i, AdList::Column(column)), field);
            Csv::appendField(text, field);
        }
        text += u"\r\n"_s;
        if (text.size() >= kChunk) {
            out += text.toUtf8();
            text.resize(0);
        }
    }
    out += text.toUtf8();
    return out;
}

Status write(const QString &path, const AdList &ads)
{
    return AtomicFile::write(path, toCsv(ads));
}

} // namespace AdsCsv
