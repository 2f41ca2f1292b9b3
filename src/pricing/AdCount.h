#pragma once

#include <QByteArrayView>
#include <QStringView>

// How long an ad is, counted as newspapers count it for the price: words
// separated by blanks, where a telephone number (digits with blanks, hyphens,
// brackets and "+") is one word, a hyphenated word is one word, a number is
// one word and a lone punctuation mark is no word; and its characters with
// and without blanks.
//
// Blanks. A blank is any space separator of Unicode (the space, the no-break
// space U+00A0, U+2000 to U+200A, U+202F, U+3000, ...), the tab and the line
// breaks. Format and control characters (the soft hyphen U+00AD, the zero-width
// space U+200B, the byte order mark) are invisible: they are passed over as if
// they were not there, "квар\u00ADтира" is one word of 8 characters.
//
// Words. The text is split at blanks into tokens; "ё" and Latin letters are
// letters like any other.
// - A token holding a letter or a digit is one word, whatever else it holds:
//   "кто-то", "Ростов-на-Дону", "б/у", "2-комнатная", "т.д.", "кв.м", "1500",
//   "15,5", "3,5%", "$300", "iPhone", "ivanov@mail.ru", "www.dom.ru" and
//   "https://avito.ru/x" are one word each; "т. д." is two.
// - A token without a letter or a digit is no word: "—", "–", "-", ",", "!",
//   "...", "«", "»", "(", ")", "+", "№" standing alone. "Дом — дача" is 2 words.
// - A token written without blanks stays one word: "2-33-71,2-33-72" is one.
//
// Numbers and telephones. A token is numeric when it is, in order: optional
// leading marks (punctuation or symbols: «, ", $), a core of digits and the
// signs "+", "-", "(", ")" (or the hyphens and the en dash U+2010 to U+2013)
// holding at least one digit, an optional decimal part ("," or "." and
// digits) and optional trailing marks (",", ".", ";", "»", "%", "₽", ...):
// "2-33-71", "(3452)", "+7", "500", "15,5", "3,5%", "$300", "89,", "«2".
// Consecutive numeric tokens form a run, and a run is one word when
// - its tokens write one number in groups of thousands: the first of 1 to 3
//   digits, each further one of exactly 3 digits (the last may carry a decimal
//   part): "3 000 руб." is 2 words, "1 500 000" and "1 500,50" one each; or
// - it holds 5 digits or more in all, and is then taken for a telephone:
//   "+7 (912) 345-67-89", "8 912 345 67 89", "(3452) 12-34-56",
//   "8 912 345-67-89" and "2 33 71" are one word each. So is "15 000-20 000":
//   a range of prices is one word as "2-3" is.
// Otherwise each of its tokens is a word of its own: "2 3" and "р-р 44 46"
// are 2 and 3 words, "2 (3)" is 2.
// A run ends
// - at a token that is not numeric: "2 комнаты" is 2 words, "8 912 345 67 89
//   Иван" is 2 words; a lone mark ends it too: "2-33-71 – 2-33-72" is 2 words;
// - after a token with trailing marks or a decimal part: "2-33-71, 2-33-72"
//   is 2 words, "Продам 2 шт. по 500 руб." is 6 (Продам, 2, шт., по, 500,
//   руб.);
// - before a token with leading marks: "2 33 71 «2 33 72»" is 2 words;
// - before a token with a decimal part, unless it is the last group of a
//   number in groups of thousands: "1500 15,5" is 2 words;
// - before a token that begins with "+", a country code beginning a new
//   telephone: "2-33-71 +7 912 345-67-89" is 2 words;
// - between two tokens when the first is a whole telephone by itself (its
//   core holds 10 digits or more, or 5 digits or more and a hyphen, as
//   "2-33-71" and "8-912-345-67-89" do) and the second is one too or begins
//   with "(": "2-33-71 2-33-72", "89123456789 89123456780" and
//   "2-33-71 (3452) 12-34-56" are 2 words each; a five-digit area code is no
//   telephone by itself: "8 (34537) 2-33-71" is 1.
// Numbers that merely stand side by side are beyond telling from a telephone
// or from one number in groups of thousands: "10 20 30" is one word, and so
// is "13 128" in "iPhone 13 128 Гб"; "10, 20, 30" is three.
//
// Characters, as printed: each Unicode code point counts once (a character
// outside the BMP, written as a surrogate pair, is one character); leading and
// trailing blanks do not count, and a run of blanks between two characters
// counts as one, "  Продам   дом " has 10 characters; invisible characters
// (above) do not count. charactersWithoutBlanks counts the characters other
// than blanks: 9 in that example.
struct AdCount
{
    int words = 0;
    int characters = 0; // with blanks
    int charactersWithoutBlanks = 0;

    bool operator==(const AdCount &) const = default;
};

// Counts text (one line, as an ad is stored). One pass over the text; no
// allocation for ordinary ads.
AdCount countAd(QStringView text);

// The same for the text that Windows-1251 bytes decode to (files/Cp1251), as
// an ad is held in the list, without decoding it.
AdCount countAd(QByteArrayView windows1251);
