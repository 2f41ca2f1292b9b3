// Counting an ad's words and characters and pricing it, as the live counter
// does on every keystroke, on an ad of 2,000 characters: sentences of classified ads in turn (telephones in
// several writings, prices in groups of thousands, abbreviations, quotes, dashes, an e-mail and a web
// address), cut at 2,000 characters.
//
//   cmake --build build --target count_bench && build/bench/count_bench [runs]
//
// Each run counts the ad 20,000 times in a row and gives the time per count;
// then counts and prices it (the sample rate card of examples/, a rubric with
// its own rules, three insertions, both enhancements) as many times. Printed
// are the median, the minimum and the maximum over the runs, in microseconds.

#include "pricing/AdCount.h"
#include "pricing/RateCardFile.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kCharacters = 2000;
constexpr int kCountsPerRun = 20000;

QString longAd()
{
    const QString sentences[] = {
        u"Продаётся 3-комн. квартира, 68 кв.м, 4/5 эт. кирпичного дома, ул. Советская, 12."_s,
        u"Евроремонт, встроенная кухня, с/у раздельный, балкон застеклён."_s,
        u"Цена 4 350 000 руб., торг при осмотре."_s,
        u"Тел. 8 (912) 390-41-17, 2-71-05 (после 18 ч.)."_s,
        u"Продам Nissan Almera Classic 2008 г.в., 1,6 л, МКПП, пробег 140 тыс. км — один хозяин."_s,
        u"Комплект зимней резины в подарок, 285 000 р. +7 922 264 18 33"_s,
        u"В кафе «Берёзка» требуются повар, официант и мойщица посуды; з/п от 28 000 руб., график 2/2."_s,
        u"Резюме на kafe-berezka@mail.ru, подробности на сайте www.berezka72.ru"_s,
        u"Ремонт холодильников и стиральных машин на дому, выезд в район – бесплатно!"_s,
        u"Гарантия до 1 года, пенсионерам скидка 10%. Звоните: 8-919-950-77-40, Андрей."_s,
        u"Отдам в добрые руки котёнка (мальчик, 3 мес.), к лотку приучен, ест всё."_s,
    };
    QString ad;
    for (size_t i = 0; ad.size() < kCharacters; ++i) {
        if (!ad.isEmpty())
            ad += u' ';
        ad += sentences[i % std::size(sentences)];
    }
    ad.truncate(kCharacters);
    return ad;
}

// The microseconds one call of work takes, per run: median, min, max.
template <typename Work> std::vector<double> timeRuns(int runs, Work &&work)
{
    std::vector<double> us;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCountsPerRun; ++i)
            work();
        us.push_back(double(timer.nsecsElapsed()) / 1e3 / kCountsPerRun);
    }
    std::sort(us.begin(), us.end());
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString ad = longAd();
    const auto card =
        RateCardFile::read(QStringLiteral(VERMATA_SOURCE_DIR "/examples/") + RateCardFile::fileName());
    if (!card || !card.value()) {
        std::fprintf(stderr, "no sample rate card: %s\n", qPrintable(card.status().message()));
        return 1;
    }
    const RateCard &rates = *card.value();
    // Read through a volatile pointer, so that no count can be left out as
    // the same as the one before.
    const QString *volatile source = &ad;
    const AdCount count = countAd(ad);

    long long words = 0;
    const std::vector<double> us = timeRuns(runs, [&] { words += countAd(*source).words; });
    if (words != (long long)count.words * kCountsPerRun * runs) {
        std::fprintf(stderr, "the counts differ\n");
        return 1;
    }

    qint64 kopecks = 0;
    const std::vector<double> priced = timeRuns(runs, [&] {
        const Result<Price> price = rates.price(countAd(*source), QStringLiteral("Авто"), 3, {true, true});
        kopecks += price ? price.value().total.kopecks() : -1;
    });
    if (kopecks <= 0) {
        std::fprintf(stderr, "the ad was not priced\n");
        return 1;
    }

    std::printf("%d runs of %d counts of an ad of %d characters (%d words, %d characters as printed, %d "
                "without blanks)\n",
                runs, kCountsPerRun, int(ad.size()), count.words, count.characters,
                count.charactersWithoutBlanks);
    std::printf("%-22s %8s %8s %8s\n", "", "median", "min", "max");
    std::printf("%-22s %8.2f %8.2f %8.2f\n", "us per count", us[us.size() / 2], us.front(), us.back());
    std::printf("%-22s %8.2f %8.2f %8.2f\n", "us per count and price", priced[priced.size() / 2],
                priced.front(), priced.back());
    return 0;
}
