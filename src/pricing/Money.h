#pragma once

#include "files/Status.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of money in whole kopecks. No binary floating point is used
// anywhere: amounts are parsed, added, multiplied, taken percentages of and
// rounded as integers, so a sum of any number of amounts is exact.
//
// The amounts the program works with lie within ±kMaxKopecks (just under a
// trillion roubles). Adding two amounts within it cannot overflow, only leave
// it (isInRange() tells); multiplying and taking a percentage say when their
// result would leave it.
class Money
{
public:
    static constexpr qint64 kMaxKopecks = 99'999'999'999'999; // 999 999 999 999,99 руб.

    constexpr Money() = default;
    static constexpr Money fromKopecks(qint64 kopecks) { return Money(kopecks); }
    static constexpr Money fromRoubles(qint64 roubles) { return Money(roubles * 100); }

    constexpr qint64 kopecks() const { return m_kopecks; }
    constexpr bool isInRange() const { return m_kopecks >= -kMaxKopecks && m_kopecks <= kMaxKopecks; }

    // An amount as people type it: roubles, then optionally a comma or a full
    // stop and one or two digits of kopecks ("7", "6,75", "6.75", "0,05",
    // "1234,5"). The roubles may be grouped by threes with a blank, a no-break
    // space (U+00A0) or a narrow no-break space (U+202F): "1 234,50". Blanks
    // around it and a trailing "руб." (or "руб") are allowed, so that what
    // toDisplayString() shows reads back. Refused, with the reason: nothing,
    // a negative amount, more than two digits after the comma, anything else
    // that is not such a number, and an amount above kMaxKopecks. subject,
    // a feminine noun in the nominative ("Сумма", "цена", "надбавка за рамку"),
    // begins the message: "цена не может быть отрицательной".
    static Result<Money> parse(QStringView text, QStringView subject = u"Сумма");

    // The form for editing and for files: "1234,50", "0,05", "7,00"; a minus
    // sign first when negative. parse() reads it back.
    QString toString() const;
    // The form people read: "1 234,50 руб.", the roubles grouped by threes
    // with a no-break space (U+00A0) and a no-break space before "руб.".
    QString toDisplayString() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_kopecks + b.m_kopecks); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_kopecks - b.m_kopecks); }
    constexpr Money &operator+=(Money other)
    {
        m_kopecks += other.m_kopecks;
        return *this;
    }
    constexpr Money &operator-=(Money other)
    {
        m_kopecks -= other.m_kopecks;
        return *this;
    }

    // The amount factor times over; nothing when that leaves the range.
    std::optional<Money> times(qint64 factor) const;
    // basisPoints hundredths of a per cent of the amount (1250 is 12,5 %):
    // amount × basisPoints / 10000, exact, a half kopeck rounded away from
    // zero; nothing when that leaves the range.
    std::optional<Money> percent(qint64 basisPoints) const;
    // To whole roubles, 50 kopecks rounded away from zero.
    Money roundedToRoubles() const;

    friend constexpr auto operator<=>(Money, Money) = default;

private:
    explicit constexpr Money(qint64 kopecks) : m_kopecks(kopecks) {}

    qint64 m_kopecks = 0;
};

// A percentage with at most two decimals, held as basis points (hundredths of
// a per cent): "10" is 1000, "12,5" and "12.50" are 1250.
namespace Percent {

// The number before "%" (a trailing "%" itself is the caller's to remove).
// Refused as Money::parse refuses, and above maxBasisPoints; subject begins
// the message as there ("скидка не может быть отрицательной").
Result<qint64> parse(QStringView text, QStringView subject, qint64 maxBasisPoints);

// "10", "12,5", "0,25": the shortest form parse() reads back.
QString toString(qint64 basisPoints);

} // namespace Percent
