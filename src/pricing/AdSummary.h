#pragma once

#include "files/Status.h"
#include "pricing/AdCount.h"
#include "pricing/RateCard.h"

#include <QString>

#include <optional>

// What the operator is told while an ad is typed: how long it is and what it
// costs, on one line, for example
//   "Слов: 23, знаков: 141 · 1 выход 115,00 руб. · 3 выхода 310,50 руб."
// The words and characters always; with a rate card, the price of one
// insertion and, for more, that of the whole order; over the card's length
// limit, by how many characters.
struct AdSummary
{
    QString line;
    // The line at length, for a tooltip: the rate card's message when the
    // card cannot be read or an amount cannot be worked out.
    QString detail;
    bool overLimit = false;
};

// text is the ad as it will be stored (one line); insertions below 1 price one
// insertion only. card is the rate card in force: none, one, or why the file
// is no card (then no prices are shown, and the line says so).
AdSummary summariseAd(QStringView text, const QString &rubric, int insertions,
                      const Result<std::optional<RateCard>> &card);
