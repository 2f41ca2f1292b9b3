#include "pricing/Money.h"

#include "pricing/Quote.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kNoBreakSpace = u'\u00a0';
constexpr char16_t kNarrowNoBreakSpace = u'\u202f';

enum class Refusal
{
    None,
    Empty,
    Negative,
    TooPrecise,
    NotANumber,
    TooLarge,
};

struct Parsed
{
    qint64 hundredths = 0;
    Refusal refusal = Refusal::None;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isGroupSeparator(QChar c)
{
    return c == u' ' || c == kNoBreakSpace || c == kNarrowNoBreakSpace;
}

// A number with at most two decimals, in hundredths: digits, grouped by
// threes or not, then a comma or a full stop and digits. The form is checked
// whole before the value, so "12x" is not a number whatever its size.
Parsed parseHundredths(QStringView text, qint64 max)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {0, Refusal::Empty};
    if (text.front() == u'-' || text.front() == u'\u2212')
        return {0, Refusal::Negative};

    qsizetype i = 0;
    qsizetype groupLength = 0;
    qsizetype groups = 0;
    bool grouped = false;
    for (; i < text.size() && (isDigit(text[i]) || isGroupSeparator(text[i])); ++i) {
        if (isDigit(text[i])) {
            ++groupLength;
            continue;
        }
        // A separator ends a group: the first of one to three digits, every
        // further one of three.
        if (groupLength == 0 || groupLength > 3 || (groups > 0 && groupLength != 3))
            return {0, Refusal::NotANumber};
        grouped = true;
        ++groups;
        groupLength = 0;
    }
    if (groupLength == 0 || (grouped && groupLength != 3))
        return {0, Refusal::NotANumber};
    const QStringView whole = text.first(i);

    QStringView fraction;
    if (i < text.size()) {
        if (text[i] != u',' && text[i] != u'.')
            return {0, Refusal::NotANumber};
        fraction = text.sliced(i + 1);
        if (fraction.isEmpty() || !std::all_of(fraction.begin(), fraction.end(), isDigit))
            return {0, Refusal::NotANumber};
        if (fraction.size() > 2)
            return {0, Refusal::TooPrecise};
    }

    // Saturates above max, where the value no longer matters.
    qint64 value = 0;
    for (QChar c : whole) {
        if (!isDigit(c))
            continue;
        value = value * 10 + (c.unicode() - u'0');
        if (value > max / 100 + 1)
            return {0, Refusal::TooLarge};
    }
    value *= 100;
    if (!fraction.isEmpty())
        value +=
            (fraction[0].unicode() - u'0') * 10 + (fraction.size() > 1 ? fraction[1].unicode() - u'0' : 0);
    if (value > max)
        return {0, Refusal::TooLarge};
    return {value, Refusal::None};
}

// The message for a refused number; notANumber and tooLarge end the two
// messages that differ between amounts and percentages.
QString refusalMessage(Refusal refusal, QStringView text, QStringView subject, const QString &notANumber,
                       const QString &tooLarge)
{
    const QString quoted = quote(text.trimmed());
    switch (refusal) {
    case Refusal::Empty:
        return subject + u" не указана"_s;
    case Refusal::Negative:
        return subject + u" не может быть отрицательной"_s;
    case Refusal::TooPrecise:
        return subject + u' ' + quoted + u": после запятой не больше двух цифр"_s;
    case Refusal::NotANumber:
        return subject + u' ' + quoted + u" непонятна: "_s + notANumber;
    case Refusal::TooLarge:
        return subject + u' ' + quoted + u" слишком велика: не больше "_s + tooLarge;
    case Refusal::None:
        break;
    }
    return {};
}

// "1234" or, grouped, "1 234" with no-break spaces; then "," and two digits.
QString format(qint64 kopecks, bool grouped)
{
    const quint64 magnitude = kopecks < 0 ? 0 - quint64(kopecks) : quint64(kopecks);
    QString roubles = QString::number(magnitude / 100);
    if (grouped) {
        for (qsizetype at = roubles.size() - 3; at > 0; at -= 3)
            roubles.insert(at, kNoBreakSpace);
    }
    const quint64 rest = magnitude % 100;
    return (kopecks < 0 ? u"-"_s : QString()) + roubles + u',' + QChar(char16_t(u'0' + rest / 10)) +
           QChar(char16_t(u'0' + rest % 10));
}

// numerator / denominator (positive), a half rounded away from zero.
qint64 dividedHalfAway(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    const qint64 remainder = numerator % denominator;
    if (remainder * 2 >= denominator)
        ++quotient;
    else if (remainder * 2 <= -denominator)
        --quotient;
    return quotient;
}

} // namespace

Result<Money> Money::parse(QStringView text, QStringView subject)
{
    QStringView number = text.trimmed();
    for (QStringView currency : {u"руб.", u"руб"}) {
        if (number.endsWith(currency, Qt::CaseInsensitive)) {
            number.chop(currency.size());
            break;
        }
    }
    const Parsed parsed = parseHundredths(number, kMaxKopecks);
    if (parsed.refusal != Refusal::None)
        return Status::failure(refusalMessage(parsed.refusal, text, subject,
                                              u"ожидается сумма в рублях, например 6,75 или 1 234,50"_s,
                                              Money::fromKopecks(kMaxKopecks).toDisplayString()));
    return Money(parsed.hundredths);
}

QString Money::toString() const
{
    return format(m_kopecks, false);
}

QString Money::toDisplayString() const
{
    return format(m_kopecks, true) + kNoBreakSpace + u"руб."_s;
}

std::optional<Money> Money::times(qint64 factor) const
{
    qint64 product = 0;
    if (__builtin_mul_overflow(m_kopecks, factor, &product))
        return std::nullopt;
    const Money result(product);
    if (!result.isInRange())
        return std::nullopt;
    return result;
}

std::optional<Money> Money::percent(qint64 basisPoints) const
{
    // amount = q × 10000 + r, so amount × bp / 10000 = q × bp + r × bp / 10000,
    // where only the last part has a fraction to round. Whenever a product
    // overflows, the share is far outside the range anyway.
    const qint64 q = m_kopecks / 10000;
    const qint64 r = m_kopecks % 10000;
    qint64 whole = 0;
    qint64 part = 0;
    qint64 share = 0;
    if (__builtin_mul_overflow(q, basisPoints, &whole) || __builtin_mul_overflow(r, basisPoints, &part) ||
        __builtin_add_overflow(whole, dividedHalfAway(part, 10000), &share))
        return std::nullopt;
    const Money result(share);
    if (!result.isInRange())
        return std::nullopt;
    return result;
}

Money Money::roundedToRoubles() const
{
    return Money(dividedHalfAway(m_kopecks, 100) * 100);
}

namespace Percent {

Result<qint64> parse(QStringView text, QStringView subject, qint64 maxBasisPoints)
{
    const Parsed parsed = parseHundredths(text, maxBasisPoints);
    if (parsed.refusal != Refusal::None)
        return Status::failure(refusalMessage(parsed.refusal, text, subject,
                                              u"ожидается число процентов, например 10 или 12,5"_s,
                                              toString(maxBasisPoints) + u" %"_s));
    return parsed.hundredths;
}

QString toString(qint64 basisPoints)
{
    QString text = format(basisPoints, false);
    if (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u",0"))
        text.chop(2);
    return text;
}

} // namespace Percent
