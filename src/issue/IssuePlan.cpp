#include "issue/IssuePlan.h"

#include "data/RubricListFile.h"
#include "files/Cp1251.h"
#include "files/FileIdentity.h"
#include "files/TextFile.h"
#include "issue/RunsCount.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace IssuePlan {

namespace {

// Which file a bucket is: by identity when it exists, else by its path, as
// the build will create it.
QString bucketKey(const QString &rubric, const QDir &workingFolder)
{
    const QString path = RubricListFile::bucketPath(rubric);
    if (const std::optional<FileIdentity> id = FileIdentity::of(path))
        return u"#"_s + QString::number(id->device) + u':' + QString::number(id->inode);
    return QDir::cleanPath(workingFolder.absoluteFilePath(path));
}

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

int countWords(QStringView text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool blank = c.isSpace();
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

Plan make(const AdList &ads, const IssueBuild::Files &files, const Result<std::optional<RateCard>> &card)
{
    if (!card) {
        Plan plan = make(ads, files);
        plan.problems.push_back({Problem::RateCardUnusable, {}, -1, card.status().message()});
        return plan;
    }
    return make(ads, files, card.value() ? &*card.value() : nullptr);
}

Plan make(const AdList &ads, const IssueBuild::Files &files, const RateCard *card)
{
    Plan plan;
    plan.lastInsertion.resize(size_t(ads.count()));
    for (int i = 0; i < ads.count(); ++i) {
        if (RunsCount::countedDown(RunsCount::read(ads.rawField(i, AdList::Runs))) == 0) {
            plan.lastInsertion[size_t(i)] = true;
            ++plan.runningOut;
        }
    }

    const Result<QByteArray> list = TextFile::readBytes(files.rubrics);
    if (!list) {
        plan.problems.push_back(
            {Problem::MissingRubricList,
             {},
             -1,
             u"Список рубрик %1 не читается: %2"_s.arg(quoted(files.rubrics), list.status().message())});
    }
    if (!FileIdentity::of(files.templateFile)) {
        plan.problems.push_back(
            {Problem::MissingTemplate, {}, -1, u"Шаблон %1 не найден"_s.arg(quoted(files.templateFile))});
    }

    // The ads of each bucket, in list order; rubrics and buckets are looked
    // up once each, ads by number.
    const QDir workingFolder(QDir::currentPath());
    QHash<QByteArray, int> bucketOfRubric;
    QHash<QString, int> bucketOfKey;
    std::vector<std::vector<int>> adsOfBucket;
    std::vector<int> bucketOfAd(size_t(ads.count()));
    // The rubric of each ad, decoded once per rubric, for the card.
    QHash<QByteArray, int> rubricIndex;
    QStringList rubricNames;
    std::vector<int> rubricOfAd(card ? size_t(ads.count()) : 0);
    auto bucketFor = [&](const QString &key) {
        auto found = bucketOfKey.constFind(key);
        if (found == bucketOfKey.cend()) {
            found = bucketOfKey.insert(key, int(adsOfBucket.size()));
            adsOfBucket.emplace_back();
        }
        return found.value();
    };
    for (int i = 0; i < ads.count(); ++i) {
        const QByteArray raw = QByteArray::fromRawData(ads.rawField(i, AdList::Rubric).data(),
                                                       ads.rawField(i, AdList::Rubric).size());
        auto known = bucketOfRubric.constFind(raw);
        if (known == bucketOfRubric.cend())
            known = bucketOfRubric.insert(raw, bucketFor(bucketKey(Cp1251::decode(raw), workingFolder)));
        bucketOfAd[size_t(i)] = known.value();
        if (card) {
            auto name = rubricIndex.constFind(raw);
            if (name == rubricIndex.cend()) {
                name = rubricIndex.insert(raw, int(rubricNames.size()));
                rubricNames << Cp1251::decode(raw);
            }
            rubricOfAd[size_t(i)] = name.value();
        }
        adsOfBucket[size_t(known.value())].push_back(i);
    }

    // Each printed ad is priced once, the first time it is printed.
    Status pricing;
    if (card)
        plan.prices.resize(size_t(ads.count()));
    std::vector<bool> priced(card ? size_t(ads.count()) : 0);
    auto priceOf = [&](int ad, const QString &text) {
        if (priced[size_t(ad)])
            return plan.prices[size_t(ad)];
        priced[size_t(ad)] = true;
        const AdCount count = countAd(text);
        const QString &rubric = rubricNames[rubricOfAd[size_t(ad)]];
        const Result<Price> price = card->price(count, rubric, 1);
        if (!price) {
            if (pricing)
                pricing = price.status();
            return Money();
        }
        if (price.value().overLimitBy > 0)
            plan.problems.push_back(
                {Problem::AdOverLengthLimit, rubric, ad,
                 u"Объявление в строке %1 длиннее предела тарифов: знаков %2 при пределе %3, лишних %4"_s
                     .arg(ad + 1)
                     .arg(count.characters)
                     .arg(card->lengthLimit.value_or(0))
                     .arg(price.value().overLimitBy)});
        plan.prices[size_t(ad)] = price.value().perInsertion;
        return price.value().perInsertion;
    };
    // Sums stay within what Money holds: each amount added is within it.
    auto addTo = [&](Money &sum, Money amount) {
        sum += amount;
        if (!sum.isInRange() && pricing)
            pricing = Status::failure(u"Сумма выпуска слишком велика: больше "_s +
                                      Money::fromKopecks(Money::kMaxKopecks).toDisplayString());
        if (!pricing)
            sum = Money();
    };

    std::vector<bool> listedBucket(adsOfBucket.size());
    QSet<QString> seenLines;
    QSet<QString> refused;
    const IssueBuild::BucketNameCheck checkBucket(files);
    auto refuse = [&](const QString &rubric, int ad) {
        if (refused.contains(rubric))
            return;
        const Status check = checkBucket(rubric);
        if (!check) {
            refused.insert(rubric);
            plan.problems.push_back({Problem::RefusedBucketName, rubric, ad, check.message()});
        }
    };
    const QList<QByteArray> lines = list ? TextFile::splitLines(list.value()) : QList<QByteArray>();
    for (const QByteArray &line : lines) {
        Section section;
        section.rubric = Cp1251::decode(line);
        refuse(section.rubric, -1);
        if (section.rubric.isEmpty() && !seenLines.contains(section.rubric))
            plan.problems.push_back({Problem::EmptyRubricLine, section.rubric, -1,
                                     u"Пустая строка в списке рубрик: пустой заголовок"_s});
        else if (seenLines.contains(section.rubric))
            plan.problems.push_back({Problem::RubricListedTwice, section.rubric, -1,
                                     u"Рубрика %1 стоит в списке дважды и будет напечатана дважды"_s.arg(
                                         quoted(section.rubric))});
        seenLines.insert(section.rubric);

        const int bucket = bucketFor(bucketKey(section.rubric, workingFolder));
        listedBucket.resize(adsOfBucket.size());
        listedBucket[size_t(bucket)] = true;
        section.ads = adsOfBucket[size_t(bucket)];
        if (section.ads.empty() && !section.rubric.isEmpty())
            plan.problems.push_back({Problem::RubricWithoutAds, section.rubric, -1,
                                     u"В рубрике %1 нет объявлений"_s.arg(quoted(section.rubric))});
        for (const int ad : section.ads) {
            const QString text = ads.field(ad, AdList::Text);
            section.words += countWords(text);
            section.characters += int(text.size());
            if (card)
                addTo(section.price, priceOf(ad, text));
        }
        if (card)
            addTo(plan.price, section.price);
        plan.adsPrinted += int(section.ads.size());
        plan.words += section.words;
        plan.characters += section.characters;
        plan.sections.push_back(std::move(section));
    }

    // Ads whose bucket no listed rubric shares; each rubric is checked once.
    struct AdRubric
    {
        QString name;
        bool bucketExists = false;
    };
    QHash<QByteArray, AdRubric> adRubrics;
    for (int i = 0; i < ads.count(); ++i) {
        const QByteArray raw = QByteArray::fromRawData(ads.rawField(i, AdList::Rubric).data(),
                                                       ads.rawField(i, AdList::Rubric).size());
        auto known = adRubrics.constFind(raw);
        if (known == adRubrics.cend()) {
            AdRubric rubric{Cp1251::decode(raw)};
            refuse(rubric.name, i);
            rubric.bucketExists = FileIdentity::of(RubricListFile::bucketPath(rubric.name)).has_value();
            known = adRubrics.insert(raw, rubric);
        }
        if (listedBucket[size_t(bucketOfAd[size_t(i)])])
            continue;
        const QString &rubric = known->name;
        if (known->bucketExists)
            plan.problems.push_back({Problem::UnlistedRubricNotPrinted, rubric, i,
                                     u"Рубрики %1 нет в списке рубрик: объявление в строке %2 не будет "
                                     u"напечатано, но потеряет выход"_s.arg(quoted(rubric))
                                         .arg(i + 1)});
        else
            plan.problems.push_back({Problem::UnlistedRubricStops, rubric, i,
                                     u"Рубрики %1 нет в списке рубрик и нет её файла: на объявлении в строке "
                                     u"%2 сборка остановится (File not found)"_s.arg(quoted(rubric))
                                         .arg(i + 1)});
    }
    if (card && pricing) {
        plan.priced = true;
    } else if (card) {
        plan.problems.push_back({Problem::RateCardUnusable, {}, -1, pricing.message()});
        plan.prices.clear();
        plan.price = Money();
        for (Section &section : plan.sections)
            section.price = Money();
    }
    return plan;
}

QString toText(const Plan &plan, const AdList &ads)
{
    QString text;
    for (const Section &section : plan.sections) {
        text += u"== %1 ==  (объявлений: %2, слов: %3, знаков: %4"_s.arg(section.rubric)
                    .arg(section.ads.size())
                    .arg(section.words)
                    .arg(section.characters);
        if (plan.priced)
            text += u", сумма: "_s + section.price.toDisplayString();
        text += u")\n"_s;
        for (const int ad : section.ads) {
            text += u"  %1. %2"_s.arg(ad + 1).arg(ads.field(ad, AdList::Text));
            if (plan.priced)
                text += u"  [%1]"_s.arg(plan.prices[size_t(ad)].toDisplayString());
            if (plan.lastInsertion[size_t(ad)])
                text += u"  [последний выход]"_s;
            text += u'\n';
        }
    }
    if (!plan.problems.empty()) {
        text += u"\nЗамечания:\n"_s;
        for (const Problem &problem : plan.problems)
            text += (problem.stopsBuild() ? u"  ! "_s : u"  - "_s) + problem.message + u'\n';
    }
    text += u"\nИтого: объявлений в выпуске %1, снимается после выпуска %2, слов %3, знаков %4"_s
                .arg(plan.adsPrinted)
                .arg(plan.runningOut)
                .arg(plan.words)
                .arg(plan.characters);
    if (plan.priced)
        text += u", сумма "_s + plan.price.toDisplayString();
    text += u'\n';
    return text;
}

} // namespace IssuePlan
