/*
 * Reads a rate card from text lines of "key: value" rules, writes it back as text and prices ads
 * with it. RateCard::parse splits the text into lines, and parseLines feeds each line to a
 * LineReader. The reader dispatches on the key to a parser per rule, refuses repeats and
 * out-of-order discounts, and fills its card. finish() then requires a price and sorts the
 * discounts. Pricing starts from the base tariff, lets a rubric's own rule override it through
 * tariffFor, adds the chosen surcharges, rounds as the card says and takes the discount for the
 * number of insertions.
 */
#include "pricing/RateCard.h"

#include "files/Cp1251.h"
#include "files/TextFile.h"
#include "pricing/Quote.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each of these keys may appear once; LineReader::read refuses a second line with any of them.
// "скидка" and rubric keys may repeat and are checked apart.
const QStringList kSingleKeys{u"единица"_s, u"цена"_s,   u"минимум"_s,   u"выделение"_s,
                              u"рамка"_s,   u"предел"_s, u"округление"_s};

// "1 000 000"
QString grouped(qint64 n)
{
    QString text = QString::number(n);
    for (qsizetype at = text.size() - 3; at > 0; at -= 3)
        text.insert(at, u' ');
    return text;
}

// A count written as digits; formError when it is not one.
Result<int> parseCount(QStringView text, const QString &formError)
{
    // Only plain digits pass, so signs, blanks, separators and an empty text all get formError.
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Status::failure(formError);
    qint64 value = 0;
    for (QChar c : text) {
        // The limit is checked after every digit, so a long run of digits stops at the first value
        // past kMaxCount, long before qint64 could overflow.
        value = value * 10 + (c.unicode() - u'0');
        if (value > RateCard::kMaxCount)
            return Status::failure(
                u"число %1 слишком велико: не больше %2"_s.arg(quote(text), grouped(RateCard::kMaxCount)));
    }
    return int(value);
}

// The value with its blanks made single spaces (no-break ones too), and in
// lower case for the words of the rule.
struct Value
{
    QString text;
    QString lower;

    explicit Value(QStringView value) : text(value.toString().simplified()), lower(text.toLower()) {}
};

Result<PricingUnit> parseUnit(QStringView value)
{
    const Value v(value);
    if (v.lower == u"слово")
        return PricingUnit{PricingUnit::Word};
    if (v.lower == u"знак")
        return PricingUnit{PricingUnit::Character};
    if (v.lower == u"знак с пробелами")
        return PricingUnit{PricingUnit::CharacterWithBlanks};
    const QString formError =
        u"непонятная единица %1: ожидается слово, знак, знак с пробелами или строка N"_s.arg(quote(v.text));
    // A line unit is "строка" plus a count. The slice of 7 skips "строка " and reads the count
    // from the original text.
    if (!v.lower.startsWith(u"строка "))
        return Status::failure(formError);
    const Result<int> length = parseCount(QStringView(v.text).sliced(7), formError);
    if (!length)
        return length.status();
    // parseCount accepts 0, so a line of zero characters is refused here.
    if (length.value() < 1)
        return Status::failure(u"единица %1: в строке должен быть хотя бы один знак"_s.arg(quote(v.text)));
    return PricingUnit{PricingUnit::Line, length.value()};
}

Result<Minimum> parseMinimum(QStringView value)
{
    const Value v(value);
    const QString formError =
        u"непонятный минимум %1: ожидается «сумма за число единиц», например «6,75 за 25»"_s.arg(
            quote(v.text));
    // The last " за " splits the rule: "6,75 за 25" gives the sum 6,75 before it and 25 units
    // after it. at + 4 skips the four characters of " за ".
    const qsizetype at = v.lower.lastIndexOf(u" за ");
    if (at < 0)
        return Status::failure(formError);
    const Result<Money> sum = Money::parse(QStringView(v.text).first(at), u"сумма минимума");
    if (!sum)
        return sum.status();
    const Result<int> units = parseCount(QStringView(v.text).sliced(at + 4), formError);
    if (!units)
        return units.status();
    // parseCount lets 0 through, and a minimum must cover at least one unit.
    if (units.value() < 1)
        return Status::failure(u"минимум должен покрывать хотя бы одну единицу"_s);
    return Minimum{sum.value(), units.value()};
}

// subject names the surcharge in its messages: "надбавка за рамку".
Result<Surcharge> parseSurcharge(QStringView value, const QString &subject)
{
    const Value v(value);
    // The end of the value picks the kind. A trailing "%" means a share of the base, "руб." or
    // "руб" a fixed sum, and anything else a count such as "1 единица".
    if (v.lower.endsWith(u'%')) {
        const Result<qint64> share =
            Percent::parse(QStringView(v.text).chopped(1), subject, RateCard::kMaxSurchargeBasisPoints);
        if (!share)
            return share.status();
        return Surcharge{Surcharge::Percent, 0, share.value(), {}};
    }
    if (v.lower.endsWith(u"руб.") || v.lower.endsWith(u"руб")) {
        // The whole text goes to Money::parse, which strips the trailing "руб." itself.
        const Result<Money> sum = Money::parse(v.text, subject);
        if (!sum)
            return sum.status();
        return Surcharge{Surcharge::Sum, 0, 0, sum.value()};
    }
    const QString formError = u"непонятная %1 %2: ожидается число единиц, процент или сумма, например "
                              u"«1 единица», «50 %» или «10,00 руб.»"_s.arg(subject, quote(v.text));
    // With no space, space is -1 and the slice is the whole text; the space < 0 test below then
    // refuses it.
    const qsizetype space = v.lower.lastIndexOf(u' ');
    const QStringView word = QStringView(v.lower).sliced(space + 1);
    if (space < 0 || (word != u"единица" && word != u"единицы" && word != u"единиц"))
        return Status::failure(formError);
    const Result<int> units = parseCount(QStringView(v.text).first(space), formError);
    if (!units)
        return units.status();
    return Surcharge{Surcharge::Units, units.value(), 0, {}};
}

Result<Discount> parseDiscount(QStringView value)
{
    const Value v(value);
    const QString formError =
        u"непонятная скидка %1: ожидается «от K выходов P %», например «от 3 выходов 10 %»"_s.arg(
            quote(v.text));
    if (!v.lower.startsWith(u"от ") || !v.lower.endsWith(u'%'))
        return Status::failure(formError);
    // "3 выходов 10"
    const QStringList parts = v.text.sliced(3).chopped(1).trimmed().split(u' ');
    if (parts.size() < 3 || (parts[1].toLower() != u"выходов" && parts[1].toLower() != u"выхода"))
        return Status::failure(formError);
    const Result<int> insertions = parseCount(parts[0], formError);
    if (!insertions)
        return insertions.status();
    if (insertions.value() < 1)
        return Status::failure(u"скидка от 0 выходов: выходов должно быть хотя бы 1"_s);
    // The parts after the noun are joined again, so the whole percentage reaches Percent::parse;
    // it is capped at 100 %, which is 10000 basis points.
    const Result<qint64> share = Percent::parse(parts.sliced(2).join(u' '), u"скидка", 10000);
    if (!share)
        return share.status();
    if (share.value() == 0)
        return Status::failure(u"скидка должна быть больше 0 %"_s);
    return Discount{insertions.value(), share.value()};
}

Result<int> parseLimit(QStringView value)
{
    const Value v(value);
    const QString formError =
        u"непонятный предел %1: ожидается число знаков, например «300 знаков»"_s.arg(quote(v.text));
    // The rule must be exactly a count and a noun, as in "300 знаков". Any of the three noun forms
    // is accepted whatever the count.
    const QStringList parts = v.lower.split(u' ');
    if (parts.size() != 2 || (parts[1] != u"знаков" && parts[1] != u"знака" && parts[1] != u"знак"))
        return Status::failure(formError);
    const Result<int> characters = parseCount(parts[0], formError);
    // A form error from parseCount is passed on by the final return.
    if (characters && characters.value() < 1)
        return Status::failure(u"предел должен быть не меньше одного знака"_s);
    return characters;
}

Result<Rounding> parseRounding(QStringView value)
{
    const Value v(value);
    if (v.lower == u"копейка")
        return Rounding::Kopeck;
    if (v.lower == u"рубль")
        return Rounding::Rouble;
    return Status::failure(u"непонятное округление %1: ожидается копейка или рубль"_s.arg(quote(v.text)));
}

// "бесплатно", or "единица X", "цена S", "минимум S за K" separated by commas.
// A comma is also the decimal comma of an amount: a piece that does not begin
// with one of these words continues the one before it.
Result<RubricTariff> parseRubric(const QString &name, QStringView value)
{
    static const QStringList kWords{u"бесплатно"_s, u"единица"_s, u"цена"_s, u"минимум"_s};
    const auto firstWord = [](const QString &item) { return item.section(u' ', 0, 0).toLower(); };
    QStringList items;
    // Splitting on every comma also breaks decimal amounts. "цена 0,25, минимум 6,75 за 25"
    // becomes "цена 0", "25", " минимум 6", "75 за 25". The pieces "25" and "75 за 25" start with
    // no rule word, so each is glued back onto the item before it.
    for (QStringView piece : value.split(u',')) {
        const QString item = piece.toString();
        // The first piece always opens an item, even without a rule word; the check below then
        // refuses it.
        if (items.isEmpty() || kWords.contains(firstWord(item.simplified())))
            items.append(item);
        else
            items.last() += u',' + item;
    }

    RubricTariff own;
    own.rubric = name;
    QStringList seen;
    for (QString &item : items) {
        item = item.simplified();
        const QString word = firstWord(item);
        // std::min keeps the slice inside the item when the item is a single word with no space
        // after it.
        const QStringView rest = QStringView(item).sliced(std::min(item.size(), word.size() + 1)).trimmed();
        // Each item must start with a rule word, and only "бесплатно" stands without a value. So
        // "бесплатно 5" and a bare "цена" are both refused.
        if (!kWords.contains(word) || rest.isEmpty() != (word == u"бесплатно"))
            return Status::failure(u"непонятное условие %1 для рубрики %2: ожидается «бесплатно» или через "
                                   u"запятую единица, цена, минимум"_s.arg(quote(item), quote(name)));
        if (seen.contains(word))
            return Status::failure(u"условие «%1» для рубрики %2 указано дважды"_s.arg(word, quote(name)));
        seen.append(word);
        if (word == u"бесплатно") {
            own.free = true;
        } else if (word == u"единица") {
            const Result<PricingUnit> unit = parseUnit(rest);
            if (!unit)
                return unit.status();
            own.unit = unit.value();
        } else if (word == u"цена") {
            const Result<Money> price = Money::parse(rest, u"цена");
            if (!price)
                return price.status();
            own.price = price.value();
        } else {
            const Result<Minimum> minimum = parseMinimum(rest);
            if (!minimum)
                return minimum.status();
            own.minimum = minimum.value();
        }
    }
    // A free rubric may carry no other condition, since tariffFor and price() ignore its unit,
    // price and minimum.
    if (own.free && seen.size() > 1)
        return Status::failure(u"бесплатная рубрика %1 не может иметь других условий"_s.arg(quote(name)));
    return own;
}

QString unitText(const PricingUnit &unit)
{
    // Each text returned is one that parseUnit reads back, such as "строка 40".
    switch (unit.kind) {
    case PricingUnit::Word:
        break;
    case PricingUnit::Character:
        return u"знак"_s;
    case PricingUnit::CharacterWithBlanks:
        return u"знак с пробелами"_s;
    case PricingUnit::Line:
        return u"строка "_s + QString::number(unit.lineLength);
    }
    return u"слово"_s;
}

QString minimumText(const Minimum &minimum)
{
    return minimum.sum.toString() + u" за "_s + QString::number(minimum.units);
}

QString surchargeText(const Surcharge &surcharge)
{
    // Both None and Units fall through to the count text. toText writes a surcharge only when its
    // kind is not None.
    switch (surcharge.kind) {
    case Surcharge::None:
    case Surcharge::Units:
        break;
    case Surcharge::Percent:
        return Percent::toString(surcharge.basisPoints) + u" %"_s;
    case Surcharge::Sum:
        return surcharge.sum.toString() + u" руб."_s;
    }
    return TextFile::countOf(surcharge.units, u"единица", u"единицы", u"единиц");
}

// "от 3 выходов 10 %", "от 21 выхода 20 %"
QString discountText(const Discount &discount)
{
    return Discount::threshold(discount.fromInsertions) + u' ' + Percent::toString(discount.basisPoints) +
           u" %"_s;
}

QString rubricText(const RubricTariff &own)
{
    QStringList items;
    if (own.free)
        items << u"бесплатно"_s;
    if (own.unit)
        items << u"единица "_s + unitText(*own.unit);
    if (own.price)
        items << u"цена "_s + own.price->toString();
    if (own.minimum)
        items << u"минимум "_s + minimumText(*own.minimum);
    return u"рубрика "_s + own.rubric + u": "_s + items.join(u", "_s);
}

// "Тарифы" or "Тарифы «path»": what a message of the whole card names.
QString cardName(const QString &path)
{
    return path.isEmpty() ? u"Тарифы"_s : u"Тарифы «%1»"_s.arg(path);
}

Status tooLong(const QString &path, const QString &what)
{
    return Status::failure(cardName(path) + u" слишком длинные: больше "_s + what);
}

// Reads the lines into card; a failure's message follows "строка N: ".
class LineReader
{
public:
    // number is the line's 1-based number in the card. It is stored so that messages about a
    // repeat can name the earlier line.
    Status read(int number, QStringView line);
    Status finish();
    RateCard card;

private:
    QHash<QString, int> m_singles; // key: its line
    QHash<QString, int> m_rubrics; // rubric: its line
    // m_discountLines[i] is the line of card.discounts[i]; the two lists grow together, and
    // finish() sorts only the discounts.
    QList<int> m_discountLines;    // of card.discounts, as read
};

Status LineReader::read(int number, QStringView line)
{
    const QStringView trimmed = line.trimmed();
    // Blank and "#" lines are skipped but still counted, so messages name the file's own line
    // numbers.
    if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
        return {};
    // The first colon ends the key, so a value may hold colons but a rubric name may not;
    // checkRubricName refuses one.
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0)
        return Status::failure(u"непонятное правило %1: правило пишется как «название: значение», например "
                               u"«цена: 0,25»"_s.arg(quote(trimmed)));
    const QStringView keyText = trimmed.first(colon).trimmed();
    const QStringView value = trimmed.sliced(colon + 1).trimmed();
    // Keys are matched in lower case with single spaces. A rubric's name, though, is cut from
    // keyText and keeps its case and inner spacing.
    const QString key = keyText.toString().simplified().toLower();

    constexpr QStringView kRubric = u"рубрика";
    if (key == kRubric)
        return Status::failure(u"не указано название рубрики: ожидается «рубрика Название: условия»"_s);
    // The key equal to "рубрика" was refused above, so here a rubric key is longer and the index
    // is in range. A space must follow, so "рубрикатор" is not a rubric.
    const bool rubric = key.startsWith(kRubric) && key[kRubric.size()] == u' ';
    if (!rubric && !kSingleKeys.contains(key) && key != u"скидка")
        return Status::failure(u"неизвестное правило %1: ожидается единица, цена, минимум, выделение, рамка, "
                               u"скидка, рубрика, предел или округление"_s.arg(quote(keyText)));
    if (value.isEmpty())
        return Status::failure(u"правило %1 без значения"_s.arg(quote(keyText.toString().simplified())));

    if (rubric) {
        const QString name = keyText.sliced(kRubric.size()).trimmed().toString();
        // Rubric names repeat only when they are exactly equal; names differing in case count as
        // two rules.
        if (const auto earlier = m_rubrics.constFind(name); earlier != m_rubrics.cend())
            return Status::failure(u"правило для рубрики %1 указано дважды (уже в строке %2)"_s.arg(
                quote(name), QString::number(*earlier)));
        const Result<RubricTariff> own = parseRubric(name, value);
        if (!own)
            return own.status();
        m_rubrics.insert(name, number);
        card.rubrics.append(own.value());
        return {};
    }

    if (key == u"скидка") {
        const Result<Discount> discount = parseDiscount(value);
        if (!discount)
            return discount.status();
        const Discount &d = discount.value();
        // Each new discount is checked against every earlier one. Thresholds must differ, and a
        // higher threshold needs a strictly higher share. After "от 3 выходов 10 %", both "от 5
        // выходов 10 %" and "от 2 выходов 15 %" are refused.
        for (qsizetype i = 0; i < card.discounts.size(); ++i) {
            const Discount &other = card.discounts[i];
            const QString where = QString::number(m_discountLines[i]);
            if (other.fromInsertions == d.fromInsertions)
                return Status::failure(u"скидка от %1 указана дважды (уже в строке %2)"_s.arg(
                    discountText(d).section(u' ', 1, 2), where));
            const bool more = d.fromInsertions > other.fromInsertions;
            if (more ? d.basisPoints <= other.basisPoints : d.basisPoints >= other.basisPoints)
                return Status::failure(u"скидка %1 %2 скидки %3 (строка %4): чем больше выходов, тем больше "
                                       u"должна быть скидка"_s.arg(discountText(d),
                                                                   more ? u"не больше"_s : u"не меньше"_s,
                                                                   discountText(other), where));
        }
        card.discounts.append(d);
        m_discountLines.append(number);
        return {};
    }

    // The repeat is caught before the value is parsed, so a second "цена" line is refused even
    // when its value is bad.
    if (const auto earlier = m_singles.constFind(key); earlier != m_singles.cend())
        return Status::failure(
            u"правило %1 указано дважды (уже в строке %2)"_s.arg(quote(key), QString::number(*earlier)));
    m_singles.insert(key, number);

    Status parsed;
    // take copies a parsed value into its card field, or keeps the failure as the status read
    // returns. It serves plain fields and optional ones such as lengthLimit alike.
    const auto take = [&parsed](auto result, auto &into) {
        if (result)
            into = result.value();
        else
            parsed = result.status();
    };
    if (key == u"единица")
        take(parseUnit(value), card.tariff.unit);
    else if (key == u"цена")
        take(Money::parse(value, u"цена"), card.tariff.price);
    else if (key == u"минимум")
        take(parseMinimum(value), card.tariff.minimum);
    else if (key == u"выделение")
        take(parseSurcharge(value, u"надбавка за выделение"_s), card.firstWordSetOff);
    else if (key == u"рамка")
        take(parseSurcharge(value, u"надбавка за рамку"_s), card.frame);
    else if (key == u"предел")
        take(parseLimit(value), card.lengthLimit);
    else
        take(parseRounding(value), card.rounding);
    return parsed;
}

Status LineReader::finish()
{
    // The price is the one rule that must be present; every other field keeps the value the card
    // starts with.
    if (!m_singles.contains(u"цена"_s))
        return Status::failure(u"нет цены: нужна строка «цена: …», например «цена: 0,25»"_s);
    // discountFor does not rely on this order, since it picks the highest threshold reached. The
    // sort gives toText its lines in order of threshold.
    std::sort(card.discounts.begin(), card.discounts.end(),
              [](const Discount &a, const Discount &b) { return a.fromInsertions < b.fromInsertions; });
    return {};
}

} // namespace

QString Discount::threshold(int fromInsertions)
{
    // 1, 21 and 101 take "выхода", while 11 and all other counts take "выходов": "от 21 выхода",
    // "от 11 выходов".
    const bool one = fromInsertions % 10 == 1 && fromInsertions % 100 != 11;
    return u"от %1 %2"_s.arg(QString::number(fromInsertions), one ? u"выхода"_s : u"выходов"_s);
}

QString PricingUnit::toText() const
{
    return unitText(*this);
}

qint64 PricingUnit::of(const AdCount &count) const
{
    switch (kind) {
    case Word:
        // Negative counts are priced as zero units.
        return std::max(0, count.words);
    case Character:
        return std::max(0, count.charactersWithoutBlanks);
    case CharacterWithBlanks:
        return std::max(0, count.characters);
    case Line:
        break;
    }
    // Lines are counted from characters with blanks, rounded up: 41 characters at 40 per line make
    // 2 lines. A length below 1 is taken as 1.
    const qint64 length = std::max(1, lineLength);
    return (std::max(0, count.characters) + length - 1) / length;
}

Result<RateCard> RateCard::parse(QStringView text)
{
    if (text.size() > kMaxSize)
        return tooLarge();
    QStringList lines;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line.toString());
    }
    // split leaves an empty last piece after a final "\n". Dropping it keeps "a\n" as one line,
    // while "a\n\n" still gives "a" and one empty line.
    if (text.endsWith(u'\n'))
        lines.removeLast(); // a final line end adds no line
    return parseLines(lines);
}

Result<RateCard> RateCard::parseLines(const QStringList &lines, const QString &path)
{
    // Lines may come here without going through parse, so the limits are checked again. Each line
    // counts one extra character for its line end, and a text without a final one reaches kMaxSize
    // + 1.
    if (lines.size() > kMaxLines)
        return tooLong(path, grouped(kMaxLines) + u" строк"_s);
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 1;
    if (size > kMaxSize + 1)
        return tooLarge(path);

    LineReader reader;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (Status read = reader.read(int(i + 1), lines[i]); !read) {
            // A failure's message gets the 1-based line number first and, when a path is given,
            // the card's name before it.
            const QString where = path.isEmpty() ? u"строка %1: "_s : cardName(path) + u", строка %1: "_s;
            return Status::failure(where.arg(i + 1) + read.message());
        }
    }
    if (Status finished = reader.finish(); !finished) {
        const QString where = path.isEmpty() ? u"В тарифах "_s : u"В тарифах «%1» "_s.arg(path);
        return Status::failure(where + finished.message());
    }
    return reader.card;
}

Status RateCard::tooLarge(const QString &path)
{
    return tooLong(path, u"1 МБ"_s);
}

QString RateCard::toText() const
{
    QStringList lines;
    // The unit, price and rounding are always written, and other rules only when set, discounts
    // before rubrics. Each line uses the words the parsers above look for.
    lines << u"единица: "_s + unitText(tariff.unit);
    lines << u"цена: "_s + tariff.price.toString();
    if (tariff.minimum)
        lines << u"минимум: "_s + minimumText(*tariff.minimum);
    if (firstWordSetOff.kind != Surcharge::None)
        lines << u"выделение: "_s + surchargeText(firstWordSetOff);
    if (frame.kind != Surcharge::None)
        lines << u"рамка: "_s + surchargeText(frame);
    for (const Discount &discount : discounts)
        lines << u"скидка: "_s + discountText(discount);
    for (const RubricTariff &own : rubrics)
        lines << rubricText(own);
    if (lengthLimit)
        lines << u"предел: "_s + TextFile::countOf(*lengthLimit, u"знак", u"знака", u"знаков");
    lines << u"округление: "_s + (rounding == Rounding::Rouble ? u"рубль"_s : u"копейка"_s);
    return lines.join(u'\n') + u'\n';
}

// Refuses rubric names that a card line could not carry back intact. Each check matches a step of
// read(): it ends a rule at a line end, trims the key and ends the name at the first colon.
Status RateCard::checkRubricName(const QString &name)
{
    if (name.isEmpty())
        return Status::failure(u"название рубрики не задано"_s);
    if (name.contains(u'\n') || name.contains(u'\r'))
        return Status::failure(
            u"в названии рубрики %1 есть перевод строки: в тарифах им кончается правило"_s.arg(quote(name)));
    if (name.front().isSpace() || name.back().isSpace())
        return Status::failure(u"название рубрики %1 начинается или кончается пробелом: в тарифах оно "
                               u"прочиталось бы без него"_s.arg(quote(name)));
    if (name.contains(u':'))
        return Status::failure(
            u"в названии рубрики %1 есть двоеточие: в тарифах им кончается название рубрики"_s.arg(
                quote(name)));
    // The message gives the first character Windows-1251 cannot hold, its code point written as
    // four or more upper-case hex digits.
    if (const std::optional<char32_t> bad = Cp1251::firstUnencodable(name)) {
        const QString code = QString::number(uint(*bad), 16).toUpper().rightJustified(4, u'0');
        return Status::failure(u"символ «%1» (U+%2) в названии рубрики %3 нельзя сохранить в кодировке "
                               u"Windows-1251"_s.arg(QString::fromUcs4(&*bad, 1), code, quote(name)));
    }
    return {};
}

const RubricTariff *RateCard::rubricTariff(const QString &rubric) const
{
    // Names must match exactly, case and blanks included; warnings() points out near misses.
    for (const RubricTariff &own : rubrics) {
        if (own.rubric == rubric)
            return &own;
    }
    return nullptr;
}

Tariff RateCard::tariffFor(const QString &rubric) const
{
    Tariff rules = tariff;
    if (const RubricTariff *own = rubricTariff(rubric)) {
        // A rubric's own unit drops the base minimum, which counts base units; the rubric's own
        // minimum, if any, is set after. Free clears price and minimum last, whatever else was
        // set.
        if (own->unit) {
            rules.unit = *own->unit;
            rules.minimum.reset();
        }
        if (own->price)
            rules.price = *own->price;
        if (own->minimum)
            rules.minimum = own->minimum;
        if (own->free) {
            rules.price = Money();
            rules.minimum.reset();
        }
    }
    return rules;
}

qint64 RateCard::discountFor(int insertions) const
{
    int reached = 0;
    qint64 share = 0;
    for (const Discount &discount : discounts) {
        // The highest threshold not above insertions wins, in any list order. With discounts from
        // 3 (10 %) and 5 (15 %), 4 insertions get 1000 basis points, 7 get 1500 and 2 get none.
        if (discount.fromInsertions <= insertions && discount.fromInsertions > reached) {
            reached = discount.fromInsertions;
            share = discount.basisPoints;
        }
    }
    return share;
}

Result<Price> RateCard::price(const AdCount &count, const QString &rubric, int insertions,
                              Enhancements enhancements) const
{
    const Tariff rules = tariffFor(rubric);
    QList<const Surcharge *> ordered;
    // The set-off surcharge is applied before the frame.
    if (enhancements.firstWordSetOff)
        ordered << &firstWordSetOff;
    if (enhancements.frame)
        ordered << &frame;

    Price price;
    // Unit surcharges join the counted units before the minimum's units are taken off, so they are
    // charged at the unit price.
    price.units = rules.unit.of(count);
    for (const Surcharge *surcharge : std::as_const(ordered)) {
        if (surcharge->kind == Surcharge::Units)
            price.units += std::max(0, surcharge->units);
    }
    // overLimitBy is filled in before the free check, so a free rubric reports it too.
    if (lengthLimit)
        price.overLimitBy = std::max(0, count.characters - *lengthLimit);
    if (const RubricTariff *own = rubricTariff(rubric); own && own->free) {
        price.free = true;
        return price;
    }

    // Made only when needed: an ad is priced many times over in a preview.
    const auto tooDear = [] {
        return Status::failure(u"Цена объявления слишком велика: больше "_s +
                               Money::fromKopecks(Money::kMaxKopecks).toDisplayString());
    };
    const auto rounded = [this](Money amount) {
        return rounding == Rounding::Rouble ? amount.roundedToRoubles() : amount;
    };

    // The minimum's sum pays for its units, and only the units beyond them cost the unit price.
    // With "6,75 за 25" and price 0,25, 30 words cost 5 × 0,25 + 6,75 = 8,00, while 20 words cost
    // 6,75.
    const qint64 charged =
        rules.minimum ? std::max<qint64>(0, price.units - rules.minimum->units) : price.units;
    const std::optional<Money> units = rules.price.times(charged);
    if (!units)
        return tooDear();
    const Money base = *units + (rules.minimum ? rules.minimum->sum : Money());
    Money perInsertion = base;
    // Each percentage is taken of base, not of the running amount, so the order of surcharges does
    // not change the result. Base 8,00 with 50 % and 10 % gives 8,00 + 4,00 + 0,80 = 12,80.
    for (const Surcharge *surcharge : std::as_const(ordered)) {
        if (surcharge->kind == Surcharge::Percent) {
            const std::optional<Money> share = base.percent(surcharge->basisPoints);
            if (!share)
                return tooDear();
            perInsertion += *share;
        } else if (surcharge->kind == Surcharge::Sum) {
            perInsertion += surcharge->sum;
        }
        if (!perInsertion.isInRange())
            return tooDear();
    }
    // With rouble rounding, the price per insertion is rounded, and the discounted total is
    // rounded again.
    price.perInsertion = rounded(perInsertion);
    if (!price.perInsertion.isInRange())
        return tooDear();
    // Below one insertion only the per-insertion price is worked out, and the order fields are
    // left unset.
    if (insertions < 1)
        return price;

    const std::optional<Money> order = price.perInsertion.times(insertions);
    if (!order)
        return tooDear();
    price.discountBasisPoints = discountFor(insertions);
    // The discount is a share of the whole order, rounded half a kopeck away from zero. 3 × 115,00
    // = 345,00 at 10 % gives 345,00 − 34,50 = 310,50.
    const std::optional<Money> cut = order->percent(price.discountBasisPoints);
    if (!cut)
        return tooDear();
    price.total = rounded(*order - *cut);
    if (!price.total.isInRange())
        return tooDear();
    return price;
}

QStringList RateCard::warnings(const QStringList &rubricNames) const
{
    QStringList found;
    for (const RubricTariff &own : rubrics) {
        // Only rubric rules whose name is missing from the list get a warning, one per rule.
        if (rubricNames.contains(own.rubric))
            continue;
        QString warning = u"Правило тарифов для рубрики %1 ничего не оценит: такой рубрики нет в списке "
                          u"рубрик"_s.arg(quote(own.rubric));
        for (const QString &name : rubricNames) {
            // A list name that differs only in case or surrounding blanks is named in the warning,
            // since tariffFor needs an exact match.
            if (name.trimmed().compare(own.rubric, Qt::CaseInsensitive) == 0) {
                warning += u" (есть рубрика %1: название должно совпадать полностью, вместе с заглавными "
                           u"буквами и пробелами)"_s.arg(quote(name));
                break;
            }
        }
        found << warning;
    }
    return found;
}
