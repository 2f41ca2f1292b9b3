// The rate card: its rules read from text and written back, the price of an
// ad by three published shapes of card, and its file «Тарифы.txt».

#include "files/FileErrors.h"
#include "pricing/RateCard.h"
#include "pricing/RateCardFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/stat.h>
#include <utility>

#include "TestFiles.h"
#include "WriteFaults.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

// Registering these types as metatypes lets them serve as QTest data columns, which addColumn and
// QFETCH require.
Q_DECLARE_METATYPE(AdCount)
Q_DECLARE_METATYPE(Enhancements)
Q_DECLARE_METATYPE(Price)
Q_DECLARE_METATYPE(RateCard)

namespace {

// Per word with a minimum: the first 25 words 6,75, each further word 0,25;
// written as the card writes itself, but for the rounding it leaves to the
// default.
const QString kPerWordRules = u"единица: слово\n"
                              u"цена: 0,25\n"
                              u"минимум: 6,75 за 25\n"
                              u"выделение: 1 единица\n"
                              u"рамка: 50 %\n"
                              u"скидка: от 3 выходов 10 %\n"
                              u"скидка: от 5 выходов 15 %\n"
                              u"рубрика Ищу работу: бесплатно\n"
                              u"рубрика Знакомства: цена 0,50\n"
                              u"рубрика Авто: единица знак, цена 0,05, минимум 5,00 за 100\n"
                              u"предел: 300 знаков\n"_s;
// The leading "#" line is a comment and is dropped on reading. Writing the card back therefore
// gives kPerWordRules followed by the rounding line that toText adds even when the card leaves
// rounding at its default.
const QString kPerWord =
    u"# Тарифы: первые 25 слов 6,75 руб., каждое следующее слово 0,25 руб.\n"_s + kPerWordRules;
// Its canonical text.
const QString kPerWordText = kPerWordRules + u"округление: копейка\n"_s;

// Per character without blanks: 0,05 each, at least 5,00 for the first 100.
const QString kPerCharacter = u"единица: знак\n"
                              u"цена: 0,05\n"
                              u"минимум: 5,00 за 100\n"
                              u"выделение: 3,00 руб.\n"
                              u"рамка: 50 %\n"_s;

// Per line of 30 characters with blanks: 12,00 a line.
const QString kPerLine = u"единица: строка 30\n"
                         u"цена: 12,00\n"
                         u"выделение: 25 %\n"
                         u"рамка: 1 единица\n"
                         u"скидка: от 4 выходов 5 %\n"
                         u"предел: 90 знаков\n"_s;

// The rounding rule is appended after every other rule, which is also where toText writes it.
const QString kPerWordInRoubles = kPerWord + u"округление: рубль\n"_s;

// Per character with blanks, with percentages that have decimals.
const QString kFractionalPercents = u"единица: знак с пробелами\n"
                                    u"цена: 0,10\n"
                                    u"рамка: 12,5 %\n"
                                    u"скидка: от 2 выходов 2,5 %\n"_s;

// Amounts in these tests are whole kopecks: kop(675) is 6,75 and kop(25) is 0,25.
Money kop(qint64 kopecks)
{
    return Money::fromKopecks(kopecks);
}

// Parses text and stops the whole test run with qFatal on any error. Use it only for cards a test
// needs to be valid. badCards and tooLongCards call RateCard::parse directly so they can inspect
// the error.
RateCard card(const QString &text)
{
    const Result<RateCard> parsed = RateCard::parse(text);
    if (!parsed)
        qFatal("%s", qPrintable(parsed.status().message()));
    return parsed.value();
}

// An ad of so many words and characters with and without blanks.
AdCount ad(int words, int characters, int withoutBlanks)
{
    // Fields go in the order words, characters with blanks, characters without blanks. The price
    // rows show which count each unit uses: a word card counts words, "знак" counts characters
    // without blanks, and "знак с пробелами" and lines count characters with blanks. The length
    // limit also counts characters with blanks: ad(50, 301, 252) on a 300-character card is over
    // by 1.
    return {words, characters, withoutBlanks};
}

// Builds an expected Price with fields in this order: units, price per insertion, discount in
// basis points (1000 is 10 %), total, characters over the limit, and a false free flag. Amounts
// are in kopecks.
Price costs(qint64 units, qint64 perInsertion, qint64 discount, qint64 total, qint64 overLimitBy = 0)
{
    return {units, kop(perInsertion), discount, kop(total), overLimitBy, false};
}

// A free price leaves both amounts default-constructed and the discount at 0, but still reports
// the units counted and the characters over the limit.
Price freeOf(qint64 units, qint64 overLimitBy = 0)
{
    return {units, {}, 0, {}, overLimitBy, true};
}

// The first flag of Enhancements is setting the first word off and the second is the frame, as
// kSetOff and kFrame show.
constexpr Enhancements kPlain{false, false};
constexpr Enhancements kSetOff{true, false};
constexpr Enhancements kFrame{false, true};
constexpr Enhancements kBoth{true, true};

// "1 234,50 руб." as the display form writes it.
QString nbsp(QString text)
{
    // Messages print amounts with no-break spaces between digit groups and before "руб.". Expected
    // texts are therefore written with ordinary spaces and converted here.
    return text.replace(u' ', u'\u00a0');
}

// A card of every kind of rule, drawn at random.
RateCard randomCard(QRandomGenerator &random)
{
    // The names include two that differ only in case, names with a comma, "№", parentheses and a
    // slash, and one that starts with "#". Together they check that toText writes every one so
    // that it reads back as the same rubric.
    static const QStringList kNames{
        u"Авто"_s,           u"Ищу работу"_s,  u"Знакомства"_s,      u"Недвижимость"_s,
        u"авто"_s,           u"Сдам, сниму"_s, u"Разное №2"_s,       u"Услуги (прочие)"_s,
        u"Куплю / продам"_s, u"рубрика"_s,     u"# не комментарий"_s};
    // random.bounded(1, 47) picks a bit width from 1 to 46, and a value below 2^width is then
    // drawn. A width of 3, for example, gives 0 to 7 kopecks. The remainder by kMaxKopecks + 1
    // keeps every amount within 0..kMaxKopecks.
    const auto amount = [&] {
        // Small amounts as often as large ones.
        return kop(random.bounded(qint64(1) << random.bounded(1, 47)) % (Money::kMaxKopecks + 1));
    };
    // Casts 0..3 to a Kind. A line length is set only for the Line kind, because a length on any
    // other unit would read back as a different card (see "length of a word" in
    // writeRefused_data).
    const auto unit = [&] {
        PricingUnit u;
        u.kind = PricingUnit::Kind(random.bounded(4));
        if (u.kind == PricingUnit::Line)
            u.lineLength = random.bounded(1, RateCard::kMaxCount + 1);
        return u;
    };
    // The minimum covers 1 to kMaxCount units, because a minimum for 0 units is refused by parse.
    const auto minimum = [&] { return Minimum{amount(), int(random.bounded(1, RateCard::kMaxCount + 1))}; };
    // Only the field that belongs to the drawn kind is filled; the others keep their defaults. A
    // surcharge with stray fields is refused on writing as one that would read back differently
    // ("units with a percentage", "no surcharge with a sum"). Zero units are allowed, since "0
    // единиц" reads back.
    const auto surcharge = [&] {
        Surcharge s;
        s.kind = Surcharge::Kind(random.bounded(4));
        if (s.kind == Surcharge::Units)
            s.units = random.bounded(RateCard::kMaxCount + 1);
        else if (s.kind == Surcharge::Percent)
            s.basisPoints = random.bounded(RateCard::kMaxSurchargeBasisPoints + 1);
        else if (s.kind == Surcharge::Sum)
            s.sum = amount();
        return s;
    };

    RateCard c;
    c.tariff.unit = unit();
    c.tariff.price = amount();
    if (random.bounded(2))
        c.tariff.minimum = minimum();
    c.firstWordSetOff = surcharge();
    c.frame = surcharge();
    // Both thresholds rise strictly: from grows by 1 to 29 each time, and share grows by at least
    // 1 but never past 10000. Parse requires more insertions to give a larger discount, above 0 %
    // and at most 100 %. For example, at share 9000 the next step adds 1..1000. The loop ends
    // early once share reaches 10000, since no larger discount exists.
    int from = 0;
    qint64 share = 0;
    for (int n = random.bounded(4); n > 0 && share < 10000; --n) {
        from += random.bounded(1, 30);
        share += random.bounded(1, int(10000 - share) + 1);
        c.discounts.append({from, share});
    }
    // takeAt removes each chosen name from the copy, so no card gets the same rubric twice, which
    // parse refuses.
    QStringList names = kNames;
    for (int n = random.bounded(4); n > 0; --n) {
        RubricTariff own;
        own.rubric = names.takeAt(random.bounded(int(names.size())));
        // About one rubric in four is free and has nothing else. The others redraw until at least
        // one of unit, price or minimum is set, because a rubric without conditions is refused.
        if (random.bounded(4) == 0) {
            own.free = true;
        } else {
            do {
                if (random.bounded(2))
                    own.unit = unit();
                if (random.bounded(2))
                    own.price = amount();
                if (random.bounded(2))
                    own.minimum = minimum();
            } while (!own.unit && !own.price && !own.minimum);
        }
        c.rubrics.append(own);
    }
    // The length limit stays unset on about half the cards and otherwise lies in 1..kMaxCount,
    // since a limit of 0 characters is refused.
    if (random.bounded(2))
        c.lengthLimit = random.bounded(1, RateCard::kMaxCount + 1);
    // Both roundings are drawn so that the "округление: рубль" line is written and read back too.
    c.rounding = random.bounded(2) ? Rounding::Rouble : Rounding::Kopeck;
    return c;
}

} // namespace

class TestRateCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryRule();
    void spellings_data();
    void spellings();
    void badCards_data();
    void badCards();
    void tooLongCards_data();
    void tooLongCards();
    void price_data();
    void price();
    void priceTooLarge_data();
    void priceTooLarge();
    void discountFor_data();
    void discountFor();
    void warnings_data();
    void warnings();
    void cardsReadBack();
    void readFile_data();
    void readFile();
    void readRefused_data();
    void readRefused();
    void write();
    void writeRefused_data();
    void writeRefused();
    void writtenCardsReadBack();
    void writeFailsAtEveryPoint_data();
    void writeFailsAtEveryPoint();
    void exampleCardReads();
};

void TestRateCard::readsEveryRule()
{
    const RateCard c = card(kPerWord);
    QCOMPARE(c.tariff.unit, PricingUnit{PricingUnit::Word});
    QCOMPARE(c.tariff.price, kop(25));
    QCOMPARE(c.tariff.minimum, std::optional(Minimum{kop(675), 25}));
    // Surcharge fields go in the order kind, units, basis points, sum. "1 единица" is Units with
    // 1, and "50 %" is Percent with 5000 basis points.
    QCOMPARE(c.firstWordSetOff, (Surcharge{Surcharge::Units, 1, 0, {}}));
    QCOMPARE(c.frame, (Surcharge{Surcharge::Percent, 0, 5000, {}}));
    // Each discount is {insertions from which it applies, basis points}: from 3 insertions 10 %,
    // from 5 insertions 15 %.
    QCOMPARE(c.discounts, (QList<Discount>{{3, 1000}, {5, 1500}}));
    QCOMPARE(c.rubrics.size(), 3);
    // RubricTariff fields go in the order name, free flag, unit, price, minimum. A condition the
    // rubric does not state stays an empty optional.
    QCOMPARE(c.rubrics[0], (RubricTariff{u"Ищу работу"_s, true, {}, {}, {}}));
    QCOMPARE(c.rubrics[1], (RubricTariff{u"Знакомства"_s, false, {}, kop(50), {}}));
    QCOMPARE(c.rubrics[2], (RubricTariff{u"Авто"_s, false, PricingUnit{PricingUnit::Character}, kop(5),
                                         Minimum{kop(500), 100}}));
    QCOMPARE(c.lengthLimit, std::optional(300));
    QCOMPARE(c.rounding, Rounding::Kopeck);
    // The text written back loses the header comment and gains the default rounding line, so it
    // equals kPerWordText.
    QCOMPARE(c.toText(), kPerWordText);

    QCOMPARE(card(kPerLine).tariff.unit, (PricingUnit{PricingUnit::Line, 30}));
    // Each unit as the card writes it.
    QCOMPARE(card(kPerLine).tariff.unit.toText(), u"строка 30"_s);
    QCOMPARE(c.tariff.unit.toText(), u"слово"_s);
    QCOMPARE(c.rubrics[2].unit->toText(), u"знак"_s);
    QCOMPARE((PricingUnit{PricingUnit::CharacterWithBlanks}).toText(), u"знак с пробелами"_s);
    // "3,00 руб." reads as a Sum surcharge of 300 kopecks, with no units and no percentage.
    QCOMPARE(card(kPerCharacter).firstWordSetOff, (Surcharge{Surcharge::Sum, 0, 0, kop(300)}));
    QCOMPARE(card(kPerWordInRoubles).rounding, Rounding::Rouble);
    // A percentage with a decimal is kept exactly in basis points: 2,5 % is 250.
    QCOMPARE(card(kFractionalPercents).discounts, (QList<Discount>{{2, 250}}));

    // What a rubric does not set is the card's, but a unit of its own leaves
    // the card's minimum behind.
    QCOMPARE(c.tariffFor(u"Знакомства"_s), (Tariff{{PricingUnit::Word}, kop(50), Minimum{kop(675), 25}}));
    // Авто states its own unit, price and minimum, so all three come from the rubric.
    QCOMPARE(c.tariffFor(u"Авто"_s), (Tariff{{PricingUnit::Character}, kop(5), Minimum{kop(500), 100}}));
    // A rubric that the card does not name gets the card's tariff unchanged.
    QCOMPARE(c.tariffFor(u"Продам"_s), c.tariff);
    // A free rubric keeps the card's unit, so units can still be counted, but has an empty price
    // and no minimum.
    QCOMPARE(c.tariffFor(u"Ищу работу"_s), (Tariff{{PricingUnit::Word}, Money(), std::nullopt}));
    // "цена: 1" is 1,00, that is 100 kopecks. The rubric sets only its unit, so it takes the
    // card's price but drops the card's minimum of 5 for 10 units.
    QCOMPARE(card(u"цена: 1\nминимум: 5 за 10\nрубрика А: единица знак"_s).tariffFor(u"А"_s),
             (Tariff{{PricingUnit::Character}, kop(100), std::nullopt}));
    // rubricTariff matches names exactly, case included: "авто" finds nothing, while "Авто"
    // returns a pointer to the card's own entry in rubrics.
    QVERIFY(!c.rubricTariff(u"авто"_s));
    QCOMPARE(c.rubricTariff(u"Авто"_s), &c.rubrics[2]);
}

void TestRateCard::spellings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // the lines between цена and округление
    // An empty canonical means the text states only the price. spellings() then expects the card's
    // defaults of unit "слово" and rounding "копейка" around "цена: 0,25".
    QTest::addRow("plain") << u"цена: 0,25"_s << QString();
    QTest::addRow("key in capitals, no blanks") << u"ЦЕНА:0,25"_s << QString();
    // Blanks around the key, the colon and the value are ignored, and a decimal dot reads like a
    // comma.
    QTest::addRow("blanks everywhere") << u"  Цена  :  0.25  "_s << QString();
    // A CR before LF and blank lines at the end do not change the card.
    QTest::addRow("CR LF") << u"цена: 0,25\r\n\r\n"_s << QString();
    QTest::addRow("tab before the colon") << u"цена\t: 0,25"_s << QString();
    QTest::addRow("comments and empty lines")
        << u"# Тарифы\n\n  # с отступом\n#цена: 5\nцена: 0,25\n# конец"_s << QString();
    // A no-break space may separate digit groups. The amount is written back without group
    // separators and with two kopeck digits, so 1 234,5 becomes 1234,50.
    QTest::addRow("no-break space in an amount")
        << u"цена: 0,25\nрамка: 1\u00a0234,5 руб."_s << u"рамка: 1234,50 руб.\n"_s;
    // A leading "@" marks the expected unit line instead of middle lines. The unit's words may be
    // in any case and separated by several blanks.
    QTest::addRow("unit in capitals")
        << u"единица: Знак С  Пробелами\nцена: 0,25"_s << u"@знак с пробелами"_s;
    QTest::addRow("unit of lines") << u"Единица:строка  30\nцена: 0,25"_s << u"@строка 30"_s;
    QTest::addRow("unit of a character") << u"единица: знак\nцена: 0,25"_s << u"@знак"_s;
    QTest::addRow("minimum in capitals")
        << u"цена: 0,25\nминимум: 1 234,5 ЗА 25"_s << u"минимум: 1234,50 за 25\n"_s;
    QTest::addRow("one unit") << u"цена: 0,25\nвыделение: 1 ЕДИНИЦА"_s << u"выделение: 1 единица\n"_s;
    QTest::addRow("two units") << u"цена: 0,25\nвыделение: 2 единицы"_s << u"выделение: 2 единицы\n"_s;
    // The noun after a count is not checked against the number on reading. On writing it is made
    // to agree: "5 единица" becomes "5 единиц".
    QTest::addRow("five units, said as one")
        << u"цена: 0,25\nвыделение: 5 единица"_s << u"выделение: 5 единиц\n"_s;
    QTest::addRow("twenty-one units")
        << u"цена: 0,25\nвыделение: 21 единиц"_s << u"выделение: 21 единица\n"_s;
    QTest::addRow("no units") << u"цена: 0,25\nвыделение: 0 единиц"_s << u"выделение: 0 единиц\n"_s;
    QTest::addRow("percent without a blank") << u"цена: 0,25\nрамка: 50%"_s << u"рамка: 50 %\n"_s;
    QTest::addRow("percent with a decimal") << u"цена: 0,25\nрамка: 12.50 %"_s << u"рамка: 12,5 %\n"_s;
    QTest::addRow("sum with руб") << u"цена: 0,25\nрамка: 10 руб"_s << u"рамка: 10,00 руб.\n"_s;
    QTest::addRow("sum in capitals") << u"цена: 0,25\nрамка: 2,5 РУБ."_s << u"рамка: 2,50 руб.\n"_s;
    // Discounts are written sorted by insertions whatever their order in the text. Their words and
    // the key are read in any case.
    QTest::addRow("discounts sorted") << u"цена: 0,25\nскидка: от 5 выходов 15 %\nскидка: ОТ 3 ВЫХОДОВ 10%"_s
                                      << u"скидка: от 3 выходов 10 %\nскидка: от 5 выходов 15 %\n"_s;
    // After 21 the noun is written in the "one" form, "выхода", whatever form the text used.
    QTest::addRow("discount from 21 insertions")
        << u"цена: 0,25\nскидка: от 21 выходов 20 %"_s << u"скидка: от 21 выхода 20 %\n"_s;
    QTest::addRow("discount from 11 insertions")
        << u"цена: 0,25\nскидка: от 11 выхода 20 %"_s << u"скидка: от 11 выходов 20 %\n"_s;
    QTest::addRow("discount of it all")
        << u"цена: 0,25\nскидка: от 1 выхода 100 %"_s << u"скидка: от 1 выхода 100 %\n"_s;
    // The keyword "рубрика" and the condition "бесплатно" are read in any case, and blanks around
    // the name are dropped. The name itself keeps its case and is written back unchanged.
    QTest::addRow("free rubric") << u"цена: 0,25\n Рубрика   Ищу работу : Бесплатно "_s
                                 << u"рубрика Ищу работу: бесплатно\n"_s;
    // Conditions are written back separated by a comma and one blank.
    QTest::addRow("rubric, no blank after a comma")
        << u"цена: 0,25\nрубрика Авто: цена 0,05,минимум 5,00 за 100"_s
        << u"рубрика Авто: цена 0,05, минимум 5,00 за 100\n"_s;
    // Conditions are written in a fixed order, unit then price then minimum, whatever order the
    // text gave them in.
    QTest::addRow("rubric, conditions in any order")
        << u"цена: 0,25\nрубрика Авто: минимум 1 234,50 за 10, Единица строка 30"_s
        << u"рубрика Авто: единица строка 30, минимум 1234,50 за 10\n"_s;
    // Names that differ only in case are two separate rubrics, each written as read.
    QTest::addRow("rubric names differ in case")
        << u"цена: 0,25\nрубрика авто: цена 1\nрубрика Авто: цена 2"_s
        << u"рубрика авто: цена 1,00\nрубрика Авто: цена 2,00\n"_s;
    // Inside a rubric name a comma does not split conditions and "#" does not start a comment; the
    // name runs up to the colon.
    QTest::addRow("rubric name with a comma and #")
        << u"цена: 0,25\nрубрика Сдам, сниму #2: цена 1"_s << u"рубрика Сдам, сниму #2: цена 1,00\n"_s;
    QTest::addRow("one character") << u"цена: 0,25\nпредел: 1 знак"_s << u"предел: 1 знак\n"_s;
    // "22 знаков" is written with the agreeing form "22 знака".
    QTest::addRow("22 characters") << u"цена: 0,25\nпредел: 22 знаков"_s << u"предел: 22 знака\n"_s;
    // A leading "$" marks the expected rounding line. The rounding word is read in any case.
    QTest::addRow("rounding in capitals") << u"цена: 0,25\nокругление: Рубль"_s << u"$рубль"_s;
    // Stating rounding to the kopeck gives the same card as stating nothing.
    QTest::addRow("rounding to kopecks said") << u"цена: 0,25\nокругление: копейка"_s << QString();
    // A count of 1 000 000, the largest allowed, is accepted both for a minimum's units and for
    // the length limit.
    QTest::addRow("the largest counts") << u"цена: 0,25\nминимум: 1 за 1000000\nпредел: 1000000 знаков"_s
                                        << u"минимум: 1,00 за 1000000\nпредел: 1000000 знаков\n"_s;
}

// Each spelling reads as the card whose canonical text is given: "@unit"
// stands for the unit's line, "$rounding" for the rounding's.
void TestRateCard::spellings()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    // These are the defaults that toText writes for a card that states no unit and no rounding.
    QString unit = u"слово"_s;
    QString rounding = u"копейка"_s;
    // A "@" or "$" row replaces the unit or rounding line. std::exchange moves the value out and
    // leaves canonical empty, so no middle lines are expected. Because canonical is emptied, a row
    // can use only one of the two markers.
    if (canonical.startsWith(u'@'))
        unit = std::exchange(canonical, QString()).sliced(1);
    if (canonical.startsWith(u'$'))
        rounding = std::exchange(canonical, QString()).sliced(1);
    const Result<RateCard> parsed = RateCard::parse(text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.status().message()));
    // toText always writes the unit line first and the rounding line last, with the price and the
    // other rules between them.
    QCOMPARE(parsed->toText(),
             u"единица: "_s + unit + u"\nцена: 0,25\n"_s + canonical + u"округление: "_s + rounding + u'\n');
}

void TestRateCard::badCards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // These tails are shared by several messages, so each row adds the part that names the bad
    // value.
    const QString unitForms = u": ожидается слово, знак, знак с пробелами или строка N"_s;
    const QString minimumForm = u": ожидается «сумма за число единиц», например «6,75 за 25»"_s;
    const QString surchargeForms =
        u": ожидается число единиц, процент или сумма, например «1 единица», «50 %» или «10,00 руб.»"_s;
    const QString discountForm = u": ожидается «от K выходов P %», например «от 3 выходов 10 %»"_s;
    const QString limitForm = u": ожидается число знаков, например «300 знаков»"_s;
    const QString moneyForm = u" непонятна: ожидается сумма в рублях, например 6,75 или 1 234,50"_s;
    const QString conditions = u": ожидается «бесплатно» или через запятую единица, цена, минимум"_s;
    const QString rising = u": чем больше выходов, тем больше должна быть скидка"_s;
    const QString noPrice = u"В тарифах нет цены: нужна строка «цена: …», например «цена: 0,25»"_s;

    // Lines
    QTest::addRow("no colon")
        << u"цена: 0,25\nпросто текст"_s
        << u"строка 2: непонятное правило «просто текст»: правило пишется как «название: "
           u"значение», например «цена: 0,25»"_s;
    // A line longer than 60 characters is quoted cut to its first 60 characters followed by "…":
    // the 70 "ж" characters appear as 60 and an ellipsis.
    QTest::addRow("no colon, long line cut short")
        << QString(70, u'ж')
        << u"строка 1: непонятное правило «"_s + QString(60, u'ж') +
               u"…»: правило пишется как «название: значение», например «цена: 0,25»"_s;
    QTest::addRow("unknown rule")
        << u"цена: 0,25\nЦвет : красный"_s
        << u"строка 2: неизвестное правило «Цвет»: ожидается единица, цена, минимум, "
           u"выделение, рамка, скидка, рубрика, предел или округление"_s;
    // Without a blank, the key and the rubric name read as one unknown key.
    QTest::addRow("key and name run together") << u"цена: 0,25\nрубрикаАвто: бесплатно"_s
                                               << u"строка 2: неизвестное правило «рубрикаАвто»: ожидается "
                                                  u"единица, цена, минимум, выделение, рамка, "
                                                  u"скидка, рубрика, предел или округление"_s;
    // A key with nothing after the colon is refused before its value is parsed.
    QTest::addRow("no value") << u"цена:"_s << u"строка 1: правило «цена» без значения"_s;
    QTest::addRow("only blanks for a value")
        << u"цена: 0,25\nрамка:   "_s << u"строка 2: правило «рамка» без значения"_s;
    // A missing price is reported for the card as a whole, without a line number.
    QTest::addRow("no price") << u"единица: слово"_s << noPrice;
    QTest::addRow("empty card") << QString() << noPrice;
    QTest::addRow("comments alone") << u"# цена: 0,25\n\n"_s << noPrice;
    // The price is still required when every other rule is present and valid.
    QTest::addRow("every rule but the price") << QString(kPerWord).remove(u"цена: 0,25\n"_s) << noPrice;

    // A rule that may stand once, twice
    QTest::addRow("price twice") << u"цена: 0,25\nцена: 0,30"_s
                                 << u"строка 2: правило «цена» указано дважды (уже в строке 1)"_s;
    QTest::addRow("price twice, other spellings")
        << u"# c\nЦена: 1\n\nЦЕНА : 2"_s << u"строка 4: правило «цена» указано дважды (уже в строке 2)"_s;
    QTest::addRow("unit twice") << u"единица: слово\nцена: 1\nединица: знак"_s
                                << u"строка 3: правило «единица» указано дважды (уже в строке 1)"_s;
    QTest::addRow("minimum twice") << u"цена: 1\nминимум: 1 за 1\nминимум: 2 за 2"_s
                                   << u"строка 3: правило «минимум» указано дважды (уже в строке 2)"_s;
    QTest::addRow("set-off twice") << u"цена: 1\nвыделение: 1 единица\nвыделение: 10 %"_s
                                   << u"строка 3: правило «выделение» указано дважды (уже в строке 2)"_s;
    QTest::addRow("frame twice") << u"цена: 1\nрамка: 1 единица\nрамка: 10 %"_s
                                 << u"строка 3: правило «рамка» указано дважды (уже в строке 2)"_s;
    QTest::addRow("limit twice") << u"цена: 1\nпредел: 300 знаков\nпредел: 300 знаков"_s
                                 << u"строка 3: правило «предел» указано дважды (уже в строке 2)"_s;
    QTest::addRow("rounding twice") << u"цена: 1\nокругление: рубль\nокругление: копейка"_s
                                    << u"строка 3: правило «округление» указано дважды (уже в строке 2)"_s;

    // Units
    QTest::addRow("unknown unit") << u"цена: 0,25\nединица: слог"_s
                                  << u"строка 2: непонятная единица «слог»"_s + unitForms;
    QTest::addRow("line of no length")
        << u"единица: строка"_s << u"строка 1: непонятная единица «строка»"_s + unitForms;
    QTest::addRow("line of words") << u"единица: строка тридцать"_s
                                   << u"строка 1: непонятная единица «строка тридцать»"_s + unitForms;
    QTest::addRow("line of -30") << u"единица: строка -30"_s
                                 << u"строка 1: непонятная единица «строка -30»"_s + unitForms;
    // "строка 0" has the form of a unit and is refused with a message of its own. "строка -30" and
    // "строка тридцать" are not understood at all.
    QTest::addRow("line of 0 characters")
        << u"единица: строка 0\nцена: 1"_s
        << u"строка 1: единица «строка 0»: в строке должен быть хотя бы один знак"_s;
    // Counts are limited to 1 000 000, so 1000001 is refused with the largest allowed value in the
    // message.
    QTest::addRow("line too long") << u"единица: строка 1000001"_s
                                   << u"строка 1: число «1000001» слишком велико: не больше 1 000 000"_s;
    // A number too long for 64 bits is refused with the same message, rather than being read with
    // a wrong value.
    QTest::addRow("line longer than 64 bits")
        << u"единица: строка 99999999999999999999999"_s
        << u"строка 1: число «99999999999999999999999» слишком велико: не больше 1 000 000"_s;
    QTest::addRow("words, plural") << u"единица: слова"_s
                                   << u"строка 1: непонятная единица «слова»"_s + unitForms;

    // Amounts
    QTest::addRow("negative price") << u"# c\n\nцена: -1"_s
                                    << u"строка 3: цена не может быть отрицательной"_s;
    // Amounts may have at most two digits after the comma, since money is kept in whole kopecks.
    QTest::addRow("price too precise")
        << u"цена: 0,255"_s << u"строка 1: цена «0,255»: после запятой не больше двух цифр"_s;
    QTest::addRow("price in words") << u"цена: бесплатно"_s << u"строка 1: цена «бесплатно»"_s + moneyForm;
    QTest::addRow("price in kopecks") << u"цена: 25 коп."_s << u"строка 1: цена «25 коп.»"_s + moneyForm;
    // The message gives the largest allowed amount, 999 999 999 999,99, with no-break spaces,
    // while the value quoted keeps the spelling of the text.
    QTest::addRow("price too large") << u"цена: 1 000 000 000 000"_s
                                     << u"строка 1: цена «1 000 000 000 000» слишком велика: не больше "_s +
                                            nbsp(u"999 999 999 999,99 руб."_s);

    // Minimum
    QTest::addRow("minimum without units")
        << u"цена: 1\nминимум: 6,75"_s << u"строка 2: непонятный минимум «6,75»"_s + minimumForm;
    QTest::addRow("minimum for words") << u"цена: 1\nминимум: 6,75 за 25 слов"_s
                                       << u"строка 2: непонятный минимум «6,75 за 25 слов»"_s + minimumForm;
    // A minimum must cover at least one unit; "за 0" is understood but refused.
    QTest::addRow("minimum for no units")
        << u"цена: 1\nминимум: 6,75 за 0"_s << u"строка 2: минимум должен покрывать хотя бы одну единицу"_s;
    QTest::addRow("minimum without a sum")
        << u"цена: 1\nминимум: за 25"_s << u"строка 2: непонятный минимум «за 25»"_s + minimumForm;
    QTest::addRow("negative minimum")
        << u"цена: 1\nминимум: -6,75 за 25"_s << u"строка 2: сумма минимума не может быть отрицательной"_s;
    QTest::addRow("minimum too precise")
        << u"цена: 1\nминимум: 6,755 за 25"_s
        << u"строка 2: сумма минимума «6,755»: после запятой не больше двух цифр"_s;
    QTest::addRow("minimum for too many units")
        << u"цена: 1\nминимум: 1 за 1000001"_s
        << u"строка 2: число «1000001» слишком велико: не больше 1 000 000"_s;

    // Surcharges
    QTest::addRow("frame of a bare number")
        << u"цена: 1\nрамка: 50"_s << u"строка 2: непонятная надбавка за рамку «50»"_s + surchargeForms;
    // A surcharge in units must use the word "единица" and not the name of a unit such as "слово".
    QTest::addRow("set-off of a word")
        << u"цена: 1\nвыделение: 1 слово"_s
        << u"строка 2: непонятная надбавка за выделение «1 слово»"_s + surchargeForms;
    QTest::addRow("set-off of units in words")
        << u"цена: 1\nвыделение: две единицы"_s
        << u"строка 2: непонятная надбавка за выделение «две единицы»"_s + surchargeForms;
    QTest::addRow("set-off of a unit alone")
        << u"цена: 1\nвыделение: единица"_s
        << u"строка 2: непонятная надбавка за выделение «единица»"_s + surchargeForms;
    // A negative count of units does not match the units form at all, so the whole value is
    // reported as not understood.
    QTest::addRow("negative units") << u"цена: 1\nвыделение: -1 единица"_s
                                    << u"строка 2: непонятная надбавка за выделение «-1 единица»"_s +
                                           surchargeForms;
    QTest::addRow("too many units") << u"цена: 1\nрамка: 1000001 единиц"_s
                                    << u"строка 2: число «1000001» слишком велико: не больше 1 000 000"_s;
    // The row name is a printf-style format for addRow, so "%%" prints a single percent sign.
    QTest::addRow("frame over 1000 %%")
        << u"цена: 1\nрамка: 1000,01 %"_s
        << u"строка 2: надбавка за рамку «1000,01» слишком велика: не больше 1000 %"_s;
    QTest::addRow("negative frame percent")
        << u"цена: 1\nрамка: -5 %"_s << u"строка 2: надбавка за рамку не может быть отрицательной"_s;
    QTest::addRow("percent too precise")
        << u"цена: 1\nрамка: 12,345 %"_s
        << u"строка 2: надбавка за рамку «12,345»: после запятой не больше двух цифр"_s;
    // A percent sign with no number is reported as a surcharge that is not given.
    QTest::addRow("percent alone") << u"цена: 1\nрамка: %"_s << u"строка 2: надбавка за рамку не указана"_s;
    QTest::addRow("negative set-off sum") << u"цена: 1\nвыделение: -1 руб."_s
                                          << u"строка 2: надбавка за выделение не может быть отрицательной"_s;
    // The sum is quoted as written, without group separators, and the limit is printed in its
    // display form.
    QTest::addRow("set-off sum too large")
        << u"цена: 1\nвыделение: 1000000000000 руб."_s
        << u"строка 2: надбавка за выделение «1000000000000 руб.» слишком велика: не больше "_s +
               nbsp(u"999 999 999 999,99 руб."_s);

    // Discounts
    QTest::addRow("discount twice")
        << u"цена: 0,25\n\n# c\nскидка: от 3 выходов 10 %\nскидка: от 3 выхода 12 %"_s
        << u"строка 5: скидка от 3 выходов указана дважды (уже в строке 4)"_s;
    // A discount for more insertions must be strictly larger, so an equal one is refused, and the
    // message points to the earlier line.
    QTest::addRow("more insertions, same discount")
        << u"цена: 1\nскидка: от 3 выходов 10 %\nскидка: от 5 выходов 10 %"_s
        << u"строка 3: скидка от 5 выходов 10 % не больше скидки от 3 выходов 10 % (строка 2)"_s + rising;
    QTest::addRow("more insertions, smaller discount")
        << u"цена: 1\nскидка: от 3 выходов 15 %\nскидка: от 5 выходов 10 %"_s
        << u"строка 3: скидка от 5 выходов 10 % не больше скидки от 3 выходов 15 % (строка 2)"_s + rising;
    QTest::addRow("fewer insertions, larger discount, read later")
        << u"скидка: от 5 выходов 10 %\nцена: 1\nскидка: от 21 выхода 30 %\nскидка: от 3 выходов 12,5 %"_s
        << u"строка 4: скидка от 3 выходов 12,5 % не меньше скидки от 5 выходов 10 % (строка 1)"_s + rising;
    // A discount of 0 % is refused, while 100 % is accepted (see the spellings rows).
    QTest::addRow("discount of nothing")
        << u"цена: 1\nскидка: от 3 выходов 0 %"_s << u"строка 2: скидка должна быть больше 0 %"_s;
    QTest::addRow("discount over 100 %%") << u"цена: 1\nскидка: от 3 выходов 100,01 %"_s
                                          << u"строка 2: скидка «100,01» слишком велика: не больше 100 %"_s;
    QTest::addRow("negative discount")
        << u"цена: 1\nскидка: от 3 выходов -5 %"_s << u"строка 2: скидка не может быть отрицательной"_s;
    // A discount must start from at least one insertion.
    QTest::addRow("discount from no insertions")
        << u"цена: 1\nскидка: от 0 выходов 5 %"_s
        << u"строка 2: скидка от 0 выходов: выходов должно быть хотя бы 1"_s;
    QTest::addRow("discount without insertions")
        << u"цена: 1\nскидка: 10 %"_s << u"строка 2: непонятная скидка «10 %»"_s + discountForm;
    QTest::addRow("discount from times") << u"цена: 1\nскидка: от 3 раз 10 %"_s
                                         << u"строка 2: непонятная скидка «от 3 раз 10 %»"_s + discountForm;
    QTest::addRow("insertions in words")
        << u"цена: 1\nскидка: от трёх выходов 10 %"_s
        << u"строка 2: непонятная скидка «от трёх выходов 10 %»"_s + discountForm;
    QTest::addRow("discount without percent sign")
        << u"цена: 1\nскидка: от 3 выходов 10"_s
        << u"строка 2: непонятная скидка «от 3 выходов 10»"_s + discountForm;
    QTest::addRow("discount without a percentage")
        << u"цена: 1\nскидка: от 3 выходов %"_s
        << u"строка 2: непонятная скидка «от 3 выходов %»"_s + discountForm;

    // Length limit and rounding
    QTest::addRow("limit of no characters")
        << u"цена: 1\nпредел: 0 знаков"_s << u"строка 2: предел должен быть не меньше одного знака"_s;
    QTest::addRow("limit without its unit")
        << u"цена: 1\nпредел: 300"_s << u"строка 2: непонятный предел «300»"_s + limitForm;
    QTest::addRow("limit in words") << u"цена: 1\nпредел: 300 слов"_s
                                    << u"строка 2: непонятный предел «300 слов»"_s + limitForm;
    QTest::addRow("limit too large") << u"цена: 1\nпредел: 1000001 знаков"_s
                                     << u"строка 2: число «1000001» слишком велико: не больше 1 000 000"_s;
    QTest::addRow("unknown rounding")
        << u"цена: 1\nокругление: до рубля"_s
        << u"строка 2: непонятное округление «до рубля»: ожидается копейка или рубль"_s;

    // Rubrics
    QTest::addRow("rubric without a name")
        << u"цена: 1\nрубрика: бесплатно"_s
        << u"строка 2: не указано название рубрики: ожидается «рубрика Название: условия»"_s;
    QTest::addRow("rubric without conditions")
        << u"цена: 1\nрубрика Авто:"_s << u"строка 2: правило «рубрика Авто» без значения"_s;
    QTest::addRow("rubric twice")
        << u"цена: 1\nрубрика Авто: бесплатно\nрубрика  Авто : цена 1"_s
        << u"строка 3: правило для рубрики «Авто» указано дважды (уже в строке 2)"_s;
    // "бесплатно" cannot be combined with any other condition, whichever comes first.
    QTest::addRow("free and priced")
        << u"цена: 1\nрубрика Авто: бесплатно, цена 1"_s
        << u"строка 2: бесплатная рубрика «Авто» не может иметь других условий"_s;
    QTest::addRow("priced and free")
        << u"цена: 1\nрубрика Авто: единица знак, бесплатно"_s
        << u"строка 2: бесплатная рубрика «Авто» не может иметь других условий"_s;
    QTest::addRow("price twice in a rubric")
        << u"цена: 1\nрубрика Авто: цена 1, цена 2"_s
        << u"строка 2: условие «цена» для рубрики «Авто» указано дважды"_s;
    // Each condition may appear once in a rubric, "бесплатно" included.
    QTest::addRow("free twice") << u"цена: 1\nрубрика Авто: бесплатно, бесплатно"_s
                                << u"строка 2: условие «бесплатно» для рубрики «Авто» указано дважды"_s;
    QTest::addRow("discount in a rubric")
        << u"цена: 1\nрубрика Авто: скидка 10 %"_s
        << u"строка 2: непонятное условие «скидка 10 %» для рубрики «Авто»"_s + conditions;
    QTest::addRow("price without a sum")
        << u"цена: 1\nрубрика Авто: цена"_s
        << u"строка 2: непонятное условие «цена» для рубрики «Авто»"_s + conditions;
    QTest::addRow("free with a word")
        << u"цена: 1\nрубрика Авто: бесплатно всегда"_s
        << u"строка 2: непонятное условие «бесплатно всегда» для рубрики «Авто»"_s + conditions;
    // The text after "цена", commas included, is quoted as the amount. Empty conditions between
    // the commas are not reported separately.
    QTest::addRow("empty condition")
        << u"цена: 1\nрубрика Авто: цена 1,,"_s
        << u"строка 2: цена «1,,» непонятна: ожидается сумма в рублях, например 6,75 или 1 234,50"_s;
    // A comma followed by a blank splits no amount here; "0, 05" is quoted whole as an amount that
    // is not understood.
    QTest::addRow("comma and blank inside an amount")
        << u"цена: 1\nрубрика Авто: цена 0, 05"_s << u"строка 2: цена «0, 05»"_s + moneyForm;
    QTest::addRow("unknown unit in a rubric")
        << u"цена: 1\nрубрика Авто: единица слог"_s << u"строка 2: непонятная единица «слог»"_s + unitForms;
    QTest::addRow("negative price in a rubric")
        << u"цена: 1\nрубрика Авто: цена -1"_s << u"строка 2: цена не может быть отрицательной"_s;
    QTest::addRow("minimum for no units in a rubric")
        << u"цена: 1\nрубрика Авто: минимум 5,00 за 0"_s
        << u"строка 2: минимум должен покрывать хотя бы одну единицу"_s;
    QTest::addRow("an error after a good rubric")
        << kPerWord + u"рубрика Разное: цена 1,234"_s
        << u"строка 13: цена «1,234»: после запятой не больше двух цифр"_s;
}

void TestRateCard::badCards()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Result<RateCard> parsed = RateCard::parse(text);
    // If the card is read after all, the failure shows its text as read.
    QVERIFY2(!parsed.ok(), qPrintable(parsed->toText()));
    QCOMPARE(parsed.status().message(), message);
}

void TestRateCard::tooLongCards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: read
    const QString price = u"цена: 1\n"_s;
    // The price line ends with a line end, and the 9 999 further line ends give exactly 10 000
    // lines. A line end at the very end starts no new line.
    QTest::addRow("10 000 lines") << price + QString(RateCard::kMaxLines - 1, u'\n') << QString();
    // One more line end makes 10 001 lines.
    QTest::addRow("10 001 lines") << price + QString(RateCard::kMaxLines, u'\n')
                                  << u"Тарифы слишком длинные: больше 10 000 строк"_s;
    // A last line without a line end still counts, so 9 999 line ends followed by "#" also make 10
    // 001 lines.
    QTest::addRow("10 001 lines, the last without a line end")
        << price + QString(RateCard::kMaxLines - 1, u'\n') + u'#'
        << u"Тарифы слишком длинные: больше 10 000 строк"_s;
    // The "#", the 'ж' filler and the line end add up to kMaxSize minus the price line, so price +
    // comment is exactly kMaxSize characters. One more "#" goes over by a single character.
    const QString comment = u"#"_s + QString(RateCard::kMaxSize - price.size() - 2, u'ж') + u'\n';
    QTest::addRow("1 MB") << price + comment << QString();
    QTest::addRow("1 MB and a character")
        << price + u'#' + comment << u"Тарифы слишком длинные: больше 1 МБ"_s;
}

void TestRateCard::tooLongCards()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Result<RateCard> parsed = RateCard::parse(text);
    // The message is empty when the card is read, so both checks hold for each row.
    QCOMPARE(parsed.status().message(), message);
    QCOMPARE(parsed.ok(), message.isEmpty());
}

void TestRateCard::price_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AdCount>("count");
    QTest::addColumn<QString>("rubric");
    QTest::addColumn<int>("insertions");
    QTest::addColumn<Enhancements>("enhancements");
    QTest::addColumn<Price>("expected");
    const QString sale = u"Продам"_s;

    // Per word: the first 25 words 6,75, each further one 0,25; setting the
    // first word off is one word more, a frame 50 %; 10 % off from 3
    // insertions, 15 % from 5; up to 300 characters.
    const auto word = [&](const char *name, AdCount count, int insertions, Enhancements e, Price expected) {
        QTest::addRow("per word: %s", name) << kPerWord << count << sale << insertions << e << expected;
    };
    // 10 words are under the minimum, so they pay 6,75, the minimum for 25 words.
    word("10 words", ad(10, 60, 51), 1, kPlain, costs(10, 675, 0, 675));
    word("25 words", ad(25, 150, 126), 1, kPlain, costs(25, 675, 0, 675));
    // One word past the minimum adds 0,25: 6,75 + 0,25 = 7,00.
    word("26 words", ad(26, 160, 135), 1, kPlain, costs(26, 700, 0, 700));
    word("40 words", ad(40, 250, 211), 1, kPlain, costs(40, 1050, 0, 1050)); // 6,75 + 15 × 0,25
    // An ad of no words still pays the minimum.
    word("no words", ad(0, 0, 0), 1, kPlain, costs(0, 675, 0, 675));
    // Setting the first word off counts one word more. 10 words become 11 and still pay the
    // minimum, while 25 words become 26 and cost 7,00.
    word("10 words, set off", ad(10, 60, 51), 1, kSetOff, costs(11, 675, 0, 675));
    word("25 words, set off", ad(25, 150, 126), 1, kSetOff, costs(26, 700, 0, 700));
    word("40 words, set off", ad(40, 250, 211), 1, kSetOff, costs(41, 1075, 0, 1075));
    // The half kopeck rounds up: 675 + 337,5 = 1012,5 kopecks gives 1013.
    word("10 words, framed", ad(10, 60, 51), 1, kFrame, costs(10, 1013, 0, 1013));   // 6,75 + 3,375
    word("40 words, framed", ad(40, 250, 211), 1, kFrame, costs(40, 1575, 0, 1575)); // 10,50 + 5,25
    // The frame's 50 % is taken of the price with the set-off word included: 10,75 for 41 words
    // plus 5,375 is 16,125, charged as 16,13.
    word("40 words, set off and framed", ad(40, 250, 211), 1, kBoth,
         costs(41, 1613, 0, 1613)); // 10,75 + 5,375
    word("40 words, 2 insertions", ad(40, 250, 211), 2, kPlain, costs(40, 1050, 0, 2100));
    // The discount is taken from the sum of all insertions: 3 × 10,50 = 31,50, less 10 %, gives
    // 28,35.
    word("40 words, 3 insertions", ad(40, 250, 211), 3, kPlain, costs(40, 1050, 1000, 2835)); // 31,50 − 3,15
    word("40 words, 4 insertions", ad(40, 250, 211), 4, kPlain, costs(40, 1050, 1000, 3780)); // 42,00 − 4,20
    // The discount rounds to the kopeck before it is subtracted: 7,875 counts as 7,88, so the
    // total is 44,62 and not 44,63.
    word("40 words, 5 insertions", ad(40, 250, 211), 5, kPlain, costs(40, 1050, 1500, 4462)); // 52,50 − 7,875
    word("40 words, 10 insertions", ad(40, 250, 211), 10, kPlain,
         costs(40, 1050, 1500, 8925)); // 105,00 − 15,75
    word("26 words, 3 insertions", ad(26, 160, 135), 3, kPlain, costs(26, 700, 1000, 1890)); // 21,00 − 2,10
    // 8,0625 rounds to 8,06, so 53,75 − 8,06 = 45,69.
    word("41 words, 5 insertions", ad(41, 255, 215), 5, kPlain,
         costs(41, 1075, 1500, 4569)); // 53,75 − 8,0625
    word("40 words, set off and framed, 3 insertions", ad(40, 250, 211), 3, kBoth,
         costs(41, 1613, 1000, 4355)); // 48,39 − 4,839
    // With no insertions the per-insertion price is still worked out, but the total is 0 and no
    // discount is shown.
    word("no insertions", ad(40, 250, 211), 0, kPlain, costs(40, 1050, 0, 0));
    // Negative insertions are treated like none: total 0, no discount, while the units and
    // per-insertion price still include the set-off and frame.
    word("negative insertions", ad(40, 250, 211), -1, kBoth, costs(41, 1613, 0, 0));
    // 300 characters is at the limit and not over it. At 301 the ad is over by 1, and it is still
    // priced.
    word("300 characters", ad(50, 300, 251), 1, kPlain, costs(50, 1300, 0, 1300));
    word("301 characters", ad(50, 301, 252), 1, kPlain, costs(50, 1300, 0, 1300, 1));
    // 3,975 rounds to 3,98 before it is subtracted, so 39,75 − 3,98 = 35,77. The ad is 10
    // characters over the limit.
    word("310 characters, 3 insertions", ad(51, 310, 260), 3, kPlain,
         costs(51, 1325, 1000, 3577, 10)); // 39,75 − 3,975

    // Rubrics of their own on the same card.
    const auto rubric = [&](const char *name, AdCount count, const QString &rubric, int insertions,
                            Enhancements e, Price expected) {
        QTest::addRow("per word, %s", name) << kPerWord << count << rubric << insertions << e << expected;
    };
    // A free rubric charges nothing whatever the insertions and frame, but still counts its units.
    rubric("free rubric", ad(40, 250, 211), u"Ищу работу"_s, 3, kFrame, freeOf(40));
    // The set-off word is still counted in a free rubric: 40 words become 41 units.
    rubric("free rubric, set off", ad(40, 250, 211), u"Ищу работу"_s, 5, kSetOff, freeOf(41));
    // The limit is checked in a free rubric too: 320 characters are 20 over 300.
    rubric("free rubric, over the limit", ad(60, 320, 261), u"Ищу работу"_s, 1, kPlain, freeOf(60, 20));
    rubric("rubric's own price", ad(40, 250, 211), u"Знакомства"_s, 1, kPlain,
           costs(40, 1425, 0, 1425)); // 6,75 + 15 × 0,50
    rubric("rubric's own price, 3 insertions", ad(40, 250, 211), u"Знакомства"_s, 3, kPlain,
           costs(40, 1425, 1000, 3847)); // 42,75 − 4,275
    // At the rubric's price of 0,50, 20 words are still under the card's minimum for 25 words, so
    // they cost 6,75.
    rubric("rubric's own price, under the minimum", ad(20, 120, 101), u"Знакомства"_s, 1, kPlain,
           costs(20, 675, 0, 675));
    // Авто counts characters without blanks, here 150, and uses its own minimum of 5,00 for 100.
    rubric("rubric's own unit, 150 characters", ad(20, 170, 150), u"Авто"_s, 1, kPlain,
           costs(150, 750, 0, 750)); // 5,00 + 50 × 0,05
    rubric("rubric's own unit, 80 characters", ad(12, 95, 80), u"Авто"_s, 1, kPlain, costs(80, 500, 0, 500));
    rubric("rubric's own unit, 101 characters", ad(15, 118, 101), u"Авто"_s, 1, kPlain,
           costs(101, 505, 0, 505));
    // The card's set-off of one unit becomes one character under Авто's unit: 151 characters cost
    // 5,00 + 51 × 0,05 = 7,55.
    rubric("rubric's own unit, set off", ad(20, 170, 150), u"Авто"_s, 1, kSetOff, costs(151, 755, 0, 755));
    // Авто has no discounts of its own, so the card's 15 % from 5 insertions applies.
    rubric("rubric's own unit, framed, 5 insertions", ad(20, 170, 150), u"Авто"_s, 5, kFrame,
           costs(150, 1125, 1500, 4781)); // (7,50 + 3,75) × 5 = 56,25 − 8,4375
    // The rubric name must match exactly, case included. Otherwise the ad is priced by the card's
    // own tariff.
    rubric("rubric names are case-sensitive", ad(40, 250, 211), u"авто"_s, 1, kPlain,
           costs(40, 1050, 0, 1050));
    // Two blanks inside the name do not match the rubric either, so the card's tariff applies.
    rubric("rubric with a blank more", ad(40, 250, 211), u"Ищу  работу"_s, 1, kPlain,
           costs(40, 1050, 0, 1050));

    // Per character without blanks: 0,05 each, at least 5,00 for the first
    // 100; a frame 50 %, setting the first word off 3,00.
    const auto character = [&](const char *name, AdCount count, Enhancements e, Price expected) {
        QTest::addRow("per character: %s", name) << kPerCharacter << count << sale << 1 << e << expected;
    };
    character("80 characters", ad(14, 93, 80), kPlain, costs(80, 500, 0, 500));
    // Exactly 100 characters are still covered by the minimum of 5,00.
    character("100 characters", ad(17, 116, 100), kPlain, costs(100, 500, 0, 500));
    character("101 characters", ad(17, 117, 101), kPlain, costs(101, 505, 0, 505));
    character("250 characters", ad(40, 300, 250), kPlain, costs(250, 1250, 0, 1250)); // 5,00 + 150 × 0,05
    character("250 characters, framed", ad(40, 300, 250), kFrame, costs(250, 1875, 0, 1875));   // + 6,25
    // The set-off here is a fixed sum added once per insertion.
    character("250 characters, set off", ad(40, 300, 250), kSetOff, costs(250, 1550, 0, 1550)); // + 3,00
    // 21,75 = 12,50 + 6,25 + 3,00: the frame's 50 % is taken of the 12,50 for the units and not of
    // the 3,00 set-off sum.
    character("250 characters, both", ad(40, 300, 250), kBoth, costs(250, 2175, 0, 2175));
    // The frame adds 252,5 kopecks; 757,5 rounds up to 758.
    character("101 characters, framed", ad(17, 117, 101), kFrame, costs(101, 758, 0, 758)); // 5,05 + 2,525
    // This card has no discounts, so 10 insertions cost exactly 10 × 12,50.
    QTest::addRow("per character: 10 insertions, no discounts")
        << kPerCharacter << ad(40, 300, 250) << sale << 10 << kPlain << costs(250, 1250, 0, 12500);

    // Per line of 30 characters with blanks: 12,00 a line; setting the first
    // word off 25 %, a frame one line more; 5 % off from 4 insertions; up to
    // 90 characters.
    const auto line = [&](const char *name, AdCount count, int insertions, Enhancements e, Price expected) {
        QTest::addRow("per line: %s", name) << kPerLine << count << sale << insertions << e << expected;
    };
    // Lines are characters with blanks divided by 30 and rounded up: 1 and 30 characters make 1
    // line, 31 make 2, 61 make 3.
    line("1 character", ad(1, 1, 1), 1, kPlain, costs(1, 1200, 0, 1200));
    line("30 characters", ad(5, 30, 26), 1, kPlain, costs(1, 1200, 0, 1200));
    line("31 characters", ad(5, 31, 27), 1, kPlain, costs(2, 2400, 0, 2400));
    line("60 characters", ad(9, 60, 52), 1, kPlain, costs(2, 2400, 0, 2400));
    line("61 characters", ad(9, 61, 53), 1, kPlain, costs(3, 3600, 0, 3600));
    // An empty ad is 0 lines, and this card has no minimum, so it costs nothing.
    line("empty", ad(0, 0, 0), 1, kPlain, costs(0, 0, 0, 0));
    // The frame adds one whole line: 3 lines become 4.
    line("61 characters, framed", ad(9, 61, 53), 1, kFrame, costs(4, 4800, 0, 4800));
    line("61 characters, set off", ad(9, 61, 53), 1, kSetOff, costs(3, 4500, 0, 4500)); // 36,00 + 9,00
    // The set-off's 25 % is taken of the price with the frame line included: 4 lines are 48,00,
    // and 25 % of that is 12,00.
    line("61 characters, both", ad(9, 61, 53), 1, kBoth, costs(4, 6000, 0, 6000));      // 48,00 + 12,00
    // 95 characters make 4 lines and are 5 over the 90 limit. 3 insertions are below the 4 needed
    // for the discount.
    line("95 characters, 3 insertions", ad(14, 95, 82), 3, kPlain, costs(4, 4800, 0, 14400, 5));
    line("95 characters, 4 insertions", ad(14, 95, 82), 4, kPlain,
         costs(4, 4800, 500, 18240, 5)); // 192,00 − 9,60
    // 90 characters is exactly the limit, so nothing is over it.
    line("90 characters, 7 insertions", ad(14, 90, 77), 7, kPlain,
         costs(3, 3600, 500, 23940)); // 252,00 − 12,60

    // The per-word card rounded to whole roubles.
    const auto rouble = [&](const char *name, AdCount count, int insertions, Enhancements e, Price expected) {
        QTest::addRow("in roubles: %s", name)
            << kPerWordInRoubles << count << sale << insertions << e << expected;
    };
    // With rounding to roubles, the per-insertion price rounds to whole roubles with halves going
    // up: 7,25 becomes 7, while 7,50 and 7,75 become 8.
    rouble("26 words: 7,00", ad(26, 160, 135), 1, kPlain, costs(26, 700, 0, 700));
    rouble("27 words: 7,25 down", ad(27, 165, 139), 1, kPlain, costs(27, 700, 0, 700));
    rouble("28 words: 7,50 up", ad(28, 170, 143), 1, kPlain, costs(28, 800, 0, 800));
    rouble("29 words: 7,75 up", ad(29, 175, 147), 1, kPlain, costs(29, 800, 0, 800));
    // The minimum of 6,75 rounds up to 7,00.
    rouble("10 words: 6,75 up", ad(10, 60, 51), 1, kPlain, costs(10, 700, 0, 700));
    rouble("40 words, framed: 15,75 up", ad(40, 250, 211), 1, kFrame, costs(40, 1600, 0, 1600));
    // The per-insertion price rounds first (10,50 to 11,00). The discounted total 29,70 rounds
    // again, to 30,00.
    rouble("40 words, 3 insertions", ad(40, 250, 211), 3, kPlain,
           costs(40, 1100, 1000, 3000)); // 33,00 − 3,30 = 29,70
    // The discounted total 46,75 rounds up to 47,00.
    rouble("41 words, 5 insertions", ad(41, 255, 215), 5, kPlain,
           costs(41, 1100, 1500, 4700)); // 55,00 − 8,25 = 46,75
    rouble("10 words, 3 insertions", ad(10, 60, 51), 3, kPlain,
           costs(10, 700, 1000, 1900)); // 21,00 − 2,10 = 18,90
    // The discounted total 25,20 rounds down to 25,00.
    rouble("27 words, 4 insertions", ad(27, 165, 139), 4, kPlain,
           costs(27, 700, 1000, 2500)); // 28,00 − 2,80 = 25,20
    // A free rubric stays free under rouble rounding.
    QTest::addRow("in roubles: free rubric")
        << kPerWordInRoubles << ad(40, 250, 211) << u"Ищу работу"_s << 3 << kFrame << freeOf(40);

    // Percentages with decimals: 0,10 a character with blanks, a frame
    // 12,5 %, 2,5 % off from 2 insertions.
    QTest::addRow("fractional percents: framed, 2 insertions")
        << kFractionalPercents << ad(20, 123, 100) << sale << 2 << kFrame
        << costs(123, 1384, 250, 2699); // 12,30 + 1,5375; 27,68 − 0,692
    QTest::addRow("fractional percents: 1 insertion")
        << kFractionalPercents << ad(20, 123, 100) << sale << 1 << kPlain << costs(123, 1230, 0, 1230);

    // The largest counts: units past 32 bits.
    QTest::addRow("2^31 words and one set off")
        << u"цена: 0\nвыделение: 1 единица"_s << ad(INT_MAX, INT_MAX, INT_MAX) << sale << INT_MAX << kSetOff
        << costs(qint64(INT_MAX) + 1, 0, 0, 0);
    // One unit at the largest price comes to exactly the largest amount, which is still allowed.
    QTest::addRow("the largest price") << u"цена: 999 999 999 999,99"_s << ad(1, 1, 1) << sale << 1 << kPlain
                                       << costs(1, Money::kMaxKopecks, 0, Money::kMaxKopecks);
}

void TestRateCard::price()
{
    QFETCH(QString, text);
    QFETCH(AdCount, count);
    QFETCH(QString, rubric);
    QFETCH(int, insertions);
    QFETCH(Enhancements, enhancements);
    QFETCH(Price, expected);
    const Result<Price> priced = card(text).price(count, rubric, insertions, enhancements);
    QVERIFY2(priced.ok(), qPrintable(priced.status().message()));
    QCOMPARE(priced->units, expected.units);
    // The fields are compared one by one, amounts as their text, so a failure names the field that
    // differs. The whole Price is then compared to cover the remaining fields as well.
    QCOMPARE(priced->perInsertion.toString(), expected.perInsertion.toString());
    QCOMPARE(priced->discountBasisPoints, expected.discountBasisPoints);
    QCOMPARE(priced->total.toString(), expected.total.toString());
    QCOMPARE(priced->overLimitBy, expected.overLimitBy);
    QCOMPARE(priced->free, expected.free);
    QCOMPARE(priced.value(), expected);
}

void TestRateCard::priceTooLarge_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("insertions");
    QTest::addColumn<Enhancements>("enhancements");
    // Every row goes over 999 999 999 999,99 in a different way. Here two units at the largest
    // price make twice the maximum.
    QTest::addRow("the largest price twice") << u"цена: 999 999 999 999,99"_s << 2 << 1 << kPlain;
    QTest::addRow("the largest price, 2 insertions") << u"цена: 999 999 999 999,99"_s << 1 << 2 << kPlain;
    // Rounding 999 999 999 999,99 to whole roubles gives 1 000 000 000 000, one kopeck over the
    // maximum.
    QTest::addRow("the largest price in roubles")
        << u"цена: 999 999 999 999,99\nокругление: рубль"_s << 1 << 1 << kPlain;
    QTest::addRow("the largest price and a kopeck set off")
        << u"цена: 999 999 999 999,99\nвыделение: 0,01 руб."_s << 1 << 1 << kSetOff;
    // The minimum covers the first unit for 0,01, and the second unit adds the full largest price.
    QTest::addRow("a minimum and more")
        << u"цена: 999 999 999 999,99\nминимум: 0,01 за 1"_s << 2 << 1 << kPlain;
    // 1000 % of 100 000 000 000 added to it makes 1 100 000 000 000, over the maximum.
    QTest::addRow("framed 1000 %%") << u"цена: 100 000 000 000\nрамка: 1000 %"_s << 1 << 1 << kFrame;
    // (2^31 − 1) × 1000 roubles is about 2,1 × 10^12, over the maximum.
    QTest::addRow("2^31 words at 1000,00") << u"цена: 1000"_s << INT_MAX << 1 << kPlain;
    QTest::addRow("2^31 insertions at 1000,00") << u"цена: 1000"_s << 1 << INT_MAX << kPlain;
    // Setting the first word off adds a million units to INT_MAX words. At 100 000 a unit that is
    // about 2,1 × 10^14.
    QTest::addRow("2^31 words set off with a million units")
        << u"цена: 100 000\nвыделение: 1000000 единиц"_s << INT_MAX << 1 << kSetOff;
}

void TestRateCard::priceTooLarge()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(int, insertions);
    QFETCH(Enhancements, enhancements);
    // All three counts are the same, so every unit kind counts the same number of units.
    const Result<Price> priced =
        card(text).price(ad(units, units, units), u"Продам"_s, insertions, enhancements);
    QVERIFY(!priced.ok());
    QCOMPARE(priced.status().message(),
             u"Цена объявления слишком велика: больше "_s + nbsp(u"999 999 999 999,99 руб."_s));
}

void TestRateCard::discountFor_data()
{
    QTest::addColumn<int>("insertions");
    QTest::addColumn<qint64>("discount");
    // Fewer insertions than the lowest threshold, including 0 and INT_MIN, get no discount.
    QTest::addRow("none") << 0 << qint64(0);
    QTest::addRow("negative") << INT_MIN << qint64(0);
    QTest::addRow("1") << 1 << qint64(0);
    QTest::addRow("2") << 2 << qint64(0);
    QTest::addRow("3") << 3 << qint64(1000);
    QTest::addRow("4") << 4 << qint64(1000);
    QTest::addRow("5") << 5 << qint64(1500);
    QTest::addRow("20") << 20 << qint64(1500);
    // The largest threshold not above the insertions applies: 20 insertions get the 15 % from 5,
    // and 21 get the 25 % from 21.
    QTest::addRow("21") << 21 << qint64(2500);
    QTest::addRow("the most") << INT_MAX << qint64(2500);
}

void TestRateCard::discountFor()
{
    QFETCH(int, insertions);
    QFETCH(qint64, discount);
    // The discounts are listed out of order, so discountFor must not depend on the order they were
    // read in.
    const RateCard c =
        card(u"цена: 1\nскидка: от 21 выхода 25 %\nскидка: от 3 выходов 10 %\nскидка: от 5 выходов 15 %"_s);
    QCOMPARE(c.discountFor(insertions), discount);
}

void TestRateCard::warnings_data()
{
    QTest::addColumn<QStringList>("rubricNames");
    QTest::addColumn<QStringList>("warnings");
    // A warning is given for each of the card's rubrics that is missing from the list, in the
    // card's order.
    const auto missing = [](const QString &rubric) {
        return u"Правило тарифов для рубрики «%1» ничего не оценит: такой рубрики нет в списке рубрик"_s.arg(
            rubric);
    };
    // The hint names a listed rubric that matches once case and the blanks around it are ignored.
    // A different number of blanks inside the name does not match, as the "blank inside" row
    // shows.
    const auto hint = [](const QString &name) {
        return u" (есть рубрика «%1»: название должно совпадать полностью, вместе с заглавными буквами и "
               u"пробелами)"_s.arg(name);
    };
    QTest::addRow("every rubric listed")
        << QStringList{u"Продам"_s, u"Авто"_s, u"Знакомства"_s, u"Ищу работу"_s} << QStringList();
    QTest::addRow("one missing") << QStringList{u"Знакомства"_s, u"Ищу работу"_s}
                                 << QStringList{missing(u"Авто"_s)};
    // With no list at all, every rubric on the card is reported, in the order the card names them.
    QTest::addRow("none listed") << QStringList()
                                 << QStringList{missing(u"Ищу работу"_s), missing(u"Знакомства"_s),
                                                missing(u"Авто"_s)};
    QTest::addRow("other case") << QStringList{u"АВТО"_s, u"Знакомства"_s, u"Ищу работу"_s}
                                << QStringList{missing(u"Авто"_s) + hint(u"АВТО"_s)};
    QTest::addRow("blanks around") << QStringList{u"авто "_s, u"Знакомства"_s, u" Ищу работу"_s}
                                   << QStringList{missing(u"Ищу работу"_s) + hint(u" Ищу работу"_s),
                                                  missing(u"Авто"_s) + hint(u"авто "_s)};
    QTest::addRow("blank inside") << QStringList{u"Авто"_s, u"Знакомства"_s, u"Ищу  работу"_s}
                                  << QStringList{missing(u"Ищу работу"_s)};
}

void TestRateCard::warnings()
{
    QFETCH(QStringList, rubricNames);
    QFETCH(QStringList, warnings);
    QCOMPARE(card(kPerWord).warnings(rubricNames), warnings);
}

// Every card reads back from its text as itself, and its text is the same
// when written again.
void TestRateCard::cardsReadBack()
{
    // A fixed seed makes the same 3000 cards on every run, so any failure can be repeated.
    QRandomGenerator random(2511);
    for (int n = 0; n < 3000; ++n) {
        const RateCard c = randomCard(random);
        const QString text = c.toText();
        const Result<RateCard> back = RateCard::parse(text);
        QVERIFY2(back.ok(), qPrintable(text + back.status().message()));
        // The card read back must equal the card drawn. Its text must also be the same when
        // written a second time.
        QVERIFY2(back.value() == c, qPrintable(text + u"\n---\n"_s + back->toText()));
        QCOMPARE(back->toText(), text);
    }
}

void TestRateCard::readFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // of the card read
    // The card is encoded in Windows-1251 with CR LF line ends, as it would be saved on disk.
    const QByteArray crlf = cp1251(kPerWord).replace("\n", "\r\n");
    QTest::addRow("CR LF") << crlf << kPerWordText;
    QTest::addRow("LF") << cp1251(kPerWord) << kPerWordText;
    // chopped(2) removes the final CR LF, so the last rule ends at the end of the file.
    QTest::addRow("no final line end") << crlf.chopped(2) << kPerWordText;
    // One or more Ctrl+Z bytes at the very end are ignored.
    QTest::addRow("Ctrl+Z at the end") << crlf + "\x1a" << kPerWordText;
    QTest::addRow("Ctrl+Z padding") << crlf + "\x1a\x1a\x1a" << kPerWordText;
    // A CR directly before the CR LF is dropped and the line reads normally.
    QTest::addRow("lone CR dropped") << QByteArray("\xf6\xe5\xed\xe0: 0,25\r\r\n") // цена: 0,25
                                     << u"единица: слово\nцена: 0,25\nокругление: копейка\n"_s;
    QTest::addRow("Windows-1251 rubric name")
        << QByteArray("\xf6\xe5\xed\xe0: 1\r\n\xf0\xf3\xe1\xf0\xe8\xea\xe0 \xc0\xe2\xf2\xee \xb9"
                      "1: "
                      "\xe1\xe5\xf1\xef\xeb\xe0\xf2\xed\xee\r\n") // рубрика Авто №1: бесплатно
        << u"единица: слово\nцена: 1,00\nрубрика Авто №1: бесплатно\nокругление: копейка\n"_s;
}

// The bytes go into a temporary folder under the card's usual file name, and the card read is
// compared by the text it writes.
void TestRateCard::readFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(RateCardFile::fileName());
    QVERIFY(TestFiles::write(path, bytes));
    const Result<std::optional<RateCard>> read = RateCardFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.status().message()));
    QVERIFY(read->has_value());
    QCOMPARE(read.value()->toText(), text);
}

void TestRateCard::readRefused_data()
{
    QTest::addColumn<QString>("kind"); // "file", "folder", "pipe", "none" or "no folder"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");               // PATH for the file's path; empty: no card
    const QByteArray price = "\xf6\xe5\xed\xe0: 1\r\n"; // цена: 1
    // A missing file is not an error: the read succeeds with no card.
    QTest::addRow("no file") << u"none"_s << QByteArray() << QString();
    QTest::addRow("no folder") << u"no folder"_s << QByteArray() << u"Invalid filename"_s;
    QTest::addRow("folder") << u"folder"_s << QByteArray() << u"File access denied"_s;
    // A named pipe at the path is refused with a message of its own rather than being read as a
    // file.
    QTest::addRow("named pipe") << u"pipe"_s << QByteArray()
                                << u"«PATH» — именованный канал (FIFO), а не обычный файл"_s;
    // An empty file is a card without a price, and the message names the file.
    QTest::addRow("empty file")
        << u"file"_s << QByteArray()
        << u"В тарифах «PATH» нет цены: нужна строка «цена: …», например «цена: 0,25»"_s;
    // Line errors are prefixed with the file's path, and line numbers count the comment and the
    // empty line.
    QTest::addRow("bad line") << u"file"_s << cp1251(u"# Тарифы\r\n\r\nцена: -1\r\n"_s)
                              << u"Тарифы «PATH», строка 3: цена не может быть отрицательной"_s;
    QTest::addRow("bad line after a lone CR")
        << u"file"_s << cp1251(u"цена: 1\r\r\nрамка: 50\r\n"_s)
        << u"Тарифы «PATH», строка 2: непонятная надбавка за рамку «50»: ожидается число единиц, процент или "
           u"сумма, например «1 единица», «50 %» или «10,00 руб.»"_s;
    // Anything after the Ctrl+Z that is not Ctrl+Z is refused, so no rule is lost unseen. The CR
    // LF and the 11 characters of the frame rule make the 13 bytes reported.
    QTest::addRow("rules after Ctrl+Z")
        << u"file"_s << price + "\x1a\r\n" + cp1251(u"рамка: 50 %"_s)
        << u"Тарифы «PATH» не прочитаны: часть файла не читается, а без неё цены были бы неверны. "
           u"Не прочитано: 13 байт после символа конца файла Ctrl+Z (1Ah)"_s;
    // The CR after the price and the CR after "# end" are the 2 lone CRs counted. The whole file
    // is refused rather than read as a single line.
    QTest::addRow("lines ended by CR alone")
        << u"file"_s << QByteArray(price).replace("\r\n", "\r") + "# end\r"
        << u"Тарифы «PATH» не прочитаны: часть файла не читается, а без неё цены были бы неверны. "
           u"Не прочитано: 2 символа CR (0Dh) без следующего за ним LF: строки файла разделены одним CR, "
           u"как в файлах старых Macintosh, и прочитаны как одна строка"_s;
    // Replacing each pair of LFs with CR LF makes kMaxLines empty lines after the price line, 10
    // 001 lines in all.
    QTest::addRow("10 001 lines") << u"file"_s
                                  << price + QByteArray(RateCard::kMaxLines * 2, '\n').replace("\n\n", "\r\n")
                                  << u"Тарифы «PATH» слишком длинные: больше 10 000 строк"_s;
    // The price line, "#" and the filler come to kMaxSize + 1 bytes.
    QTest::addRow("1 MB and a byte") << u"file"_s
                                     << price + '#' + QByteArray(RateCard::kMaxSize - price.size(), 'x')
                                     << u"Тарифы «PATH» слишком длинные: больше 1 МБ"_s;
}

void TestRateCard::readRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(RateCardFile::fileName());
    // The row's kind decides what is at the path: a file with the row's bytes, a folder, a named
    // pipe, nothing, or a path inside a folder that does not exist.
    if (kind == u"file")
        QVERIFY(TestFiles::write(path, bytes));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"no folder")
        path = dir.filePath(u"нет/"_s + RateCardFile::fileName());

    const Result<std::optional<RateCard>> read = RateCardFile::read(path);
    if (message.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.status().message()));
        QVERIFY(!read->has_value());
    } else {
        QVERIFY(!read.ok());
        // The path is only known once the temporary folder exists, so it replaces "PATH" in the
        // expected message here.
        QCOMPARE(read.status().message(), QString(message).replace(u"PATH"_s, path));
    }
}

void TestRateCard::write()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(RateCardFile::fileName());
    // A file already at the path must be replaced by the new card.
    QVERIFY(TestFiles::write(path, "old"));
    const Status written = RateCardFile::write(path, card(kPerWord));
    QVERIFY2(written.ok(), qPrintable(written.message()));
    // The file holds the card's canonical text in Windows-1251, with each line ended by CR LF.
    QCOMPARE(read(path), cp1251(kPerWordText).replace("\n", "\r\n"));
    // The folder holds only the card's file afterwards, so no temporary file is left behind.
    QCOMPARE(WriteFaults::entries(dir.path()), QStringList{RateCardFile::fileName()});
    QVERIFY(RateCardFile::read(path).value() == card(kPerWord));

    // A new file, too.
    const QString other = dir.filePath(u"Другие тарифы.txt"_s);
    // Writing also works where no file existed before.
    QVERIFY(RateCardFile::write(other, card(u"цена: 1"_s)).ok());
    QCOMPARE(read(other), cp1251(u"единица: слово\r\nцена: 1,00\r\nокругление: копейка\r\n"_s));
}

void TestRateCard::writeRefused_data()
{
    QTest::addColumn<RateCard>("card");
    QTest::addColumn<QString>("reason");
    const RateCard base = card(u"цена: 0,25"_s);
    // Returns a copy of the base card with a free rubric of the given name added.
    const auto withRubric = [&](const QString &name) {
        RateCard c = base;
        c.rubrics.append({name, true, {}, {}, {}});
        return c;
    };
    // Returns a copy of the base card after the given change.
    const auto changed = [&](auto change) {
        RateCard c = base;
        change(c);
        return c;
    };
    const QString notRead = u"записанные, они не прочитались бы: "_s;

    // A name with a character that Windows-1251 cannot hold is refused before anything is written.
    QTest::addRow("character outside Windows-1251")
        << withRubric(u"Авто ü"_s)
        << u"символ «ü» (U+00FC) в названии рубрики «Авто ü» нельзя сохранить в кодировке Windows-1251"_s;
    // A character outside 16 bits is shown with its whole code point, U+1F697, and not as two
    // halves.
    QTest::addRow("character beyond 16 bits") << withRubric(u"Авто 🚗"_s)
                                              << u"символ «🚗» (U+1F697) в названии рубрики «Авто 🚗» нельзя "
                                                 u"сохранить в кодировке Windows-1251"_s;
    QTest::addRow("colon in a rubric name")
        << withRubric(u"Авто: мото"_s)
        << u"в названии рубрики «Авто: мото» есть двоеточие: в тарифах им кончается название рубрики"_s;
    // A blank at either end of a name would be dropped on reading, so the name is refused. A
    // no-break space counts as a blank here.
    QTest::addRow("blank before a rubric name")
        << withRubric(u" Авто"_s)
        << u"название рубрики « Авто» начинается или кончается пробелом: в тарифах оно прочиталось бы без него"_s;
    QTest::addRow("no-break space after a rubric name")
        << withRubric(u"Авто\u00a0"_s)
        << u"название рубрики «Авто\u00a0» начинается или кончается пробелом: в тарифах оно "
           u"прочиталось бы без него"_s;
    // A line end inside a name would end the rule, whether it is LF or CR.
    QTest::addRow("line break in a rubric name")
        << withRubric(u"Авто\nМото"_s)
        << u"в названии рубрики «Авто\nМото» есть перевод строки: в тарифах им кончается правило"_s;
    QTest::addRow("CR in a rubric name")
        << withRubric(u"Авто\r"_s)
        << u"в названии рубрики «Авто\r» есть перевод строки: в тарифах им кончается правило"_s;
    QTest::addRow("empty rubric name") << withRubric(QString()) << u"название рубрики не задано"_s;
    QTest::addRow("negative price") << changed([](RateCard &c) { c.tariff.price = kop(-1); })
                                    << notRead + u"строка 2: цена не может быть отрицательной"_s;
    // The price is quoted as the card would write it, without group separators.
    QTest::addRow("price too large")
        << changed([](RateCard &c) { c.tariff.price = kop(Money::kMaxKopecks + 1); })
        << notRead + u"строка 2: цена «1000000000000,00» слишком велика: не больше "_s +
               nbsp(u"999 999 999 999,99 руб."_s);
    QTest::addRow("line of no length") << changed([](RateCard &c) {
        c.tariff.unit = {PricingUnit::Line, 0};
    }) << notRead + u"строка 1: единица «строка 0»: в строке должен быть хотя бы один знак"_s;
    QTest::addRow("minimum for no units") << changed([](RateCard &c) {
        c.tariff.minimum = Minimum{kop(100), 0};
    }) << notRead + u"строка 3: минимум должен покрывать хотя бы одну единицу"_s;
    QTest::addRow("discount of nothing") << changed([](RateCard &c) {
        c.discounts = {{3, 0}};
    }) << notRead + u"строка 3: скидка должна быть больше 0 %"_s;
    QTest::addRow("discount over 100 %%") << changed([](RateCard &c) {
        c.discounts = {{3, 10001}};
    }) << notRead + u"строка 3: скидка «100,01» слишком велика: не больше 100 %"_s;
    QTest::addRow("frame over 1000 %%") << changed([](RateCard &c) {
        c.frame = {Surcharge::Percent, 0, 100001, {}};
    }) << notRead + u"строка 3: надбавка за рамку «1000,01» слишком велика: не больше 1000 %"_s;
    QTest::addRow("limit of no characters")
        << changed([](RateCard &c) { c.lengthLimit = 0; })
        << notRead + u"строка 3: предел должен быть не меньше одного знака"_s;
    QTest::addRow("rubric without conditions") << changed([](RateCard &c) {
        c.rubrics.append({u"Авто"_s, false, {}, {}, {}});
    }) << notRead + u"строка 3: правило «рубрика Авто» без значения"_s;
    QTest::addRow("rubric twice") << changed([](RateCard &c) {
        c.rubrics.append({u"Авто"_s, true, {}, {}, {}});
        c.rubrics.append({u"Авто"_s, true, {}, {}, {}});
    }) << notRead + u"строка 4: правило для рубрики «Авто» указано дважды (уже в строке 3)"_s;
    QTest::addRow("free rubric with a price") << changed([](RateCard &c) {
        c.rubrics.append({u"Авто"_s, true, {}, kop(100), {}});
    }) << notRead + u"строка 3: бесплатная рубрика «Авто» не может иметь других условий"_s;
    // kMaxLines rubrics together with the unit, price and rounding lines are more lines than a
    // card may have.
    QTest::addRow("too many rubrics") << changed([](RateCard &c) {
        for (int i = 0; i < RateCard::kMaxLines; ++i)
            c.rubrics.append({QString::number(i), true, {}, {}, {}});
    }) << notRead + u"Тарифы слишком длинные: больше 10 000 строк"_s;
    // These cards would read without error but as different cards, so they are refused as well.
    const QString otherwise = u"записанные, они прочитались бы другими"_s;
    // Discounts are written sorted, so an unsorted list would read back in another order.
    QTest::addRow("discounts out of order") << changed([](RateCard &c) {
        c.discounts = {{5, 1500}, {3, 1000}};
    }) << otherwise;
    QTest::addRow("units with a percentage") << changed([](RateCard &c) {
        c.frame = {Surcharge::Units, 2, 5000, {}};
    }) << otherwise;
    QTest::addRow("no surcharge with a sum") << changed([](RateCard &c) {
        c.firstWordSetOff = {Surcharge::None, 0, 0, kop(100)};
    }) << otherwise;
    QTest::addRow("length of a word") << changed([](RateCard &c) {
        c.tariff.unit = {PricingUnit::Word, 30};
    }) << otherwise;
}

// A card whose text would not read back as itself is refused and nothing is
// written: the old file stays byte for byte, no temporary file is left, and
// no file is made where there was none.
void TestRateCard::writeRefused()
{
    QFETCH(RateCard, card);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(RateCardFile::fileName());
    const QString missing = dir.filePath(u"Новые тарифы.txt"_s);
    QVERIFY(TestFiles::write(path, "old"));
    // snapshot records the folder's contents, so anything made or changed by the failed writes
    // shows up below.
    const auto before = snapshot(dir.path());

    const Status refused = RateCardFile::write(path, card);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.message(), u"Тарифы «%1» не записаны: "_s.arg(path) + reason);
    // Refusing to write to a path with no file must not create one there either.
    QCOMPARE(RateCardFile::write(missing, card).message(),
             u"Тарифы «%1» не записаны: "_s.arg(missing) + reason);
    // The folder is unchanged after both attempts: the old file is whole and no new or temporary
    // file is present.
    QCOMPARE(snapshot(dir.path()), before);
}

// Cards written read back from their files as themselves.
void TestRateCard::writtenCardsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(RateCardFile::fileName());
    QRandomGenerator random(1251);
    // A fixed seed makes the 300 cards repeatable. Each one overwrites the same file.
    for (int n = 0; n < 300; ++n) {
        const RateCard c = randomCard(random);
        const Status written = RateCardFile::write(path, c);
        QVERIFY2(written.ok(), qPrintable(written.message()));
        const QByteArray bytes = read(path);
        QVERIFY(bytes.endsWith("\r\n"));
        // Every LF is preceded by a CR, so the file has no bare LF line ends.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const Result<std::optional<RateCard>> back = RateCardFile::read(path);
        QVERIFY2(back.ok(), qPrintable(back.status().message()));
        QVERIFY(back.value() == c);
    }
}

void TestRateCard::writeFailsAtEveryPoint_data()
{
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<QString>("message");
    // There is one row for each entry of WriteFaults::kErrors, carrying its errno value and the
    // message expected for it.
    for (const WriteFaults::Error &error : WriteFaults::kErrors)
        QTest::addRow("%s", error.name) << error.errnoValue << QString::fromUtf16(error.message);
}

// A write failing at any call, or with a full disk at any byte, shows the file
// message and leaves the old card whole and no temporary file.
void TestRateCard::writeFailsAtEveryPoint()
{
    QFETCH(int, errnoValue);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(RateCardFile::fileName());
    const RateCard c = card(kPerWord);
    // The old file holds "цена: 1" in Windows-1251 with CR LF. The lambdas give the write to
    // attempt and a check that reading the path yields the card c.
    WriteFaults::failEveryPoint({dir.path(), RateCardFile::fileName(), cp1251(u"цена: 1\r\n"_s), false,
                                 [] { return true; }, [&] { return RateCardFile::write(path, c); },
                                 [&] { return RateCardFile::read(path).value() == c; }},
                                errnoValue, message);
}

// The sample working folder's card reads, in Windows-1251 with CR LF, and
// names only rubrics of the sample rubric list.
void TestRateCard::exampleCardReads()
{
    // VERMATA_SOURCE_DIR is defined by the build, so the sample folder is read from the source
    // tree.
    const QString examples = QStringLiteral(VERMATA_SOURCE_DIR "/examples/");
    const QString path = examples + RateCardFile::fileName();
    const QByteArray bytes = read(path);
    QVERIFY(bytes.endsWith("\r\n"));
    // The two counts together mean that every LF follows a CR and every CR comes before an LF.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QVERIFY(bytes.contains("\xf0\xf3\xe1\xf0\xe8\xea\xe0")); // рубрика, in Windows-1251

    const Result<std::optional<RateCard>> read = RateCardFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.status().message()));
    QVERIFY(read->has_value());
    const RateCard &c = *read.value();
    // The sample card is kPerWordText with the job rubric named "Работа" and rounding to whole
    // roubles.
    QCOMPARE(c.toText(), QString(kPerWordText)
                             .replace(u"Ищу работу"_s, u"Работа"_s)
                             .replace(u"округление: копейка"_s, u"округление: рубль"_s));
    // The sample rubric list is read as Windows-1251 and split on CR LF.
    const QStringList rubrics = Cp1251::decode(TestFiles::read(examples + u"Рубрики.txt"_s)).split(u"\r\n"_s);
    QVERIFY(rubrics.contains(u"Авто"_s));
    // No warnings means that every rubric the card names is found, exactly, in the sample list.
    QCOMPARE(c.warnings(rubrics), QStringList());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so these tests run without a GUI.
QTEST_GUILESS_MAIN(TestRateCard)
#include "test_ratecard.moc"
