/*
 * Builds the one-line summary shown while an ad is typed. It counts the text once, then branches
 * on whether the rate card failed, is absent or is present. With a card it adds a length warning
 * and asks for one insertion's price, then for the whole order. A failure at either step ends the
 * line there and puts the card's message in detail.
 */
#include "pricing/AdSummary.h"

#include "files/TextFile.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString insertions(int n)
{
    return TextFile::countOf(n, u"выход", u"выхода", u"выходов");
}

} // namespace

AdSummary summariseAd(QStringView text, const QString &rubric, int insertionCount,
                      const Result<std::optional<RateCard>> &card)
{
    const AdCount count = countAd(text);
    AdSummary summary;
    summary.line = u"Слов: %1, знаков: %2"_s.arg(count.words).arg(count.characters);
    if (!card) {
        summary.line += u" · тарифы с ошибкой, цены не показаны"_s;
        summary.detail = card.status().message();
        return summary;
    }
    // No card is in force, so only the word and character counts are shown.
    if (!card.value())
        return summary;
    const RateCard &rates = *card.value();
    if (rates.lengthLimit && count.characters > *rates.lengthLimit) {
        summary.overLimit = true;
        summary.line += u" — на %1 больше предела"_s.arg(
            TextFile::countOf(count.characters - *rates.lengthLimit, u"знак", u"знака", u"знаков"));
    }
    const Result<Price> one = rates.price(count, rubric, 1);
    if (!one) {
        summary.line += u" · цена не считается"_s;
        summary.detail = one.status().message();
        return summary;
    }
    if (one.value().free) {
        summary.line += u" · бесплатно"_s;
        return summary;
    }
    summary.line += u" · %1 %2"_s.arg(insertions(1), one.value().perInsertion.toDisplayString());
    // An order of one insertion or fewer adds nothing more. If the order price fails, the
    // one-insertion price already on the line stays.
    if (insertionCount > 1) {
        const Result<Price> order = rates.price(count, rubric, insertionCount);
        if (!order) {
            summary.detail = order.status().message();
            return summary;
        }
        summary.line += u" · %1 %2"_s.arg(insertions(insertionCount), order.value().total.toDisplayString());
    }
    return summary;
}
