#pragma once

#include <QString>
#include <QStringView>

// What messages of the pricing layer quote of the text they refuse: the text
// in «», cut short with "…" when it is long (a line of a damaged file may be).
inline QString quote(QStringView text)
{
    constexpr qsizetype kLongest = 60;
    QString shown = text.size() > kLongest ? text.first(kLongest).toString() + u'…' : text.toString();
    return u'«' + shown + u'»';
}
