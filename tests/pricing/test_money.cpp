// Amounts of money in kopecks: what people type, what they read, exact sums,
// percentages and rounding.

#include "pricing/Money.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The parse rows show its value: 999 999 999 999,99 roubles, that is 99 999 999 999 999 kopecks.
constexpr qint64 kMax = Money::kMaxKopecks;
const QString kNbsp = u"\u00a0"_s;

// "1 234,50" with each blank a no-break space, as the display form groups.
QString nbsp(QString text)
{
    // Takes the text by value, so the caller's string is left as it is; every ASCII space becomes
    // U+00A0.
    return text.replace(u' ', kNbsp);
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void parseRefused_data();
    void parseRefused();
    void format_data();
    void format();
    void formatsReadBack();
    void sumsAreExact();
    void times_data();
    void times();
    void percent_data();
    void percent();
    void percentLeavingTheRange_data();
    void percentLeavingTheRange();
    void roundedToRoubles_data();
    void roundedToRoubles();
    void parsePercent_data();
    void parsePercent();
    void parsePercentRefused_data();
    void parsePercentRefused();
    void percentToString_data();
    void percentToString();
    void percentsReadBack();
};

// Accepted: a comma or full stop before one or two decimals, groups of three after a blank,
// no-break space or narrow no-break space, blanks around, a trailing "руб" or "руб." in any case
// with or without a blank, and leading zeros; one decimal means tens of kopecks, so "0,5" is 50.
void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("kopecks");
    QTest::addRow("roubles alone") << u"7"_s << qint64(700);
    QTest::addRow("comma") << u"6,75"_s << qint64(675);
    QTest::addRow("full stop") << u"6.75"_s << qint64(675);
    QTest::addRow("kopecks alone") << u"0,05"_s << qint64(5);
    QTest::addRow("one decimal") << u"0,5"_s << qint64(50);
    QTest::addRow("one decimal, full stop") << u"1234.5"_s << qint64(123450);
    QTest::addRow("grouped by a blank") << u"1 234,50"_s << qint64(123450);
    QTest::addRow("grouped by a blank, one decimal") << u"1 234,5"_s << qint64(123450);
    QTest::addRow("grouped by no-break spaces") << u"1\u00a0234,50"_s << qint64(123450);
    QTest::addRow("grouped by narrow no-break spaces") << u"1\u202f234,50"_s << qint64(123450);
    QTest::addRow("three groups, mixed separators") << u"12 345\u00a0678,90"_s << qint64(1234567890);
    QTest::addRow("grouped, no kopecks") << u"1 000"_s << qint64(100000);
    QTest::addRow("blanks around") << u"  6,75\t "_s << qint64(675);
    QTest::addRow("with руб.") << u"6,75 руб."_s << qint64(675);
    QTest::addRow("with руб, no blank") << u"6,75руб"_s << qint64(675);
    QTest::addRow("with РУБ.") << u"6,75 РУБ."_s << qint64(675);
    QTest::addRow("the display form") << u"1\u00a0234,50\u00a0руб."_s << qint64(123450);
    QTest::addRow("zero") << u"0"_s << qint64(0);
    QTest::addRow("zero with kopecks") << u"0,00"_s << qint64(0);
    QTest::addRow("leading zeros") << u"007"_s << qint64(700);
    // Both forms of the largest amount parse, so kMax itself lies inside the range.
    QTest::addRow("the largest, grouped") << u"999 999 999 999,99"_s << kMax;
    QTest::addRow("the largest, plain") << u"999999999999.99"_s << kMax;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, kopecks);
    const Result<Money> money = Money::parse(text);
    QVERIFY2(money.ok(), qPrintable(money.status().message()));
    // -> reads the Money out of the Result, which the QVERIFY2 above has checked.
    QCOMPARE(money->kopecks(), kopecks);
}

void TestMoney::parseRefused_data()
{
    QTest::addColumn<QString>("text");
    // subject is the name the message begins with, taken as given, lower case included.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    const QString notANumber = u"непонятна: ожидается сумма в рублях, например 6,75 или 1 234,50"_s;
    // Quotes the text trimmed of blanks, e.g. "abc" gives "Сумма «abc» непонятна: …".
    const auto garbage = [&](const char *name, const QString &text) {
        QTest::addRow("%s", name) << text << u"Сумма"_s << u"Сумма «%1» "_s.arg(text.trimmed()) + notANumber;
    };
    // Empty text, blanks only and "руб." with no number all count as no amount given.
    QTest::addRow("empty") << QString() << u"Сумма"_s << u"Сумма не указана"_s;
    QTest::addRow("blanks") << u" \t "_s << u"Сумма"_s << u"Сумма не указана"_s;
    QTest::addRow("руб. alone") << u"руб."_s << u"Сумма"_s << u"Сумма не указана"_s;
    // A minus, ASCII or U+2212, is refused as negative even before "0" and after a blank, and that
    // message quotes no text.
    QTest::addRow("negative") << u"-1"_s << u"цена"_s << u"цена не может быть отрицательной"_s;
    QTest::addRow("negative with kopecks")
        << u" -6,75"_s << u"Сумма"_s << u"Сумма не может быть отрицательной"_s;
    QTest::addRow("minus sign") << u"\u22126,75"_s << u"надбавка за рамку"_s
                                << u"надбавка за рамку не может быть отрицательной"_s;
    QTest::addRow("negative zero") << u"-0"_s << u"Сумма"_s << u"Сумма не может быть отрицательной"_s;
    // More than two decimals is refused even when the extra digit is a zero, so "6.750" does not
    // read as 6,75.
    QTest::addRow("three decimals") << u"6,755"_s << u"цена"_s
                                    << u"цена «6,755»: после запятой не больше двух цифр"_s;
    QTest::addRow("three decimals, the last zero")
        << u"6.750"_s << u"Сумма"_s << u"Сумма «6.750»: после запятой не больше двух цифр"_s;
    QTest::addRow("grouped, three decimals")
        << u"1 234,567"_s << u"Сумма"_s << u"Сумма «1 234,567»: после запятой не больше двух цифр"_s;
    garbage("letters", u"abc"_s);
    garbage("words", u"шесть рублей"_s);
    garbage("two decimal separators", u"6,75,5"_s);
    garbage("nothing after the comma", u"6,"_s);
    garbage("nothing before the comma", u",5"_s);
    // These shapes all get the same "непонятна" message: a full stop grouping, groups not of
    // three, doubled blanks, a blank before the comma, signs, exponents, non-ASCII digits, or a
    // letter after the number.
    garbage("full stop as a group separator", u"1.234,50"_s);
    garbage("group of two", u"12 34"_s);
    garbage("first group of four", u"1234 567"_s);
    garbage("two blanks between groups", u"1  234"_s);
    garbage("blank before the comma", u"1 ,50"_s);
    garbage("plus sign", u"+5"_s);
    garbage("percent", u"5 %"_s);
    garbage("exponent", u"1e3"_s);
    garbage("Arabic-Indic digit", u"\u0663"_s);
    garbage("letter after the kopecks", u"6,75р"_s);
    // Thirty digits then a letter is refused as not a number rather than as too large, while
    // twenty-three digits alone, below, is refused as too large.
    garbage("huge, then a letter", u"999999999999999999999999999999x"_s);
    // The message writes the largest amount in the display form, with no-break spaces.
    const QString tooLarge = u" слишком велика: не больше "_s + nbsp(u"999 999 999 999,99 руб."_s);
    QTest::addRow("a trillion") << u"1 000 000 000 000"_s << u"Сумма"_s
                                << u"Сумма «1 000 000 000 000»"_s + tooLarge;
    QTest::addRow("the largest and a kopeck")
        << u"1000000000000,00"_s << u"цена"_s << u"цена «1000000000000,00»"_s + tooLarge;
    QTest::addRow("beyond 64 bits") << u"99999999999999999999999"_s << u"Сумма"_s
                                    << u"Сумма «99999999999999999999999»"_s + tooLarge;
    // A text of 70 letters is quoted as its first 60 and an ellipsis.
    QTest::addRow("long text cut short")
        << QString(70, u'ж') << u"Сумма"_s << u"Сумма «"_s + QString(60, u'ж') + u"…» "_s + notANumber;
}

void TestMoney::parseRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, subject);
    QFETCH(QString, message);
    const Result<Money> money = Money::parse(text, subject);
    QVERIFY(!money.ok());
    QCOMPARE(money.status().message(), message);
}

void TestMoney::format_data()
{
    // plain is toString: no grouping, a comma, always two decimals; display is toDisplayString,
    // grouped by threes and followed by "руб.".
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("display");
    QTest::addRow("zero") << qint64(0) << u"0,00"_s << u"0,00 руб."_s;
    QTest::addRow("five kopecks") << qint64(5) << u"0,05"_s << u"0,05 руб."_s;
    QTest::addRow("fifty kopecks") << qint64(50) << u"0,50"_s << u"0,50 руб."_s;
    QTest::addRow("6,75") << qint64(675) << u"6,75"_s << u"6,75 руб."_s;
    QTest::addRow("whole roubles") << qint64(700) << u"7,00"_s << u"7,00 руб."_s;
    QTest::addRow("three digits") << qint64(99999) << u"999,99"_s << u"999,99 руб."_s;
    QTest::addRow("four digits") << qint64(123450) << u"1234,50"_s << u"1 234,50 руб."_s;
    QTest::addRow("a thousand") << qint64(100000) << u"1000,00"_s << u"1 000,00 руб."_s;
    QTest::addRow("five digits") << qint64(3000000) << u"30000,00"_s << u"30 000,00 руб."_s;
    QTest::addRow("seven digits") << qint64(123456789) << u"1234567,89"_s << u"1 234 567,89 руб."_s;
    QTest::addRow("the largest") << kMax << u"999999999999,99"_s << u"999 999 999 999,99 руб."_s;
    QTest::addRow("negative") << qint64(-123450) << u"-1234,50"_s << u"-1 234,50 руб."_s;
    QTest::addRow("negative kopecks") << qint64(-5) << u"-0,05"_s << u"-0,05 руб."_s;
    // The smallest qint64, −9 223 372 036 854 775 808 kopecks, lies far outside kMax, yet
    // fromKopecks takes it and both forms write it in full.
    QTest::addRow("the smallest qint64") << std::numeric_limits<qint64>::min() << u"-92233720368547758,08"_s
                                         << u"-92 233 720 368 547 758,08 руб."_s;
}

void TestMoney::format()
{
    QFETCH(qint64, kopecks);
    QFETCH(QString, plain);
    QFETCH(QString, display);
    const Money money = Money::fromKopecks(kopecks);
    QCOMPARE(money.toString(), plain);
    // nbsp turns each blank of the expected display, between groups and before "руб.", into a
    // no-break space.
    QCOMPARE(money.toDisplayString(), nbsp(display));
}

// Every amount in the range, written either way, reads back as itself.
void TestMoney::formatsReadBack()
{
    QRandomGenerator random(675);
    for (int n = 0; n < 20000; ++n) {
        // Short amounts as often as long ones.
        const qint64 limit = qint64(1) << random.bounded(1, 47);
        const Money money = Money::fromKopecks(qMin(random.bounded(limit), kMax));
        const Result<Money> plain = Money::parse(money.toString());
        const Result<Money> display = Money::parse(money.toDisplayString());
        QVERIFY2(plain.ok() && plain.value() == money, qPrintable(money.toString()));
        QVERIFY2(display.ok() && display.value() == money, qPrintable(money.toDisplayString()));
    }
    QCOMPARE(Money::parse(Money::fromKopecks(kMax).toDisplayString())->kopecks(), kMax);
}

void TestMoney::sumsAreExact()
{
    // 0,10 + 0,20 is exactly 0,30, as kopecks are whole numbers.
    const Money ten = Money::parse(u"0,10"_s).value();
    const Money twenty = Money::parse(u"0,20"_s).value();
    QCOMPARE(ten + twenty, Money::parse(u"0,30"_s).value());

    // A default Money is zero; 100 000 × 10 + 100 000 × 20 kopecks make 3 000 000 kopecks, 30 000
    // roubles.
    Money sum;
    for (int i = 0; i < 100000; ++i)
        sum += ten;
    for (int i = 0; i < 100000; ++i)
        sum += twenty;
    QCOMPARE(sum.kopecks(), qint64(3000000));
    QCOMPARE(sum.toDisplayString(), nbsp(u"30 000,00 руб."_s));
    QCOMPARE(sum, Money::fromRoubles(30000));

    // Taking away 100 000 × 20 kopecks leaves 1 000 000 kopecks, 10 000 roubles.
    for (int i = 0; i < 100000; ++i)
        sum -= twenty;
    QCOMPARE(sum, Money::fromRoubles(10000));
}

void TestMoney::times_data()
{
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<qint64>("factor");
    // inRange false means times returns no value; product is then unused.
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<qint64>("product");
    QTest::addRow("15 words at 0,25") << qint64(25) << qint64(15) << true << qint64(375);
    QTest::addRow("by zero") << kMax << qint64(0) << true << qint64(0);
    QTest::addRow("the largest, once") << kMax << qint64(1) << true << kMax;
    QTest::addRow("negative factor") << qint64(25) << qint64(-2) << true << qint64(-50);
    // 11 111 111 111 111 × 9 is exactly kMax, so the upper bound is inclusive.
    QTest::addRow("up to the largest")
        << qint64(11111111111111) << qint64(9) << true << qint64(99999999999999);
    QTest::addRow("the largest, twice") << kMax << qint64(2) << false << qint64(0);
    // kMax + 1 times one overflows nothing, yet has no value: a product above kMax is refused even
    // without overflow.
    QTest::addRow("a kopeck past the largest") << kMax + 1 << qint64(1) << false << qint64(0);
    QTest::addRow("below the smallest") << -kMax << qint64(2) << false << qint64(0);
    QTest::addRow("beyond 64 bits") << qint64(1) << std::numeric_limits<qint64>::max() << false << qint64(0);
    QTest::addRow("overflowing 64 bits")
        << qint64(3) << std::numeric_limits<qint64>::max() / 2 << false << qint64(0);
    // A wrapped product of 0 would lie in range, so this row fails unless the overflow itself is
    // caught.
    QTest::addRow("wrapping to a small product")
        << (qint64(1) << 62) << qint64(4) << false << qint64(0); // 2^64 wraps to 0
}

void TestMoney::times()
{
    QFETCH(qint64, kopecks);
    QFETCH(qint64, factor);
    QFETCH(bool, inRange);
    QFETCH(qint64, product);
    const std::optional<Money> result = Money::fromKopecks(kopecks).times(factor);
    QCOMPARE(result.has_value(), inRange);
    if (inRange)
        QCOMPARE(result->kopecks(), product);
}

void TestMoney::percent_data()
{
    QTest::addColumn<qint64>("kopecks");
    // Basis points: 10 000 is 100 %, 1 is 0,01 %.
    QTest::addColumn<qint64>("basisPoints");
    QTest::addColumn<qint64>("share");
    // The share is kopecks × basis points ÷ 10 000, rounded half away from zero: 1000 × 1000 ÷ 10
    // 000 = 100, and 675 × 5000 ÷ 10 000 = 337,5 → 338.
    QTest::addRow("10 %% of 10,00") << qint64(1000) << qint64(1000) << qint64(100);
    QTest::addRow("50 %% of 6,75: 3,375 up") << qint64(675) << qint64(5000) << qint64(338);
    QTest::addRow("10 %% of 6,75: 0,675 up") << qint64(675) << qint64(1000) << qint64(68);
    QTest::addRow("15 %% of 20,25: 3,0375 up") << qint64(2025) << qint64(1500) << qint64(304);
    QTest::addRow("10 %% of 20,25: 2,025 up") << qint64(2025) << qint64(1000) << qint64(203);
    QTest::addRow("10 %% of 20,24: 2,024 down") << qint64(2024) << qint64(1000) << qint64(202);
    QTest::addRow("half a kopeck up") << qint64(1) << qint64(5000) << qint64(1);
    QTest::addRow("just under half a kopeck") << qint64(1) << qint64(4999) << qint64(0);
    // 3 × 1250 ÷ 10 000 = 0,375 → 0, while 4 × 1250 ÷ 10 000 = 0,5 → 1.
    QTest::addRow("12,5 %% of 0,03") << qint64(3) << qint64(1250) << qint64(0);
    QTest::addRow("12,5 %% of 0,04") << qint64(4) << qint64(1250) << qint64(1);
    QTest::addRow("0,01 %% of 50,00") << qint64(5000) << qint64(1) << qint64(1);
    QTest::addRow("0,01 %% of 49,99") << qint64(4999) << qint64(1) << qint64(0);
    QTest::addRow("of nothing") << qint64(0) << qint64(5000) << qint64(0);
    QTest::addRow("none") << qint64(12345) << qint64(0) << qint64(0);
    QTest::addRow("all") << qint64(12345) << qint64(10000) << qint64(12345);
    // Above 100 % is allowed while the share stays in range: 200 % of 123,45 is 246,90.
    QTest::addRow("twice") << qint64(12345) << qint64(20000) << qint64(24690);
    QTest::addRow("all of the largest") << kMax << qint64(10000) << kMax;
    QTest::addRow("33,33 %% of the largest")
        << kMax << qint64(3333) << qint64(33330000000000); // 33 329 999 999 999,6667 up
    // Negative halves round away from zero too: −337,5 → −338.
    QTest::addRow("negative, half away from zero") << qint64(-675) << qint64(5000) << qint64(-338);
    QTest::addRow("negative, under half") << qint64(-1) << qint64(4999) << qint64(0);
}

void TestMoney::percent()
{
    QFETCH(qint64, kopecks);
    QFETCH(qint64, basisPoints);
    QFETCH(qint64, share);
    const std::optional<Money> result = Money::fromKopecks(kopecks).percent(basisPoints);
    QVERIFY(result.has_value());
    QCOMPARE(result->kopecks(), share);
}

void TestMoney::percentLeavingTheRange_data()
{
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<qint64>("basisPoints");
    // 10 001 ÷ 10 000 of kMax exceeds kMax, so no value.
    QTest::addRow("100,01 %% of the largest") << kMax << qint64(10001);
    // kMax / 2 + 1 is 50 000 000 000 000; twice that is kMax + 1.
    QTest::addRow("twice half the largest and a kopeck") << kMax / 2 + 1 << qint64(20000);
    QTest::addRow("negative, below the smallest") << -kMax << qint64(10001);
    // These products overflow 64 bits; the result must be no value rather than a wrapped one.
    QTest::addRow("the largest qint64 of itself")
        << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
    QTest::addRow("the smallest qint64 of the largest")
        << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
}

void TestMoney::percentLeavingTheRange()
{
    QFETCH(qint64, kopecks);
    QFETCH(qint64, basisPoints);
    QCOMPARE(Money::fromKopecks(kopecks).percent(basisPoints), std::nullopt);
}

void TestMoney::roundedToRoubles_data()
{
    // Half away from zero to whole roubles: 1,49 → 1,00, 1,50 → 2,00.
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<qint64>("rounded");
    QTest::addRow("zero") << qint64(0) << qint64(0);
    QTest::addRow("49 kopecks down") << qint64(49) << qint64(0);
    QTest::addRow("50 kopecks up") << qint64(50) << qint64(100);
    QTest::addRow("whole") << qint64(100) << qint64(100);
    QTest::addRow("1,49 down") << qint64(149) << qint64(100);
    QTest::addRow("1,50 up") << qint64(150) << qint64(200);
    QTest::addRow("6,75 up") << qint64(675) << qint64(700);
    QTest::addRow("123,45 down") << qint64(12345) << qint64(12300);
    QTest::addRow("123,50 up") << qint64(12350) << qint64(12400);
    // kMax ends in 99 kopecks and rounds up to 10^14 kopecks, one past kMax, so the rounded result
    // may leave the range.
    QTest::addRow("the largest up") << kMax << kMax + 1;
    QTest::addRow("negative, 50 away from zero") << qint64(-50) << qint64(-100);
    QTest::addRow("negative, 49 to zero") << qint64(-49) << qint64(0);
    QTest::addRow("negative, 1,51") << qint64(-151) << qint64(-200);
}

void TestMoney::roundedToRoubles()
{
    QFETCH(qint64, kopecks);
    QFETCH(qint64, rounded);
    QCOMPARE(Money::fromKopecks(kopecks).roundedToRoubles().kopecks(), rounded);
}

void TestMoney::parsePercent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("basisPoints");
    QTest::addRow("whole") << u"10"_s << qint64(1000);
    QTest::addRow("one decimal") << u"12,5"_s << qint64(1250);
    QTest::addRow("two decimals, full stop") << u"12.50"_s << qint64(1250);
    QTest::addRow("a hundredth") << u"0,01"_s << qint64(1);
    QTest::addRow("zero") << u"0"_s << qint64(0);
    QTest::addRow("all") << u"100"_s << qint64(10000);
    QTest::addRow("blanks around") << u" 50 "_s << qint64(5000);
    // Grouping is accepted here as in amounts, and 1000 % is exactly the max passed to parse, so
    // the bound is inclusive.
    QTest::addRow("the largest allowed") << u"1 000"_s << qint64(100000);
}

void TestMoney::parsePercent()
{
    QFETCH(QString, text);
    QFETCH(qint64, basisPoints);
    // Percent::parse takes the subject for its messages and the largest allowed value in basis
    // points, here 100 000, that is 1000 %.
    const Result<qint64> parsed = Percent::parse(text, u"надбавка", 100000);
    QVERIFY2(parsed.ok(), qPrintable(parsed.status().message()));
    QCOMPARE(parsed.value(), basisPoints);
}

void TestMoney::parsePercentRefused_data()
{
    QTest::addColumn<QString>("text");
    // max is in basis points; the message writes it as a percent, e.g. 1250 as "12,5 %".
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QString>("message");
    QTest::addRow("empty") << QString() << qint64(10000) << u"скидка не указана"_s;
    QTest::addRow("negative") << u"-5"_s << qint64(10000) << u"скидка не может быть отрицательной"_s;
    QTest::addRow("three decimals") << u"12,345"_s << qint64(10000)
                                    << u"скидка «12,345»: после запятой не больше двух цифр"_s;
    QTest::addRow("words") << u"десять"_s << qint64(10000)
                           << u"скидка «десять» непонятна: ожидается число процентов, например 10 или 12,5"_s;
    // The percent sign itself is not accepted.
    QTest::addRow("with the sign") << u"10 %"_s << qint64(10000)
                                   << u"скидка «10 %» непонятна: ожидается число процентов, например 10 или "
                                      u"12,5"_s;
    QTest::addRow("a hundredth over 100")
        << u"100,01"_s << qint64(10000) << u"скидка «100,01» слишком велика: не больше 100 %"_s;
    QTest::addRow("over 1000") << u"1001"_s << qint64(100000)
                               << u"скидка «1001» слишком велика: не больше 1000 %"_s;
    QTest::addRow("over 12,5") << u"12,51"_s << qint64(1250)
                               << u"скидка «12,51» слишком велика: не больше 12,5 %"_s;
}

void TestMoney::parsePercentRefused()
{
    QFETCH(QString, text);
    QFETCH(qint64, max);
    QFETCH(QString, message);
    const Result<qint64> parsed = Percent::parse(text, u"скидка", max);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.status().message(), message);
}

void TestMoney::percentToString_data()
{
    QTest::addColumn<qint64>("basisPoints");
    QTest::addColumn<QString>("text");
    // Shortest form with a comma: trailing zero decimals are dropped, so 1250 → "12,5", 1000 →
    // "10", 10 → "0,1".
    QTest::addRow("whole") << qint64(1000) << u"10"_s;
    QTest::addRow("one") << qint64(100) << u"1"_s;
    QTest::addRow("a hundred") << qint64(10000) << u"100"_s;
    QTest::addRow("one decimal") << qint64(1250) << u"12,5"_s;
    QTest::addRow("two decimals") << qint64(1225) << u"12,25"_s;
    QTest::addRow("a tenth") << qint64(10) << u"0,1"_s;
    QTest::addRow("a hundredth") << qint64(1) << u"0,01"_s;
    QTest::addRow("zero") << qint64(0) << u"0"_s;
    QTest::addRow("ten hundredths over 100") << qint64(10010) << u"100,1"_s;
}

void TestMoney::percentToString()
{
    QFETCH(qint64, basisPoints);
    QFETCH(QString, text);
    QCOMPARE(Percent::toString(basisPoints), text);
}

void TestMoney::percentsReadBack()
{
    // All 100 001 values from 0 to 1000 % read back as themselves.
    for (qint64 basisPoints = 0; basisPoints <= 100000; ++basisPoints) {
        const Result<qint64> parsed = Percent::parse(Percent::toString(basisPoints), u"надбавка", 100000);
        QVERIFY2(parsed.ok() && parsed.value() == basisPoints, qPrintable(Percent::toString(basisPoints)));
    }
}

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
