/*
 * Spells a Money amount out in Russian. The roubles are cut into three-digit groups from trillions
 * down. appendHundreds writes each group in its scale's gender, and agreeWithCount picks the scale
 * noun that follows. Then come the part below a thousand, the rouble noun, the kopecks as two
 * digits and their noun. agreeWithCount also serves callers outside this file for any counted
 * noun.
 */
#include "pricing/MoneyInWords.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace {

enum class Gender
{
    Masculine,
    Feminine
};

// The words of 1..999 in the gender of the noun that follows.
void appendHundreds(QStringList &words, int number, Gender gender)
{
    static const std::array<const char16_t *, 10> hundreds = {
        u"",        u"сто",      u"двести",  u"триста",    u"четыреста",
        u"пятьсот", u"шестьсот", u"семьсот", u"восемьсот", u"девятьсот"};
    static const std::array<const char16_t *, 10> tens = {
        u"",          u"",           u"двадцать",  u"тридцать",    u"сорок",
        u"пятьдесят", u"шестьдесят", u"семьдесят", u"восемьдесят", u"девяносто"};
    static const std::array<const char16_t *, 10> teens = {
        u"десять",     u"одиннадцать", u"двенадцать", u"тринадцать",   u"четырнадцать",
        u"пятнадцать", u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"};
    static const std::array<const char16_t *, 10> units = {u"",     u"один",  u"два",  u"три",    u"четыре",
                                                           u"пять", u"шесть", u"семь", u"восемь", u"девять"};

    if (number / 100 > 0)
        words << QString::fromUtf16(hundreds[number / 100]);
    const int belowHundred = number % 100;
    // Ten to nineteen are single words with no units word after them, so 512 gives "пятьсот
    // двенадцать".
    if (belowHundred >= 10 && belowHundred < 20) {
        words << QString::fromUtf16(teens[belowHundred - 10]);
        return;
    }
    if (belowHundred / 10 > 0)
        words << QString::fromUtf16(tens[belowHundred / 10]);
    const int unit = belowHundred % 10;
    // Only one and two change with gender, which is why 21 000 reads "двадцать одна тысяча" but 21
    // roubles "двадцать один".
    if (unit == 1 && gender == Gender::Feminine)
        words << u"одна"_s;
    else if (unit == 2 && gender == Gender::Feminine)
        words << u"две"_s;
    else if (unit > 0)
        words << QString::fromUtf16(units[unit]);
}

struct Scale
{
    qint64 size;
    Gender gender;
    const char16_t *one;
    const char16_t *few;
    const char16_t *many;
};

} // namespace

QString agreeWithCount(qint64 count, const QString &one, const QString &few, const QString &many)
{
    // Only the last two digits decide the form. For 111, lastTwo is 11, so "many"; for 121, last
    // is 1, so "one"; for 1024, lastTwo is 24, so "few". A negative count agrees like its
    // magnitude.
    const qint64 lastTwo = (count < 0 ? -count : count) % 100;
    const qint64 last = lastTwo % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

QString moneyInWords(Money amount)
{
    const qint64 kopecks = amount.kopecks();
    // The magnitude as unsigned, so that even the most negative value has one.
    const quint64 magnitude = kopecks < 0 ? 0 - quint64(kopecks) : quint64(kopecks);
    const qint64 roubles = qint64(magnitude / 100);
    const int cents = int(magnitude % 100);

    QStringList words;
    if (kopecks < 0)
        words << u"минус"_s;

    static const std::array<Scale, 4> scales = {{
        {1'000'000'000'000, Gender::Masculine, u"триллион", u"триллиона", u"триллионов"},
        {1'000'000'000, Gender::Masculine, u"миллиард", u"миллиарда", u"миллиардов"},
        {1'000'000, Gender::Masculine, u"миллион", u"миллиона", u"миллионов"},
        {1'000, Gender::Feminine, u"тысяча", u"тысячи", u"тысяч"},
    }};
    qint64 rest = roubles;
    for (const Scale &scale : scales) {
        // For 2 002 roubles, the thousands step takes group 2, written "две тысячи", and leaves
        // rest 2, which is written after the loop as "два".
        const int group = int(rest / scale.size);
        rest %= scale.size;
        if (group == 0)
            continue;
        appendHundreds(words, group, scale.gender);
        words << agreeWithCount(group, QString::fromUtf16(scale.one), QString::fromUtf16(scale.few),
                                QString::fromUtf16(scale.many));
    }
    // Zero roubles is the only case with no group words, so "ноль" is written. The rouble noun
    // agrees with the whole rouble count, not with rest: 5 000 gives "рублей" from 5000.
    if (roubles == 0)
        words << u"ноль"_s;
    else
        appendHundreds(words, int(rest), Gender::Masculine);
    words << agreeWithCount(roubles, u"рубль"_s, u"рубля"_s, u"рублей"_s);
    // Kopecks are always two zero-padded digits, so 1 kopeck is written "01".
    words << u"%1"_s.arg(cents, 2, 10, QChar(u'0'));
    words << agreeWithCount(cents, u"копейка"_s, u"копейки"_s, u"копеек"_s);
    return words.join(u' ');
}
