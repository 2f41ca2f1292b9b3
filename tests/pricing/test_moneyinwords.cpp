// Amounts written out in words for receipts: the agreement of "рубль",
// "тысяча", "миллион", "миллиард" and "копейка" with their numbers, teens,
// zero, negative amounts and the largest amount the program handles.

#include "pricing/MoneyInWords.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each `_data` slot fills a table of named rows, and the slot of the same name without the suffix
// runs once per row, fetching the row's columns by name with QFETCH.
class TestMoneyInWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void agreement_data();
    void agreement();
};

void TestMoneyInWords::words_data()
{
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<QString>("expected");
    // The expected text is a char16_t literal turned into a QString with fromUtf16, so the
    // Cyrillic reaches the comparison exactly as written. The row name is the amount as a receipt
    // prints it.
    const auto row = [](const char *name, qint64 kopecks, const char16_t *expected) {
        QTest::newRow(name) << kopecks << QString::fromUtf16(expected);
    };
    // The examples a receipt must show exactly.
    row("121,50", 12150, u"сто двадцать один рубль 50 копеек");
    // 2002 needs two different forms of two: "две" before the feminine "тысячи" and "два" before
    // "рубля". The rouble noun agrees with the last group, 002, not with the thousands.
    row("2002,00", 200200, u"две тысячи два рубля 00 копеек");
    row("5,00", 500, u"пять рублей 00 копеек");
    // Zero roubles take the "many" form "рублей", and kopecks are always printed as two digits, so
    // 0 kopecks print as "00".
    row("0,00", 0, u"ноль рублей 00 копеек");
    // Roubles: one, few, many, and the teens that always take "рублей".
    row("1", 100, u"один рубль 00 копеек");
    row("2", 200, u"два рубля 00 копеек");
    row("3", 300, u"три рубля 00 копеек");
    row("4", 400, u"четыре рубля 00 копеек");
    row("10", 1000, u"десять рублей 00 копеек");
    row("11", 1100, u"одиннадцать рублей 00 копеек");
    row("12", 1200, u"двенадцать рублей 00 копеек");
    // 11 to 14 end in 1 to 4 but take "рублей", so agreement must look at the last two digits and
    // not only the last one.
    row("13", 1300, u"тринадцать рублей 00 копеек");
    row("14", 1400, u"четырнадцать рублей 00 копеек");
    row("15", 1500, u"пятнадцать рублей 00 копеек");
    row("19", 1900, u"девятнадцать рублей 00 копеек");
    row("20", 2000, u"двадцать рублей 00 копеек");
    row("21", 2100, u"двадцать один рубль 00 копеек");
    row("22", 2200, u"двадцать два рубля 00 копеек");
    row("40", 4000, u"сорок рублей 00 копеек");
    row("99", 9900, u"девяносто девять рублей 00 копеек");
    // Hundreds, with a teen after them.
    row("100", 10000, u"сто рублей 00 копеек");
    row("111", 11100, u"сто одиннадцать рублей 00 копеек");
    row("112", 11200, u"сто двенадцать рублей 00 копеек");
    row("200", 20000, u"двести рублей 00 копеек");
    // 301 ends in 01, so it takes the "one" form "рубль" even though the number as a whole is
    // large.
    row("301", 30100, u"триста один рубль 00 копеек");
    row("444", 44400, u"четыреста сорок четыре рубля 00 копеек");
    row("569", 56900, u"пятьсот шестьдесят девять рублей 00 копеек");
    row("678", 67800, u"шестьсот семьдесят восемь рублей 00 копеек");
    row("790", 79000, u"семьсот девяносто рублей 00 копеек");
    row("857", 85700, u"восемьсот пятьдесят семь рублей 00 копеек");
    row("999", 99900, u"девятьсот девяносто девять рублей 00 копеек");
    // Thousands are feminine.
    row("1000", 100000, u"одна тысяча рублей 00 копеек");
    row("1001", 100100, u"одна тысяча один рубль 00 копеек");
    // 3000 roubles: the thousands group (3) takes "тысячи", but the units group is 000, so the
    // rouble noun takes the "many" form "рублей".
    row("3000", 300000, u"три тысячи рублей 00 копеек");
    row("5000", 500000, u"пять тысяч рублей 00 копеек");
    row("11000", 1100000, u"одиннадцать тысяч рублей 00 копеек");
    row("12002", 1200200, u"двенадцать тысяч два рубля 00 копеек");
    // 21 thousand keeps the feminine "одна" inside a compound number, and "тысяча" agrees with the
    // 1 at its end.
    row("21000", 2100000, u"двадцать одна тысяча рублей 00 копеек");
    row("22000", 2200000, u"двадцать две тысячи рублей 00 копеек");
    row("111111", 11111100, u"сто одиннадцать тысяч сто одиннадцать рублей 00 копеек");
    row("234567,89", 23456789, u"двести тридцать четыре тысячи пятьсот шестьдесят семь рублей 89 копеек");
    // Millions and milliards are masculine.
    row("1 000 000", 100000000, u"один миллион рублей 00 копеек");
    row("2 000 000", 200000000, u"два миллиона рублей 00 копеек");
    // In 5 001 000 each group agrees with its own noun: "миллионов" with 5, "тысяча" with 1, and
    // "рублей" with the empty units group.
    row("5 001 000", 500100000, u"пять миллионов одна тысяча рублей 00 копеек");
    row("11 000 000", 1100000000, u"одиннадцать миллионов рублей 00 копеек");
    row("21 002 001", 2100200100, u"двадцать один миллион две тысячи один рубль 00 копеек");
    row("1 000 000 000", 100000000000, u"один миллиард рублей 00 копеек");
    // In 2 000 000 002 the millions and thousands groups are zero, so they are left out entirely
    // and not spoken as "ноль миллионов".
    row("2 000 000 002", 200000000200, u"два миллиарда два рубля 00 копеек");
    row("14 000 000 000", 1400000000000, u"четырнадцать миллиардов рублей 00 копеек");
    // The expected text shows the largest amount as 999 999 999 999 roubles 99 kopecks: every
    // group of three digits is at its top value.
    row("the maximum", Money::kMaxKopecks,
        u"девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
        u"девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 99 копеек");
    // Kopecks: two digits and the agreeing noun.
    row("0,01", 1, u"ноль рублей 01 копейка");
    row("0,02", 2, u"ноль рублей 02 копейки");
    row("1,04", 104, u"один рубль 04 копейки");
    row("2,05", 205, u"два рубля 05 копеек");
    row("3,10", 310, u"три рубля 10 копеек");
    // 11 kopecks take "копеек", so the teens rule applies to kopecks as well.
    row("4,11", 411, u"четыре рубля 11 копеек");
    row("7,12", 712, u"семь рублей 12 копеек");
    row("8,14", 814, u"восемь рублей 14 копеек");
    row("9,21", 921, u"девять рублей 21 копейка");
    row("10,22", 1022, u"десять рублей 22 копейки");
    row("10,99", 1099, u"десять рублей 99 копеек");
    // Negative amounts.
    row("-5,02", -502, u"минус пять рублей 02 копейки");
    // Minus one kopeck still says "минус" although the roubles are zero, so the sign comes from
    // the whole kopeck count and not from the rouble part.
    row("-0,01", -1, u"минус ноль рублей 01 копейка");
    row("-1001,21", -100121, u"минус одна тысяча один рубль 21 копейка");
    // The most negative amount tested is minus the maximum, so both ends of the range are spelled
    // with the same words.
    row("minus the maximum", -Money::kMaxKopecks,
        u"минус девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
        u"девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 99 копеек");
}

void TestMoneyInWords::words()
{
    QFETCH(qint64, kopecks);
    QFETCH(QString, expected);
    // The amount is built from whole kopecks, so each row fixes both the rouble part and the
    // two-digit kopeck part exactly.
    QCOMPARE(moneyInWords(Money::fromKopecks(kopecks)), expected);
}

void TestMoneyInWords::agreement_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    // Each count is paired with the name of the form it must pick. 111 and 1011 end in 11 and take
    // "many", while 101 and 1021 end in 01 and 21 and take "one", so only the last two digits
    // decide.
    const QList<std::pair<qint64, const char *>> rows = {
        {0, "many"},   {1, "one"},     {2, "few"},    {4, "few"},  {5, "many"},  {11, "many"},
        {12, "many"},  {14, "many"},   {21, "one"},   {24, "few"}, {101, "one"}, {111, "many"},
        {112, "many"}, {1011, "many"}, {1021, "one"}, {-1, "one"}, {-3, "few"},  {-13, "many"}};
    // Each row is named after its count, formatted with printf-style %lld.
    for (const auto &[count, expected] : rows)
        QTest::addRow("%lld", count) << count << QString::fromLatin1(expected);
}

void TestMoneyInWords::agreement()
{
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    // agreeWithCount returns one of the three strings it is given, so passing the form names
    // themselves shows which form was chosen. Negative counts choose by their absolute value: -1
    // gives "one", -3 "few" and -13 "many".
    QCOMPARE(agreeWithCount(count, u"one"_s, u"few"_s, u"many"_s), expected);
}

// QTEST_APPLESS_MAIN runs the test class without creating an application object, which is enough
// because these slots only build strings.
QTEST_APPLESS_MAIN(TestMoneyInWords)
#include "test_moneyinwords.moc"
