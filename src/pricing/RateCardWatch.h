#pragma once

#include "files/Status.h"
#include "pricing/RateCard.h"
#include "pricing/RateCardFile.h"

#include <QString>

#include <optional>

// The rate card file as it is now, for asking on every keystroke: the file is
// read again only when it changed (another file under the name, another size
// or time of change, or another working folder for a relative name), so that
// asking costs one stat. What it holds is RateCardFile::read's answer: no
// card, a card, or why the file is no card.
class RateCardWatch
{
public:
    explicit RateCardWatch(QString path = RateCardFile::fileName());

    const Result<std::optional<RateCard>> &current();

private:
    struct Stamp
    {
        QString absolutePath;
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        bool operator==(const Stamp &) const = default;
    };
    Stamp stampNow() const;

    QString m_path;
    std::optional<Stamp> m_stamp;
    Result<std::optional<RateCard>> m_card{std::optional<RateCard>()};
};
