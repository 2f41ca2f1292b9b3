// Counting an ad's words and characters as newspapers count them: whole ads
// as they are printed, each counted by hand, and the rules' edges one by one.

#include "pricing/AdCount.h"

#include "files/Cp1251.h"

#include <QRandomGenerator>
#include <QTest>

#include <span>

using namespace Qt::StringLiterals;

// Registering AdCount as a metatype lets it be a QTest data column, as addRows and
// bytesAsText_data make it, and be read back with QFETCH.
Q_DECLARE_METATYPE(AdCount)

// So that a failed comparison shows both counts.
char *toString(const AdCount &count)
{
    // QTest calls this overload when a QCOMPARE of two AdCount values fails, and it frees the
    // returned string itself, which is why the text is copied into a new buffer with qstrdup
    // rather than returned from the temporary QByteArray.
    return qstrdup(QByteArray("words " + QByteArray::number(count.words) + ", characters " +
                              QByteArray::number(count.characters) + ", without blanks " +
                              QByteArray::number(count.charactersWithoutBlanks))
                       .constData());
}

namespace {

// One data row: name becomes the row's tag in the test log, text is the ad as UTF-16, and count is
// what countAd must return for it.
struct Row
{
    // Passed to addRow as the argument of "%s", so a name is printed as it stands, even with a
    // percent sign in it.
    const char *name;
    const char16_t *text;
    AdCount count; // words, characters, characters without blanks
};

// Ads as printed under the rubrics. Each count was made by hand: the tokens'
// lengths added up (without blanks), plus one for each gap between tokens.
const Row kAds[] = {
    {"flat, price in thousands",
     u"Продам 2-комн. кв., 54 кв.м, 5/9 эт., ремонт, с/у разд. Цена 3 200 тыс. руб. Тел. 8-912-345-67-89",
     {16, 97, 81}},
    {"car, Latin model name",
     u"Продаю Toyota Corolla 2012 г.в., пробег 120 тыс. км, АКПП, цвет серебристый. 650 000 руб. Торг. +7 "
     u"(922) 111-22-33",
     {16, 114, 96}},
    {"job, two telephones",
     u"Требуется продавец-консультант в магазин «Электрон». График 2/2, з/п от 35 000 руб. Тел. 2-33-71, 8 "
     u"(3452) 55-66-77",
     {14, 115, 99}},
    {"repairs, telephone in blank-separated groups",
     u"Ремонт квартир под ключ: штукатурка, шпаклёвка, плитка, электрика и т.д. Быстро, качественно! "
     u"Звоните: 8 912 345 67 89",
     {14, 118, 101}},
    {"acquaintance, man",
     u"Знакомства. Мужчина, 45 лет, 180/85, без в/п, познакомится с женщиной 35–45 лет для серьёзных "
     u"отношений. Тел. 89123456789",
     {17, 121, 105}},
    {"lost dog",
     u"Потерялась собака (лайка), кличка «Бим», в районе ул. Ленина, 15. Нашедшего просим вернуть за "
     u"вознаграждение! Тел. 2-14-05",
     {17, 122, 106}},
    {"dacha, dash between double blanks",
     u"Продаётся дача  —  6 соток, домик, баня, скважина. Садовое общество «Рассвет». Цена 450 тыс. руб.  "
     u"Тел.: 8-900-123-45-67, Ольга",
     {17, 124, 107}},
    {"flat by the day, site and e-mail",
     u"Сдаю 1-комнатную квартиру посуточно, Wi-Fi, всё есть. Фото на сайте www.sutki72.ru, почта: "
     u"kvartira@mail.ru. Тел. +7-912-000-11-22",
     {15, 130, 116}},
    {"phone model, price in thousands",
     u"Продам iPhone 13, 128 Гб, б/у 1 год, в отличном состоянии, полный комплект. 45 000 р. Тел. 8 (982) "
     u"947-21-05",
     {17, 108, 89}},
    {"room, dollars and a lone plus",
     u"Сдам комнату студентке, 12 кв.м, мебель, холодильник. $300 в месяц + свет. Тел. 233-71 (после 18 ч.)",
     {16, 100, 84}},
    {"garage wanted, straight quotes",
     u"Куплю гараж в ГСК \"Северный\" или рядом. Рассмотрю все варианты. Тел. 8-922-000-00-00 (Сергей)",
     {13, 93, 81}},
    {"kittens, blanks around",
     u"   Отдам котят в добрые руки, 2 мес., к лотку приучены. Тел. 2 33 71\t ",
     {12, 65, 52}},
    {"garage, no-break spaces",
     u"Продам\u00A0гараж\u00A0на\u00A0ул.\u00A0Мира, 18\u00A0кв.м, 250\u00A0000\u00A0руб. Тел. "
     u"8\u00A0912\u00A0345\u00A067\u00A089",
     {11, 68, 53}},
    {"removals, telephone then a second one",
     u"Грузоперевозки Газель-тент, грузчики. Переезды квартир и офисов, вывоз мусора. Город/межгород. "
     u"Недорого! Тел. 8 950 555-44-33, 60-70-80",
     {14, 135, 120}},
    {"car, en dash and decimal",
     u"Продаю ВАЗ-2114, 2010 г., инжектор, 1,6 л, 81 л.с. – в хорошем состоянии, зимняя резина в подарок. "
     u"180 тыс. руб., торг уместен. 8-904-567-89-01",
     {22, 143, 121}},
    {"tutor, area code and e-mail",
     u"Репетитор по английскому языку (English), подготовка к ОГЭ/ЕГЭ, опыт 10 лет. 1 000 руб./час. Тел. "
     u"(3452) 68-12-90, e-mail: anna.petrova@yandex.ru",
     {17, 145, 127}},
    {"house in a village",
     u"Продаётся дом в с. Каменка, 80 кв. м, участок 15 соток, газ, вода, баня. Документы готовы. 1,2 млн "
     u"руб. Тел.: 8 912 3456789",
     {21, 123, 101}},
    {"acquaintance, woman, PO box",
     u"Симпатичная женщина 38 лет, Овен, без вредных привычек, ищет надёжного мужчину 38–50 лет. О себе — "
     u"при встрече. Писать: а/я 125",
     {20, 127, 107}},
    {"passport found",
     u"Найден паспорт на имя Иванова Сергея Петровича. Обращаться по тел. 2-33-71 или 2-33-72 (вечером).",
     {14, 97, 84}},
    {"taxi, telephones without commas",
     u"Такси «Удача» — круглосуточно, по городу от 100 руб. Заказ: 2-22-22 2-33-33 8-800-200-00-00 (звонок "
     u"бесплатный)",
     {14, 111, 97}},
    {"timber, prices after dashes",
     u"Продаю пиломатериал: брус 150х150 – 9 500 руб./куб, доска обрезная – 8 000 руб./куб. Доставка. Тел. "
     u"8-919-123-45-67",
     {13, 115, 99}},
    {"drivers wanted, e-mail and link",
     u"Компании ООО «СтройМаркет» требуются водители кат. C, E. Зарплата от 60 тыс. руб., соцпакет. Резюме "
     u"на hr@stroymarket.ru или https://stroymarket.ru/job",
     {19, 151, 133}},
    {"piglets and hens",
     u"Продам поросят, возраст 2 мес., 5 000 руб./шт. Также куры-несушки по 350 руб. Доставка по району. "
     u"Тел. 8 909 1234567",
     {17, 116, 97}},
    {"plumber, spaced abbreviation",
     u"Сантехник: замена труб, установка счётчиков, унитазов, ванн и т. д. Пенсионерам скидка 10%. Тел. "
     u"89220001122, Виктор",
     {16, 116, 101}},
    {"battery wanted, telephone without blanks",
     u"Куплю аккумулятор б/у, 60–75 А·ч, дорого. Приеду сам. Тел. 8(912)345-67-89",
     {10, 74, 65}},
    {"puppies, time of day",
     u"Отдам в хорошие руки щенков овчарки, возраст 1,5 мес. Ёлочные игрушки, старые, тоже отдам. Звонить "
     u"после 19:00, тел. 55-12-40",
     {19, 125, 107}},
    {"urgent, ellipsis standing alone",
     u"СРОЧНО! Продам 3-комн. квартиру ... недорого!!! Торг. Агентствам не беспокоить. Т. 8-902-111-11-11",
     {11, 98, 87}},
    {"offices, country and area code",
     u"Сдаются в аренду офисные помещения от 20 до 150 кв.м в центре города, ул. Республики, 61. Арендная "
     u"плата 600 руб./кв.м. Тел. +7 (3452) 39-00-00",
     {22, 143, 120}},
    {"computer repairs, Latin words",
     u"Ремонт компьютеров и ноутбуков, установка Windows, MS Office, антивирус. Выезд на дом. Телефон: "
     u"8-982-9-000-777, Skype: pc_master72",
     {16, 131, 116}},
    {"telephone first, price last",
     u"8-912-000-12-34 — продам мотоблок «Нева» МБ-2, в отл. сост., 25 000 р.",
     {10, 70, 59}},
    {"cars bought, two prices",
     u"Куплю авто в любом состоянии: битые, кредитные, после ДТП. Расчёт сразу, от 50 000 до 1 500 000 руб. "
     u"Тел. 8 (912) 000-00-01",
     {18, 123, 101}},
    {"acquaintance, SMS",
     u"Познакомлюсь с девушкой 20-30 лет для общения. Мне 32, рост 182. Пишите SMS: 8-950-000-77-66",
     {14, 92, 79}},
    {"flat wanted, blanks doubled and after",
     u"Сниму 1–2-комнатную квартиру на длительный срок, семья из 3 человек, порядок гарантируем. Рассмотрим "
     u"все районы.  Тел.  2-44-19 ",
     {17, 125, 109}},
};

// Each rule at its edge.
const Row kRules[] = {
    {"empty", u"", {0, 0, 0}},
    {"blanks only", u"  \t\u00A0 ", {0, 0, 0}},
    {"blanks around and between count once", u"  Продам   дом ", {2, 10, 9}},
    {"any space separator is a blank", u"Продам\u2002дом\u202Fв\u3000центре\tгорода", {5, 26, 22}},
    {"invisible characters pass over", u"\uFEFFквар\u00ADтира", {1, 8, 8}},
    {"zero-width space joins", u"Тел.\u200B2-33-71", {1, 11, 11}},
    {"character outside the BMP counts once", u"Звоните \U0001F60A", {1, 9, 8}},
    {"lone marks are no words", u"— – - , ! ... « » ( ) + №", {0, 25, 14}},
    {"sign before a number", u"№ 5", {1, 3, 2}},
    {"hyphenated words", u"кто-то Ростов-на-Дону б/у 2-комнатная", {4, 37, 34}},
    {"abbreviation with and without a blank", u"т.д. и т. д.", {4, 12, 9}},
    {"numbers", u"1500 15,5 3,5% $300", {4, 19, 16}},
    {"currency apart", u"$ 300", {1, 5, 4}},
    {"addresses", u"ivanov@mail.ru www.dom.ru https://avito.ru/x", {3, 44, 42}},
    {"yo and Latin letters", u"Ёлка ёж Toyota", {3, 14, 12}},
    {"number before a word", u"2 комнаты", {2, 9, 8}},
    {"numbers apart from units", u"Продам 2 шт. по 500 руб.", {6, 24, 19}},
    {"thousands", u"3 000 руб.", {2, 10, 8}},
    {"millions", u"1 500 000", {1, 9, 7}},
    {"thousands with kopecks", u"1 500,50 руб.", {2, 13, 11}},
    {"decimal after a number", u"1500 15,5", {2, 9, 8}},
    {"side by side under five digits", u"2 3", {2, 3, 2}},
    {"sizes side by side", u"Платья р-р 44 46", {4, 16, 13}},
    {"bracketed number", u"2 (3)", {2, 5, 4}},
    {"side by side from five digits", u"10 20 30", {1, 8, 6}},
    {"side by side as thousands", u"13 128", {1, 6, 5}},
    {"range of prices", u"15 000-20 000 руб.", {2, 18, 15}},
    {"country code and brackets", u"+7 (912) 345-67-89", {1, 18, 16}},
    {"groups of digits", u"8 912 345 67 89", {1, 15, 11}},
    {"hyphens", u"8-912-345-67-89", {1, 15, 15}},
    {"area code", u"(3452) 12-34-56", {1, 15, 14}},
    {"area code of five digits", u"8 (34537) 2-33-71", {1, 17, 15}},
    {"five digits", u"2 33 71", {1, 7, 5}},
    {"two groups", u"233-71", {1, 6, 6}},
    {"code before the hyphenated number", u"8 912 345-67-89", {1, 15, 13}},
    {"hyphenated code before groups", u"8-912-345 67 89", {1, 15, 13}},
    {"telephone in quotes", u"«2 33 71»", {1, 9, 7}},
    {"telephone before a full stop", u"8 912 345 67 89.", {1, 16, 12}},
    {"telephone before marks", u"Звоните: 2 33 71!!!", {2, 19, 16}},
    {"telephone before a word", u"8 912 345 67 89 Иван", {2, 20, 15}},
    {"number, comma, telephone", u"Дом 15, 8 912 345 67 89", {3, 23, 17}},
    {"number before a country code", u"500 +7 912 345 67 89", {2, 20, 15}},
    {"telephones after a comma", u"2-33-71, 2-33-72", {2, 16, 15}},
    {"telephones side by side", u"2-33-71 2-33-72", {2, 15, 14}},
    {"long telephones side by side", u"89123456789 89123456780", {2, 23, 22}},
    {"telephones with a dash between", u"2-33-71 – 2-33-72", {2, 17, 15}},
    {"telephone, then one in quotes", u"2 33 71 «2 33 72»", {2, 17, 12}},
    {"telephone, then a country code", u"2-33-71 +7 912 345-67-89", {2, 24, 21}},
    {"telephone, then an area code", u"2-33-71 (3452) 12-34-56", {2, 23, 21}},
    {"telephones without a blank", u"Тел. 2-33-71,2-33-72", {2, 20, 19}},
};

// Sets up the text and count columns that compareRow and moreBlanksChangeNothing fetch by name,
// then adds one row per table entry; it runs only inside a _data slot, as QTest takes columns and
// rows only there.
void addRows(std::span<const Row> rows)
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AdCount>("count");
    for (const Row &row : rows)
        QTest::addRow("%s", row.name) << QString::fromUtf16(row.text) << row.count;
}

// "a | b | c": the lone bar ends any run, so words add up; each bar adds itself
// and two blanks.
AdCount joinedCount(std::span<const Row> rows)
{
    // For two rows counted {2, 10, 9} and {1, 3, 2} the sum is {3, 16, 12}: 10 + 3 + 3 characters
    // and 9 + 1 + 2 without blanks; the separator's blanks stay one character each even beside an
    // ad's own leading or trailing blanks, since a run of blanks counts once.
    AdCount sum;
    for (const Row &row : rows) {
        // A row with no characters adds nothing, not even a separator.
        if (row.count.characters == 0)
            continue;
        // This holds from the first counted row on, so the bar's three characters are added only
        // between ads, never before the first.
        if (sum.characters > 0) {
            sum.characters += 3;
            sum.charactersWithoutBlanks += 1;
        }
        sum.words += row.count.words;
        sum.characters += row.count.characters;
        sum.charactersWithoutBlanks += row.count.charactersWithoutBlanks;
    }
    return sum;
}

// Joins the texts in table order with " | " between each two, the same separators joinedCount
// counts, so that adsInOneText can compare the two.
QString joinedText(std::span<const Row> rows)
{
    QString text;
    for (const Row &row : rows) {
        if (!text.isEmpty())
            text += u" | ";
        text += QString::fromUtf16(row.text);
    }
    return text;
}

} // namespace

// Each _data slot fills the rows that QTest feeds, one by one, to the slot of the same name
// without the suffix.
class TestAdCount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ads and rules share compareRow; moreBlanksChangeNothing takes the ads' rows but changes
    // their text before counting.
    void ads_data() { addRows(kAds); }
    void ads() { compareRow(); }
    void rules_data() { addRows(kRules); }
    void rules() { compareRow(); }
    void moreBlanksChangeNothing_data() { addRows(kAds); }
    void moreBlanksChangeNothing();
    void adsInOneText();
    void onlyTheViewCounts();
    void unpairedSurrogates();
    void everyCharacterAsUnicodeHasIt();
    // Counting the Windows-1251 bytes of an ad gives what counting its
    // decoded text gives.
    void bytesAsText_data();
    void bytesAsText();
    void everyByteAsText();
    void randomBytesAsText();

private:
    // Shared body of ads and rules; declared outside the slots, so QTest does not run it as a test
    // of its own.
    void compareRow();
};

void TestAdCount::compareRow()
{
    // QFETCH finds the column by name, so these names must match the ones addRows adds.
    QFETCH(QString, text);
    QFETCH(AdCount, count);
    QCOMPARE(countAd(text), count);
}

// Blanks doubled, of other kinds, before and after: as printed, the same ad.
void TestAdCount::moreBlanksChangeNothing()
{
    QFETCH(QString, text);
    QFETCH(AdCount, count);
    QString spaced = text;
    // Each ASCII space becomes a space, a tab and a no-break space in a row; "Продам дом" thus
    // still has a single gap between its two words.
    spaced.replace(u' ', u" \t\u00A0"_s);
    // Fails if the ad had no ASCII space, since then nothing was changed and the row would prove
    // nothing.
    QVERIFY(spaced != text);
    // An em space (U+2003) and a blank lead the text and two blanks end it, yet the expected count
    // is the unchanged one: blanks before the first token and after the last add no characters.
    const QString padded = u"\u2003 "_s + spaced + u"  "_s;
    QCOMPARE(countAd(padded), count);
}

// All the ads as one long text, as in a rubric's worth of them.
void TestAdCount::adsInOneText()
{
    const QString text = joinedText(kAds);
    QVERIFY(text.size() > 3000);
    // The expected sum comes from the hand counts through joinedCount, so a count that leaks from
    // one ad to the next across a bar, or that changes with an ad's place in a text of over 3000
    // units, fails here.
    QCOMPARE(countAd(text), joinedCount(kAds));
}

// A view into a longer text: nothing before or after it is read.
void TestAdCount::onlyTheViewCounts()
{
    const QString text = u"Тел. 8 912 345 67 89"_s;
    // In "Тел. 8 912 345 67 89" the units 0–5 are "Тел. 8", 5–9 "8 912" and 11–16 "345 67"; each
    // expected count is that of the short string alone.
    QCOMPARE(countAd(QStringView(text).first(6)), (AdCount{2, 6, 5}));      // "Тел. 8"
    QCOMPARE(countAd(QStringView(text).sliced(5, 5)), (AdCount{1, 5, 4}));  // "8 912"
    QCOMPARE(countAd(QStringView(text).sliced(11, 6)), (AdCount{1, 6, 5})); // "345 67"
}

// A half of a surrogate pair on its own is one character, also at the end of
// the text, where the other half may follow beyond it.
void TestAdCount::unpairedSurrogates()
{
    // Units: "Дом" at 0–2, a lone high half at 3, a blank at 4, a lone low half at 5, then the
    // pair at 6–7; that makes seven characters (the pair is one), six without the blank, and one
    // word, since lone halves are no letters.
    const QString text =
        u"Дом"_s + QChar(char16_t(0xD83D)) + u" "_s + QChar(char16_t(0xDE0A)) + u"\U0001F60A"_s;
    QCOMPARE(countAd(text), (AdCount{1, 7, 6}));
    // first(4) ends on the lone high half at 3; first(7) ends on the pair's high half at 6, whose
    // low half lies beyond the view, and that half alone counts one character, giving the full
    // text's 7 and 6.
    QCOMPARE(countAd(QStringView(text).first(4)), (AdCount{1, 4, 4}));
    QCOMPARE(countAd(QStringView(text).first(7)), (AdCount{1, 7, 6}));
}

// Each code point, alone and between two letters, is a blank, invisible, a
// letter or digit, or another character, as Unicode's categories say.
void TestAdCount::everyCharacterAsUnicodeHasIt()
{
    // Runs through every code point from U+0000 to U+10FFFF, including the surrogate range, whose
    // values are written as a single lone unit.
    for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
        const QChar::Category category = QChar::category(c);
        // Blank is decided first, so a tab or line feed, which are Other_Control yet spaces, count
        // as blanks and not as invisible.
        const bool blank = QChar::isSpace(c);
        const bool invisible =
            !blank && (category == QChar::Other_Control || category == QChar::Other_Format);
        const bool word = QChar::isLetterOrNumber(c);
        // text[0] is 'а', the character follows at 1 (or at 1–2 as a pair) and 'б' after it; the
        // rest of the array starts as zero.
        char16_t text[4] = {u'а'};
        qsizetype length = 1;
        if (QChar::requiresSurrogates(c)) {
            text[1] = QChar::highSurrogate(c);
            text[2] = QChar::lowSurrogate(c);
            length = 2;
        } else {
            text[1] = char16_t(c);
        }
        text[length + 1] = u'б';
        const AdCount alone = countAd(QStringView(text + 1, length));
        const AdCount between = countAd(QStringView(text, length + 2));
        // Alone, a blank or invisible character gives nothing; any other gives one character, and
        // one word only when Unicode calls it a letter or number, e.g. U+0031 gives {1, 1, 1} and
        // U+002C gives {0, 1, 1}.
        const AdCount expectedAlone = blank || invisible ? AdCount{} : AdCount{word ? 1 : 0, 1, 1};
        // Between "а" and "б": a blank splits them into two words with one gap, {2, 3, 2}; an
        // invisible character joins them without counting, {1, 2, 2}; anything else, a comma too,
        // joins them into one word of three characters.
        const AdCount expectedBetween = blank       ? AdCount{2, 3, 2}
                                        : invisible ? AdCount{1, 2, 2}
                                                    : AdCount{1, 3, 3};
        // The failing code point is named as U+ and at least four upper-case hex digits, e.g.
        // U+00A0.
        if (alone != expectedAlone || between != expectedBetween)
            QFAIL(qPrintable(u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0')).toUpper()));
    }
}

void TestAdCount::bytesAsText_data()
{
    // Same columns as addRows, so bytesAsText fetches them alike.
    QTest::addColumn<QString>("text");
    QTest::addColumn<AdCount>("count");
    int rows = 0;
    for (const std::span<const Row> table : {std::span<const Row>(kAds), std::span<const Row>(kRules)}) {
        for (const Row &row : table) {
            const QString text = QString::fromUtf16(row.text);
            // Only texts that Windows-1251 can encode whole take part; a row with any character it
            // lacks is left out.
            if (!Cp1251::firstUnencodable(text)) {
                QTest::addRow("%s", row.name) << text << row.count;
                ++rows;
            }
        }
    }
    // Of the 83 rows in both tables more than 60 must remain, so the filter cannot leave the test
    // nearly empty unnoticed.
    QVERIFY(rows > 60);
}

void TestAdCount::bytesAsText()
{
    QFETCH(QString, text);
    QFETCH(AdCount, count);
    // encode's result is dereferenced, which bytesAsText_data makes sound by keeping only
    // encodable texts; the byte overload must then give the same three numbers as the UTF-16 text.
    QCOMPARE(countAd(QByteArrayView(*Cp1251::encode(text))), count);
}

// Each byte alone and among the characters whose tokens it may change: after
// and before letters, digits, signs, points and blanks.
void TestAdCount::everyByteAsText()
{
    // The empty context tries each byte alone, at the start and at the end; the others put it
    // after and before a letter, digits, a plus code, an opening bracket, a hyphen, a comma, a
    // full stop, a blank, a non-ASCII byte, a digit group and a hyphenated telephone.
    const QByteArray around[] = {"",  "a", "1", "12",   "+7",    "(",       "-",
                                 ",", ".", " ", "\xC0", "1 22 ", "2-33-71 "};
    // 256 bytes × 13 befores × 13 afters make 43 264 texts, each counted as bytes and as decoded
    // text.
    for (int byte = 0; byte < 256; ++byte) {
        for (const QByteArray &before : around) {
            for (const QByteArray &after : around) {
                const QByteArray bytes = before + char(byte) + after;
                // Names the byte as two hex digits and the whole text as spaced hex, so a byte
                // that prints as nothing still shows.
                if (countAd(QByteArrayView(bytes)) != countAd(Cp1251::decode(bytes)))
                    QFAIL(qPrintable(u"%1h in \"%2\""_s.arg(byte, 2, 16, QChar(u'0'))
                                         .arg(QString::fromLatin1(bytes.toHex(' ')))));
            }
        }
    }
}

// Random texts, mostly of the bytes that decide tokens, numbers and blanks,
// and random bytes of every value.
void TestAdCount::randomBytesAsText()
{
    // The literal is split before "aZ/@" because a hex escape takes every hex digit that follows,
    // so "\xE0a" would be read as one escape; the QByteArray around the first literal is what lets
    // + join it to the rest.
    const QByteArray deciding = QByteArray("0123456789+-()(,.;%$\"  \t\r\n\x01\x7F") +
                                "\x96\x97\x98\xA0\xAD\xAB\xBB\xB9\xB8\xC0\xFF\xE0"
                                "aZ/@";
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    QRandomGenerator random(20261213);
    for (int i = 0; i < 50000; ++i) {
        // Lengths run from 0 to 39; every byte is set by the loop below before it is read.
        QByteArray bytes(random.bounded(40), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = i % 4 == 0 ? char(random.bounded(256)) : deciding[random.bounded(int(deciding.size()))];
        if (countAd(QByteArrayView(bytes)) != countAd(Cp1251::decode(bytes)))
            QFAIL(qPrintable(QString::fromLatin1(bytes.toHex(' '))));
    }
}

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestAdCount)
#include "test_adcount.moc"
