// The line told while an ad is typed, and the rate card it is priced by as the
// file is now.

#include "pricing/AdSummary.h"
#include "pricing/RateCardWatch.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// First 25 words 6,75 руб., each further word 0,25; from 3 insertions 10 % off;
// "Работа" free; at most 20 characters.
const QString kCard = u"цена: 0,25\nминимум: 6,75 за 25\nскидка: от 3 выходов 10 %\n"
                      u"рубрика Работа: бесплатно\nпредел: 20 знаков\n"_s;

// "руб." stands after a no-break space, as amounts are shown.
QString rub(const char16_t *amount)
{
    // E.g. rub(u"6,75") gives "6,75", a no-break space and "руб.".
    return QString::fromUtf16(amount) + u"\u00A0руб."_s;
}

} // namespace

class TestAdSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
    void watchFollowsTheFile();
};

void TestAdSummary::line_data()
{
    // card is either the word "none", which line() turns into no rate card at all, or kCard's text
    // for RateCard::parse.
    QTest::addColumn<QString>("card"); // "none", or the card's text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rubric");
    QTest::addColumn<int>("insertions");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("overLimit");
    const QString ad = u"Продам гараж"_s; // 2 words, 12 characters
    // "а а … а": thirty one-letter words and 29 blanks, hence 59 characters.
    QString thirty;                       // 30 words, 59 characters
    for (int i = 0; i < 30; ++i)
        thirty += i ? u" а"_s : u"а"_s;

    // With no card the line carries only the counts, whatever the rubric and the insertions.
    QTest::addRow("no card") << u"none"_s << ad << u"Авто"_s << 3 << u"Слов: 2, знаков: 12"_s << false;
    // Two words are under the 25 that the minimum covers, so one insertion costs 6,75.
    QTest::addRow("one insertion, the minimum")
        << kCard << ad << u"Авто"_s << 1 << u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75") << false;
    // Two insertions cost 2 × 6,75 = 13,50; the discount starts only from three.
    QTest::addRow("two insertions, no discount")
        << kCard << ad << u"Авто"_s << 2
        << u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75") + u" · 2 выхода "_s + rub(u"13,50") << false;
    // 20,25 less 10 % (2,025, a half up: 2,03).
    QTest::addRow("three insertions, 10 %% off")
        << kCard << ad << u"Авто"_s << 3
        << u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75") + u" · 3 выхода "_s + rub(u"18,22") << false;
    // 33,75 less 3,375 (3,38).
    QTest::addRow("five insertions") << kCard << ad << u"Авто"_s << 5
                                     << u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75") +
                                            u" · 5 выходов "_s + rub(u"30,37")
                                     << false;
    // Zero insertions still shows the price of one, and no total.
    QTest::addRow("no count of insertions")
        << kCard << ad << u"Авто"_s << 0 << u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75") << false;
    // 6,75 + 5 × 0,25; 59 characters, 39 over the limit.
    QTest::addRow("over the minimum and the limit")
        << kCard << thirty << u"Авто"_s << 1
        << u"Слов: 30, знаков: 59 — на 39 знаков больше предела · 1 выход "_s + rub(u"8,00") << true;
    // "Продам гараж, сарай!" is 20 characters, exactly the card's limit; one more "!" makes 21,
    // and the line says by how many, with "знак" for a single one.
    QTest::addRow("one character over")
        << kCard << u"Продам гараж, сарай!"_s + u"!"_s << u"Авто"_s << 1
        << u"Слов: 3, знаков: 21 — на 1 знак больше предела · 1 выход "_s + rub(u"6,75") << true;
    QTest::addRow("exactly at the limit") << kCard << u"Продам гараж, сарай!"_s << u"Авто"_s << 1
                                          << u"Слов: 3, знаков: 20 · 1 выход "_s + rub(u"6,75") << false;
    // The free rubric shows "бесплатно" in place of any price, and no insertions.
    QTest::addRow("free rubric") << kCard << ad << u"Работа"_s << 3 << u"Слов: 2, знаков: 12 · бесплатно"_s
                                 << false;
    // Even an empty text costs the minimum for 25 words.
    QTest::addRow("empty text") << kCard << QString() << u"Авто"_s << 1
                                << u"Слов: 0, знаков: 0 · 1 выход "_s + rub(u"6,75") << false;
}

void TestAdSummary::line()
{
    QFETCH(QString, card);
    QFETCH(QString, text);
    QFETCH(QString, rubric);
    QFETCH(int, insertions);
    QFETCH(QString, expected);
    QFETCH(bool, overLimit);
    // Starts as a successful result holding no card, which is what the "none" rows give
    // summariseAd; a card that fails to parse stops the row with the parser's message.
    Result<std::optional<RateCard>> rates{std::optional<RateCard>()};
    if (card != u"none"_s) {
        const Result<RateCard> parsed = RateCard::parse(card);
        QVERIFY2(parsed.ok(), qPrintable(parsed.status().message()));
        rates = std::optional<RateCard>(parsed.value());
    }
    const AdSummary summary = summariseAd(text, rubric, insertions, rates);
    QCOMPARE(summary.line, expected);
    QCOMPARE(summary.overLimit, overLimit);
    // No row here has an error in its card, so detail stays empty.
    QCOMPARE(summary.detail, QString());
}

// The watch reads the file again when it changed, in place or replaced, and
// follows the working folder; a bad card shows no prices and says why.
void TestAdSummary::watchFollowsTheFile()
{
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    RateCardWatch watch;
    // Each call asks the watch for its current card, so each comparison below sees what the file
    // holds at that moment.
    auto priceOf = [&] {
        const Result<std::optional<RateCard>> &card = watch.current();
        return summariseAd(u"Продам гараж"_s, u"Авто"_s, 1, card);
    };
    // No rate card file yet, so counts only.
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12"_s);

    // A card with only a price per word: 2 words × 1,00 = 2,00; asked twice in a row, the answer
    // is the same.
    QVERIFY(writeCp1251(u"Тарифы.txt"_s, u"цена: 1,00\r\n"_s));
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"2,00"));
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"2,00"));

    // Edited in place, the same size.
    QFile file(u"Тарифы.txt"_s);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Windows-1251 takes one byte per character, so "цена: " is six bytes and byte 6 is the
    // price's first digit; writing "3" makes "цена: 3,00" of the same size, and 2 × 3,00 = 6,00.
    QVERIFY(file.seek(6));
    QCOMPARE(file.write("3"), 1);
    file.close();
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,00"));

    QVERIFY(writeCp1251(u"Тарифы.txt"_s, u"цена: -1\r\n"_s));
    const AdSummary bad = priceOf();
    // A negative price makes the whole card fail: the line drops prices and says so, and detail
    // names the file and the line.
    QCOMPARE(bad.line, u"Слов: 2, знаков: 12 · тарифы с ошибкой, цены не показаны"_s);
    QCOMPARE(bad.detail, u"Тарифы «Тарифы.txt», строка 1: цена не может быть отрицательной"_s);

    QVERIFY(QDir().mkdir(u"другая"_s));
    QVERIFY(writeCp1251(u"другая/Тарифы.txt"_s, u"цена: 0,50\r\n"_s));
    // Once the working folder changes, the watch reads "другая/Тарифы.txt": 2 × 0,50 = 1,00.
    QVERIFY(QDir::setCurrent(u"другая"_s));
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"1,00"));
    QVERIFY(QDir::setCurrent(u".."_s));

    // With the file gone, the summary is again without prices, as with no card.
    QVERIFY(QFile::remove(u"Тарифы.txt"_s));
    QCOMPARE(priceOf().line, u"Слов: 2, знаков: 12"_s);
}

QTEST_GUILESS_MAIN(TestAdSummary)
#include "test_adsummary.moc"
