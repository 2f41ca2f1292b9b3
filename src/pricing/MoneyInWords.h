#pragma once

#include "pricing/Money.h"

#include <QString>

// An amount as a receipt writes it out: the roubles in Russian words with the
// noun agreeing with the number, then the kopecks as two digits with their
// noun agreeing too:
//
//   121,50   → "сто двадцать один рубль 50 копеек"
//   2002,00  → "две тысячи два рубля 00 копеек"
//   21,01    → "двадцать один рубль 01 копейка"
//   0,00     → "ноль рублей 00 копеек"
//   -5,02    → "минус пять рублей 02 копейки"
//
// Thousands are feminine ("одна тысяча", "двадцать две тысячи"), roubles,
// millions and milliards masculine; every group is written, so 1000 is
// "одна тысяча рублей". The text is all lowercase, because a receipt puts it
// in the middle of a sentence ("Сумма прописью: …"); a caller that starts a
// sentence with it capitalises the first letter itself. Every amount within
// ±Money::kMaxKopecks is written with milliards at most; the trillions beyond
// are there only so that no value of a Money is ever written wrong.
QString moneyInWords(Money amount);

// The form of a Russian noun that agrees with a count: one for 1, 21, 31…
// (not 11), few for 2–4, 22–24… (not 12–14), many for the rest
// ("рубль", "рубля", "рублей").
QString agreeWithCount(qint64 count, const QString &one, const QString &few, const QString &many);
