#pragma once

#include "files/Status.h"
#include "pricing/AdCount.h"
#include "pricing/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The rules that price an ad, as the periodical publishes them: what one unit
// of an ad is, what it costs, a minimum charge, the surcharges of the
// enhancements, discounts for many insertions, rules of their own for some
// rubrics, the length limit of a printed ad and the rounding of prices.
//
// The card is a text of one rule a line (the file «Тарифы.txt», RateCardFile):
//
//   # Тарифы: первые 25 слов 6,75 руб., каждое следующее слово 0,25 руб.
//   единица: слово
//   цена: 0,25
//   минимум: 6,75 за 25
//   выделение: 1 единица
//   рамка: 50 %
//   скидка: от 3 выходов 10 %
//   скидка: от 5 выходов 15 %
//   рубрика Ищу работу: бесплатно
//   рубрика Знакомства: цена 0,50
//   рубрика Авто: единица знак, цена 0,05, минимум 5,00 за 100
//   предел: 300 знаков
//   округление: рубль
//
// A rule is a key, a colon and a value, blanks around the colon optional.
// Keys and the words of values are read whatever their case; rubric names are
// not. Empty lines and lines beginning with "#" are comments.
//
//   единица   слово | знак (characters without blanks) | знак с пробелами
//             (characters with blanks) | строка N (a line of N characters with
//             blanks: ceil(characters / N) units). Default слово.
//   цена      the price of one unit. Required.
//   минимум   "S за K": S covers the first K units (K ≥ 1); each further unit
//             costs the price.
//   выделение the first word set off in bold capitals, and
//   рамка     a frame: their surcharge, "N единиц" (also единица, единицы:
//             units added to the ad's own), "P %" (of the insertion's price
//             before any percentage surcharge) or "S руб." (a sum per
//             insertion). Without the line the enhancement costs nothing.
//   скидка    "от K выходов P %" (also выхода), any number of lines: an order
//             of at least K insertions gets P % off its total; of several the
//             one with the largest K the order reaches. 0 < P ≤ 100; each K
//             once; a larger K must give a larger discount.
//   рубрика NAME   the rules of one rubric (NAME as in the rubric list):
//             "бесплатно", or, separated by commas, any of "единица X",
//             "цена S", "минимум S за K". What a rubric does not set is the
//             card's, except that a rubric with its own unit has no minimum
//             unless it sets one: the card's minimum is counted in other units.
//   предел    "N знаков" (also знака, знак): the length of a printed ad in
//             characters with blanks. An ad over it is priced all the same;
//             the price says by how much it is over.
//   округление   копейка (default) | рубль: the price of one insertion and the
//             total of an order are rounded to it, a half upwards.
//
// Amounts are written as Money::parse reads them, percentages with at most
// two decimals, counts as whole numbers up to kMaxCount.

// What one unit of an ad is.
struct PricingUnit
{
    enum Kind
    {
        Word,
        Character, // without blanks
        CharacterWithBlanks,
        Line, // of lineLength characters with blanks
    };
    Kind kind = Word;
    int lineLength = 0; // Line only

    // How many units the ad counts (a line begun is a line).
    qint64 of(const AdCount &count) const;
    // The unit as the card writes it: "слово", "знак", "знак с пробелами",
    // "строка 30".
    QString toText() const;

    bool operator==(const PricingUnit &) const = default;
};

// sum covers the first units units.
struct Minimum
{
    Money sum;
    int units = 1;

    bool operator==(const Minimum &) const = default;
};

// The price of an ad's units.
struct Tariff
{
    PricingUnit unit;
    Money price; // of one unit
    std::optional<Minimum> minimum;

    bool operator==(const Tariff &) const = default;
};

// What an enhancement adds to an insertion's price. Only the field of its kind
// is set.
struct Surcharge
{
    enum Kind
    {
        None,
        Units,
        Percent,
        Sum,
    };
    Kind kind = None;
    int units = 0;
    qint64 basisPoints = 0; // hundredths of a per cent
    Money sum;

    bool operator==(const Surcharge &) const = default;
};

// basisPoints off an order of at least fromInsertions insertions.
struct Discount
{
    int fromInsertions = 1;
    qint64 basisPoints = 0;

    // Its threshold as the card writes it: "от 3 выходов", "от 21 выхода".
    static QString threshold(int fromInsertions);

    bool operator==(const Discount &) const = default;
};

// A rubric's own rules; what is absent is the card's.
struct RubricTariff
{
    QString rubric;
    bool free = false;
    std::optional<PricingUnit> unit;
    std::optional<Money> price;
    std::optional<Minimum> minimum;

    bool operator==(const RubricTariff &) const = default;
};

enum class Rounding
{
    Kopeck,
    Rouble,
};

// What the operator ordered besides the text.
struct Enhancements
{
    bool firstWordSetOff = false; // "выделение"
    bool frame = false;           // "рамка"
};

// What an ad costs (RateCard::price).
struct Price
{
    qint64 units = 0;   // the ad's own and the enhancements'
    Money perInsertion; // rounded
    qint64 discountBasisPoints = 0;
    Money total;            // of the order, after the discount, rounded
    qint64 overLimitBy = 0; // characters with blanks over the length limit
    bool free = false;      // the rubric is free: both prices are 0

    bool operator==(const Price &) const = default;
};

struct RateCard
{
    // A longer text is no rate card: parsing refuses it.
    static constexpr int kMaxLines = 10'000;
    static constexpr qsizetype kMaxSize = 1 << 20; // characters; bytes of its file
    // The largest count a rule may hold (units, insertions, characters).
    static constexpr int kMaxCount = 1'000'000;
    // The largest percentage an enhancement may add: 1000 %.
    static constexpr qint64 kMaxSurchargeBasisPoints = 100'000;

    Tariff tariff;
    Surcharge firstWordSetOff;
    Surcharge frame;
    QList<Discount> discounts;   // by fromInsertions, ascending
    QList<RubricTariff> rubrics; // in the order of the card
    std::optional<int> lengthLimit;
    Rounding rounding = Rounding::Kopeck;

    // The card a text holds (lines ended by LF or CR LF), or why it holds
    // none: one message naming the line and what is wrong with it, for
    // example "строка 3: цена не может быть отрицательной".
    static Result<RateCard> parse(QStringView text);
    // The same for the lines of a file, whose path the messages name:
    // "Тарифы «Тарифы.txt», строка 3: …".
    static Result<RateCard> parseLines(const QStringList &lines, const QString &path = {});
    // The refusal of a text or file longer than kMaxSize.
    static Status tooLarge(const QString &path = {});

    // The card as text, one rule a line, in the order of the description
    // above; every rule is written in one canonical form and comments are not
    // kept. A card that parse() returned reads back from it as an equal card.
    QString toText() const;

    // Whether a rubric name can stand in the card and read back: not empty,
    // without blanks at its ends, a colon or a line break, and every
    // character in Windows-1251.
    static Status checkRubricName(const QString &name);

    // The rubric's own rules, if it has any.
    const RubricTariff *rubricTariff(const QString &rubric) const;
    // The rules an ad of the rubric is priced by; a free rubric's cost nothing.
    Tariff tariffFor(const QString &rubric) const;
    // The discount an order of that many insertions gets, in basis points.
    qint64 discountFor(int insertions) const;

    // The price of an ad of that count in the rubric, inserted that many times.
    // One insertion:
    //   1. units: the count in the rubric's unit, plus the units of the
    //      enhancements ordered;
    //   2. base: with a minimum S for K units, S + max(0, units − K) × price;
    //      else units × price;
    //   3. plus, for each percentage surcharge ordered, that percentage of the
    //      base (each rounded to the kopeck, a half up);
    //   4. plus each fixed sum ordered;
    //   5. rounded as the card says: perInsertion.
    // The order: perInsertion × insertions, less the discount for that many
    // insertions (a percentage of it rounded to the kopeck, a half up),
    // rounded as the card says: total. Fewer than one insertion costs 0.
    // A free rubric costs 0 and gets no discount. Fails only when an amount
    // would pass Money::kMaxKopecks.
    Result<Price> price(const AdCount &count, const QString &rubric, int insertions,
                        Enhancements enhancements = {}) const;

    // One warning for each rubric of the card that is not among the rubric
    // names: its rules price nothing.
    QStringList warnings(const QStringList &rubricNames) const;

    bool operator==(const RateCard &) const = default;
};
