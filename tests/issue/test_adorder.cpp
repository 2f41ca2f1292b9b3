// Alphabetical order of ads as a Russian reader expects it: a table of texts in
// list order and the order they must print in.

#include "issue/AdOrder.h"

#include "files/Cp1251.h"

#include <QRandomGenerator>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

// Qt Test case for ad sort order: each slot ending in _data fills a table, and the slot of the
// same name without it runs once per row of that table.
class TestAdOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void alphabetical_data();
    void alphabetical();
    void keysCompareAsTheyOrder();
    void names_data();
    void names();
};

namespace {

// Sorts by sorting indices rather than texts. Each text is encoded to CP1251 and its key added, so
// key i belongs to index i. sortStable reorders the indices 0..n-1, and the texts are then read
// back through them. For example, {дом, Арбуз} gives items {0,1}, which sort to {1,0} and print
// {Арбуз, дом}. The .value() is taken unchecked, so every test text must have a CP1251 encoding.
QStringList sorted(const QStringList &texts)
{
    AdOrder::SortKeys keys;
    for (const QString &text : texts)
        keys.add(Cp1251::encode(text).value());
    std::vector<int> items(size_t(texts.size()));
    std::iota(items.begin(), items.end(), 0);
    // Stability is what the "keeps list order" rows rely on: texts whose keys tie come out in the
    // order they were added.
    keys.sortStable(items);
    QStringList result;
    for (const int i : items)
        result << texts[i];
    return result;
}

} // namespace

void TestAdOrder::alphabetical_data()
{
    // The list column is the ads in list order; the printed column is the order the sort must
    // produce.
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("printed");

    QTest::addRow("letter case ignored") << QStringList{u"дом"_s, u"Арбуз"_s, u"банан"_s, u"Вишня"_s}
                                         << QStringList{u"Арбуз"_s, u"банан"_s, u"Вишня"_s, u"дом"_s};
    QTest::addRow("case alone keeps list order")
        << QStringList{u"дом"_s, u"ДОМ"_s, u"Дом"_s} << QStringList{u"дом"_s, u"ДОМ"_s, u"Дом"_s};
    // Ё compares as Е, so the second letters decide: д < ж < л < р. Between ёлка and ель, the
    // ёл/ел tie is broken by к < ь.
    QTest::addRow("ё sorts as е") << QStringList{u"ель"_s, u"ёлка"_s, u"еда"_s, u"Ёрш"_s, u"ежи"_s}
                                  << QStringList{u"еда"_s, u"ежи"_s, u"ёлка"_s, u"ель"_s, u"Ёрш"_s};
    QTest::addRow("ё and е alone keep list order")
        << QStringList{u"Ёж"_s, u"еж"_s, u"ёж"_s} << QStringList{u"Ёж"_s, u"еж"_s, u"ёж"_s};
    QTest::addRow("whole alphabet")
        << QStringList{u"я"_s, u"ю"_s, u"э"_s, u"ь"_s, u"ы"_s, u"ъ"_s, u"щ"_s, u"ш"_s, u"ч"_s, u"ц"_s, u"х"_s,
                       u"ф"_s, u"у"_s, u"т"_s, u"с"_s, u"р"_s, u"п"_s, u"о"_s, u"н"_s, u"м"_s, u"л"_s, u"к"_s,
                       u"й"_s, u"и"_s, u"з"_s, u"ж"_s, u"ё"_s, u"д"_s, u"г"_s, u"в"_s, u"б"_s, u"а"_s}
        << QStringList{u"а"_s, u"б"_s, u"в"_s, u"г"_s, u"д"_s, u"ё"_s, u"ж"_s, u"з"_s, u"и"_s, u"й"_s, u"к"_s,
                       u"л"_s, u"м"_s, u"н"_s, u"о"_s, u"п"_s, u"р"_s, u"с"_s, u"т"_s, u"у"_s, u"ф"_s, u"х"_s,
                       u"ц"_s, u"ч"_s, u"ш"_s, u"щ"_s, u"ъ"_s, u"ы"_s, u"ь"_s, u"э"_s, u"ю"_s, u"я"_s};
    // A leading guillemet is skipped, so «Астра» sorts by its А and «Ромашка» by its Р, after
    // Продам.
    QTest::addRow("guillemets") << QStringList{u"«Ромашка», магазин"_s, u"Продам диван"_s, u"«Астра»"_s}
                                << QStringList{u"«Астра»"_s, u"Продам диван"_s, u"«Ромашка», магазин"_s};
    QTest::addRow("straight and low-high quotes")
        << QStringList{u"\"Яблоко\""_s, u"„Вишня“"_s, u"“Груша”"_s, u"Арбуз"_s, u"'Дыня'"_s}
        << QStringList{u"Арбуз"_s, u"„Вишня“"_s, u"“Груша”"_s, u"'Дыня'"_s, u"\"Яблоко\""_s};
    QTest::addRow("quotes inside ignored") << QStringList{u"Продам «Жигули»"_s, u"Продам Волгу"_s}
                                           << QStringList{u"Продам Волгу"_s, u"Продам «Жигули»"_s};
    // All three leading dash widths are skipped, so only the following word decides.
    QTest::addRow("leading dashes") << QStringList{u"— Яблоки"_s, u"– Груши"_s, u"- Вишня"_s, u"Абрикос"_s}
                                    << QStringList{u"Абрикос"_s, u"- Вишня"_s, u"– Груши"_s, u"— Яблоки"_s};
    QTest::addRow("dash and quote together")
        << QStringList{u"— «Ясли»"_s, u"Баня"_s} << QStringList{u"Баня"_s, u"— «Ясли»"_s};
    // Leading blanks, tab and no-break space included, are skipped before comparing.
    QTest::addRow("leading blanks") << QStringList{u"   Яма"_s, u"Бак"_s, u"\tВаза"_s, u"\u00a0Арка"_s}
                                    << QStringList{u"\u00a0Арка"_s, u"Бак"_s, u"\tВаза"_s, u"   Яма"_s};
    // A run of digits compares by its value, so 9 comes before 10 and 10 before 100, not in
    // character order.
    QTest::addRow("numbers as numbers")
        << QStringList{u"10 соток"_s, u"2 комнаты"_s, u"1 гараж"_s, u"100 кв. м"_s, u"9 этажей"_s}
        << QStringList{u"1 гараж"_s, u"2 комнаты"_s, u"9 этажей"_s, u"10 соток"_s, u"100 кв. м"_s};
    QTest::addRow("numbers before letters") << QStringList{u"Абажур"_s, u"Zoom"_s, u"3 стула"_s}
                                            << QStringList{u"3 стула"_s, u"Абажур"_s, u"Zoom"_s};
    // 007 and 7 tie by value, so the words after them decide: агент < дней.
    QTest::addRow("leading zeros do not count") << QStringList{u"8 дом"_s, u"007 агент"_s, u"7 дней"_s}
                                                << QStringList{u"007 агент"_s, u"7 дней"_s, u"8 дом"_s};
    QTest::addRow("numbers inside") << QStringList{u"Дом 12 м"_s, u"Дом 9 м"_s, u"Дом 100 м"_s}
                                    << QStringList{u"Дом 9 м"_s, u"Дом 12 м"_s, u"Дом 100 м"_s};
    QTest::addRow("Latin after Cyrillic")
        << QStringList{u"Zebra"_s, u"apple"_s, u"Яблоко"_s, u"автомобиль"_s, u"BMW"_s}
        << QStringList{u"автомобиль"_s, u"Яблоко"_s, u"apple"_s, u"BMW"_s, u"Zebra"_s};
    QTest::addRow("Latin case ignored, stable")
        << QStringList{u"bmw"_s, u"BMW"_s, u"Audi"_s} << QStringList{u"Audi"_s, u"bmw"_s, u"BMW"_s};
    // Empty, blank-only and «» texts all reduce to nothing. They tie, keep list order, and come
    // before any letter.
    QTest::addRow("empty text first, stable") << QStringList{u"Бык"_s, u""_s, u"   "_s, u"Арка"_s, u"«»"_s}
                                              << QStringList{u""_s, u"   "_s, u"«»"_s, u"Арка"_s, u"Бык"_s};
    // Ending the text sorts before a blank, and a blank before a letter: дом < дом у моря < дома.
    QTest::addRow("a word ends before a longer one") << QStringList{u"дома"_s, u"дом у моря"_s, u"дом"_s}
                                                     << QStringList{u"дом"_s, u"дом у моря"_s, u"дома"_s};
    // All three texts reduce to the same key, so the expected order is the input order.
    QTest::addRow("blanks inside are one, at the end none")
        << QStringList{u"Дом   у реки"_s, u"Дом у реки  "_s, u"Дом у реки"_s}
        << QStringList{u"Дом   у реки"_s, u"Дом у реки  "_s, u"Дом у реки"_s};
    // After Дом, the blank comes before the comma. Behind the blank, the number 5 sorts before the
    // letter с.
    QTest::addRow("after a word: the blank, then marks")
        << QStringList{u"Дом, сад"_s, u"Дом сад"_s, u"Дом 5"_s}
        << QStringList{u"Дом 5"_s, u"Дом сад"_s, u"Дом, сад"_s};
    // The duplicates tie and stay together, and the last numbers order by value: 1 < 3 < 12.
    QTest::addRow("a long shared beginning")
        << QStringList{u"Продам квартиру в центре, тел. 12"_s, u"Продам квартиру в центре, тел. 3"_s,
                       u"Продам квартиру в центре, тел. 12"_s, u"Продам квартиру в центре, тел. 1"_s}
        << QStringList{u"Продам квартиру в центре, тел. 1"_s, u"Продам квартиру в центре, тел. 3"_s,
                       u"Продам квартиру в центре, тел. 12"_s, u"Продам квартиру в центре, тел. 12"_s};
    QTest::addRow("one text begins all the others")
        << QStringList{u"Продам дом у реки с баней"_s, u"Продам дом"_s, u"Продам дом у реки"_s}
        << QStringList{u"Продам дом"_s, u"Продам дом у реки"_s, u"Продам дом у реки с баней"_s};
    // Ґ sorts right after г, and ї between и and й.
    QTest::addRow("other Cyrillic letters beside their neighbours")
        << QStringList{u"ґанок"_s, u"гуси"_s, u"дача"_s, u"їжак"_s, u"йод"_s, u"иней"_s}
        << QStringList{u"гуси"_s, u"ґанок"_s, u"дача"_s, u"иней"_s, u"їжак"_s, u"йод"_s};
}

void TestAdOrder::alphabetical()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, printed);
    QCOMPARE(sorted(list), printed);
}

// The keys alone decide: lessKey orders them as sortStable does, and a list
// sorted twice stays as it is.
void TestAdOrder::keysCompareAsTheyOrder()
{
    // Characters chosen to hit every rule at once: case, ё and е, Latin, digits, blank, dash,
    // guillemets and marks.
    const QString letters = u"аАбёЁеЕzZ09 -«»,."_s;
    // A fixed seed makes the random texts the same on every run.
    QRandomGenerator random(20261213);
    QStringList texts;
    for (int i = 0; i < 2000; ++i) {
        QString text;
        // Lengths run from 0 to 7, so empty texts are generated too.
        for (int n = int(random.bounded(8)); n > 0; --n)
            text += letters[int(random.bounded(int(letters.size())))];
        texts << text;
    }
    const QStringList once = sorted(texts);
    // Sorting an already sorted list must move nothing, since ties keep their place and unequal
    // keys are already in order.
    QCOMPARE(sorted(once), once);
    for (qsizetype i = 1; i < once.size(); ++i) {
        const QByteArray before = AdOrder::sortKey(Cp1251::encode(once[i - 1]).value());
        const QByteArray after = AdOrder::sortKey(Cp1251::encode(once[i]).value());
        // No neighbouring pair may have its later key less than its earlier one, which ties
        // lessKey on sortKey to the order sortStable produced.
        QVERIFY2(!AdOrder::lessKey(after, before), qPrintable(once[i - 1] + u" | "_s + once[i]));
    }
}

// Setting names are Russian and read in any case. Option names are Latin and must be lower case.
// Neither kind is accepted where the other is expected.
void TestAdOrder::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("order"); // -1: refused

    QTest::addRow("список") << u"список"_s << true << int(AdOrder::Order::List);
    QTest::addRow("алфавит") << u"алфавит"_s << true << int(AdOrder::Order::Alphabetical);
    QTest::addRow("Алфавит, any case") << u"Алфавит"_s << true << int(AdOrder::Order::Alphabetical);
    QTest::addRow("alpha is no setting") << u"alpha"_s << true << -1;
    QTest::addRow("list") << u"list"_s << false << int(AdOrder::Order::List);
    QTest::addRow("alpha") << u"alpha"_s << false << int(AdOrder::Order::Alphabetical);
    QTest::addRow("ALPHA refused") << u"ALPHA"_s << false << -1;
    QTest::addRow("алфавит is no option") << u"алфавит"_s << false << -1;
    QTest::addRow("empty") << u""_s << false << -1;
}

void TestAdOrder::names()
{
    QFETCH(QString, name);
    QFETCH(bool, setting);
    QFETCH(int, order);
    const std::optional<AdOrder::Order> read =
        setting ? AdOrder::fromSettingName(name) : AdOrder::fromOptionName(name);
    QCOMPARE(read ? int(*read) : -1, order);
    if (read)
        QCOMPARE(setting ? AdOrder::settingName(*read) : AdOrder::optionName(*read), name.toLower());
}

QTEST_GUILESS_MAIN(TestAdOrder)
#include "test_adorder.moc"
