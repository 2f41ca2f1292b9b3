#pragma once

#include <QStringView>

// How long an ad is, counted as newspapers count it for the price: words
// separated by blanks, where a telephone number (digits with blanks, hyphens,
// brackets and "+") is one word, a hyphenated word is one word, a number is
// one word and a lone punctuation mark is no word; and its characters with
// and without blanks.
struct AdCount
{
    int words = 0;
    int characters = 0;             // with blanks
    int charactersWithoutBlanks = 0;

    bool operator==(const AdCount &) const = default;
};

// Counts text (one line, as an ad is stored). One pass over the text; no
// allocation for ordinary ads.
AdCount countAd(QStringView text);
