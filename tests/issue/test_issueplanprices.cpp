// The issue plan priced by the working folder's rate card: each printed ad at
// one insertion's price, the sums of the rubrics and of the issue, the ads
// over the length limit, and a card that cannot be read or cannot price.

#include "issue/IssuePlan.h"
#include "pricing/RateCardFile.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// n words of five letters each: 6n − 1 characters with blanks.
QString words(int n)
{
    QStringList text;
    for (int i = 0; i < n; ++i)
        text << u"слово"_s;
    return text.join(u' ');
}

// An amount as the plan shows it.
QString rub(const QString &amount)
{
    return amount + u"\u00A0руб."_s;
}

// Per word, 6,75 for the first 25 words and 0,25 each further one; a free
// rubric; a rubric at 0,50 a word (with the card's minimum); 200 characters
// at most.
const QString kCard = u"единица: слово\n"
                      u"цена: 0,25\n"
                      u"минимум: 6,75 за 25\n"
                      u"рубрика Ищу работу: бесплатно\n"
                      u"рубрика Знакомства: цена 0,50\n"
                      u"предел: 200 знаков\n"_s;

// Знакомства is listed twice: its ads are printed, and paid for, twice.
const QString kRubrics = u"Продам\r\nИщу работу\r\nЗнакомства\r\nЗнакомства"_s;

const QStringList kAds = {
    u"2|Продам дом срочно|Продам|"_s,        // 3 words: the minimum, 6,75
    u"1|"_s + words(30) + u"|Продам|"_s,     // 6,75 + 5 × 0,25 = 8,00
    u"3|"_s + words(30) + u"|Ищу работу|"_s, // free: 0,00
    u"2|"_s + words(10) + u"|Знакомства|"_s, // the minimum, 6,75
    u"2|"_s + words(27) + u"|Знакомства|"_s, // 6,75 + 2 × 0,50 = 7,75
    u"2|"_s + words(40) + u"|Продам|"_s,     // 6,75 + 15 × 0,25 = 10,50; 239 characters
};

} // namespace

class TestIssuePlanPrices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pricedPlan();
    void pricedText();
    void noCardText();
    void unpriced_data();
    void unpriced();
    void sumsAreExact();
    void pricesByRubricAndUnits();

private:
    // Lays down the rubric list, the ads file, a template and, unless
    // card is null, the rate card; loads the ads and makes the plan as the
    // preview does.
    IssuePlan::Plan plan(const QString &rubrics, const QStringList &ads, const QString *card);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<Workspace> m_workspace;
};

void TestIssuePlanPrices::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_workspace = std::make_unique<Workspace>();
}

void TestIssuePlanPrices::cleanup()
{
    m_workspace.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

IssuePlan::Plan TestIssuePlanPrices::plan(const QString &rubrics, const QStringList &ads, const QString *card)
{
    [&] {
        QVERIFY(writeCp1251(u"Рубрики.txt"_s, rubrics));
        QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
        QVERIFY(write(u"Шаблон.doc"_s, "{\\rtf1 }"));
        if (card)
            QVERIFY(writeCp1251(RateCardFile::fileName(), *card));
        QVERIFY(m_workspace->loadAds().ok());
    }();
    return IssuePlan::make(m_workspace->ads().ads(), m_workspace->files(), m_workspace->rateCard());
}

void TestIssuePlanPrices::pricedPlan()
{
    const IssuePlan::Plan made = plan(kRubrics, kAds, &kCard);
    QVERIFY(made.priced);
    QCOMPARE(made.prices.size(), size_t(kAds.size()));
    const QList<qint64> prices = {675, 800, 0, 675, 775, 1050};
    for (int ad = 0; ad < kAds.size(); ++ad)
        QCOMPARE(made.prices[size_t(ad)].kopecks(), prices[ad]);
    QList<qint64> sums;
    for (const IssuePlan::Section &section : made.sections)
        sums << section.price.kopecks();
    QCOMPARE(sums, (QList<qint64>{2525, 0, 1450, 1450}));
    QCOMPARE(made.price.kopecks(), 5425);

    QList<int> kinds;
    for (const IssuePlan::Problem &problem : made.problems) {
        kinds << problem.kind;
        QVERIFY(!problem.stopsBuild());
    }
    QCOMPARE(kinds,
             (QList<int>{IssuePlan::Problem::AdOverLengthLimit, IssuePlan::Problem::RubricListedTwice}));
    QCOMPARE(made.problems[0].ad, 5);
    QCOMPARE(made.problems[0].message,
             u"Объявление в строке 6 длиннее предела тарифов: знаков 239 при пределе 200, лишних 39"_s);
}

void TestIssuePlanPrices::pricedText()
{
    const IssuePlan::Plan made = plan(kRubrics, {kAds[0], kAds[2], kAds[3]}, &kCard);
    const QString expected =
        u"== Продам ==  (объявлений: 1, слов: 3, знаков: 17, сумма: %1)\n"
        u"  1. Продам дом срочно  [%1]\n"
        u"== Ищу работу ==  (объявлений: 1, слов: 30, знаков: 179, сумма: %2)\n"
        u"  2. %4  [%2]\n"
        u"== Знакомства ==  (объявлений: 1, слов: 10, знаков: 59, сумма: %1)\n"
        u"  3. %5  [%1]\n"
        u"== Знакомства ==  (объявлений: 1, слов: 10, знаков: 59, сумма: %1)\n"
        u"  3. %5  [%1]\n"
        u"\nЗамечания:\n"
        u"  - Рубрика «Знакомства» стоит в списке дважды и будет напечатана дважды\n"
        u"\nИтого: объявлений в выпуске 4, снимается после выпуска 0, слов 53, знаков 314, "
        u"сумма %3\n"_s.arg(rub(u"6,75"_s), rub(u"0,00"_s), rub(u"20,25"_s), words(30), words(10));
    QCOMPARE(IssuePlan::toText(made, m_workspace->ads().ads()), expected);
}

void TestIssuePlanPrices::noCardText()
{
    const IssuePlan::Plan made = plan(u"Продам"_s, {kAds[0], u"1|Куплю дом|Продам|"_s}, nullptr);
    QVERIFY(!made.priced);
    QVERIFY(made.prices.empty());
    QCOMPARE(IssuePlan::toText(made, m_workspace->ads().ads()),
             u"== Продам ==  (объявлений: 2, слов: 5, знаков: 26)\n"
             u"  1. Продам дом срочно\n"
             u"  2. Куплю дом  [последний выход]\n"
             u"\nИтого: объявлений в выпуске 2, снимается после выпуска 1, слов 5, знаков 26\n"_s);
}

void TestIssuePlanPrices::unpriced_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<QString>("message");
    QTest::addRow("bad card") << u"единица: слово\nцена: -1\n"_s << QStringList{kAds[0]}
                              << u"Тарифы «Тарифы.txt», строка 2: цена не может быть отрицательной"_s;
    QTest::addRow("an ad's price too large")
        << u"цена: 999999999999,99\n"_s << QStringList{kAds[0]}
        << u"Цена объявления слишком велика: больше 999\u00A0999\u00A0999\u00A0999,99\u00A0руб."_s;
    QTest::addRow("the issue's sum too large")
        << u"цена: 999999999999,99\n"_s << QStringList{u"1|один|Продам|"_s, u"1|два|Продам|"_s}
        << u"Сумма выпуска слишком велика: больше 999\u00A0999\u00A0999\u00A0999,99\u00A0руб."_s;
}

void TestIssuePlanPrices::unpriced()
{
    QFETCH(QString, card);
    QFETCH(QStringList, ads);
    QFETCH(QString, message);
    const IssuePlan::Plan made = plan(u"Продам"_s, ads, &card);
    QVERIFY(!made.priced);
    QVERIFY(made.prices.empty());
    QCOMPARE(made.price.kopecks(), 0);
    QCOMPARE(made.sections.at(0).price.kopecks(), 0);
    QCOMPARE(made.problems.size(), size_t(1));
    QCOMPARE(made.problems[0].kind, IssuePlan::Problem::RateCardUnusable);
    QVERIFY(!made.problems[0].stopsBuild());
    QCOMPARE(made.problems[0].message, message);
    QVERIFY(!IssuePlan::toText(made, m_workspace->ads().ads()).contains(u"сумма"_s));
}

void TestIssuePlanPrices::sumsAreExact()
{
    // 50 000 ads at 0,10 and 50 000 at 0,20: a sum of binary fractions would
    // not come to 15 000,00.
    QStringList ads;
    for (int i = 0; i < 50'000; ++i)
        ads << u"1|объявление|А|"_s << u"1|объявление|Б|"_s;
    const QString card = u"цена: 0,10\nрубрика Б: цена 0,20\n"_s;
    const IssuePlan::Plan made = plan(u"А\r\nБ"_s, ads, &card);
    QVERIFY(made.priced);
    QCOMPARE(made.sections.at(0).price.kopecks(), 500'000);
    QCOMPARE(made.sections.at(1).price.kopecks(), 1'000'000);
    QCOMPARE(made.price.toDisplayString(), rub(u"15\u00A0000,00"_s));
}

// The price of a number of units is the rubric's own, for few units and for
// many (more than a thousand characters), the first time and again.
void TestIssuePlanPrices::pricesByRubricAndUnits()
{
    const QString card = u"единица: знак\nцена: 0,01\nрубрика Б: цена 0,02\n"_s;
    const QList<int> lengths = {5, 1100, 2000, 1100, 5, 1023, 1024};
    QStringList ads;
    for (const int length : lengths)
        ads << u"1|"_s + QString(length, u'ы') + u"|А|"_s << u"1|"_s + QString(length, u'ы') + u"|Б|"_s;
    const IssuePlan::Plan made = plan(u"А\r\nБ"_s, ads, &card);
    QVERIFY(made.priced);
    for (int i = 0; i < lengths.size(); ++i) {
        QCOMPARE(made.prices[size_t(2 * i)].kopecks(), lengths[i]);
        QCOMPARE(made.prices[size_t(2 * i + 1)].kopecks(), 2 * lengths[i]);
    }
}

QTEST_GUILESS_MAIN(TestIssuePlanPrices)
#include "test_issueplanprices.moc"
