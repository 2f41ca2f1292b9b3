/*
 * Works out what the next issue build would print, and what would stop or trouble it, without
 * writing any file. make first marks the ads at their last insertion. It then groups ads into
 * buckets keyed by the file each rubric's bucket path reaches, so rubric spellings that reach one
 * file share their ads, and AdOrder fixes each bucket's print order. Each line of the rubric list
 * becomes a Section holding a copy of its bucket's ads, with counts and, given a card, prices
 * cached per ad and per rubric and unit count. Ads whose bucket no line claims are reported
 * afterwards, and toText renders the finished Plan.
 */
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

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace IssuePlan {

namespace {

// Which file a bucket is: by identity when it exists, else by its path, as
// the build will create it.
QString bucketKey(const QString &rubric, const QDir &workingFolder)
{
    const QString path = RubricListFile::bucketPath(rubric);
    // The "#" prefix keeps identity keys apart from path keys, which are absolute paths. Two
    // rubric names whose bucket files have the same device and inode get one key, and so one
    // bucket.
    if (const std::optional<FileIdentity> id = FileIdentity::of(path))
        return u"#"_s + QString::number(id->device) + u':' + QString::number(id->inode);
    // A file not yet there is keyed by its cleaned absolute path, so paths that differ only by "."
    // or ".." segments still share a bucket.
    return QDir::cleanPath(workingFolder.absoluteFilePath(path));
}

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

// A word is counted at each change from blank to non-blank, so "  ab  c " gives 2, and an empty or
// all-blank text gives 0.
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

Plan make(const AdList &ads, const IssueBuild::Files &files, const Result<std::optional<RateCard>> &card,
          AdOrder::Order order)
{
    // An unreadable card still yields a full plan without prices, and its RateCardUnusable problem
    // comes after every problem the inner make found. A readable result that holds no card means
    // no card and no problem.
    if (!card) {
        Plan plan = make(ads, files, nullptr, order);
        plan.problems.push_back({Problem::RateCardUnusable, {}, -1, card.status().message()});
        return plan;
    }
    return make(ads, files, card.value() ? &*card.value() : nullptr, order);
}

Plan make(const AdList &ads, const IssueBuild::Files &files, const RateCard *card, AdOrder::Order order)
{
    Plan plan;
    plan.lastInsertion.resize(size_t(ads.count()));
    for (int i = 0; i < ads.count(); ++i) {
        // An ad whose count-down reaches zero is in its last insertion. runningOut counts these
        // over the whole list, before any rubric or bucket is looked at.
        if (RunsCount::countedDown(RunsCount::read(ads.rawField(i, AdList::Runs))) == 0) {
            plan.lastInsertion[size_t(i)] = true;
            ++plan.runningOut;
        }
    }

    const Result<QByteArray> list = TextFile::readBytes(files.rubrics);
    // A missing list is reported but does not end the work here: the plan goes on with no
    // sections, so every ad is later reported as unlisted.
    if (!list) {
        plan.problems.push_back(
            {Problem::MissingRubricList,
             {},
             -1,
             u"Список рубрик %1 не читается: %2"_s.arg(quoted(files.rubrics), list.status().message())});
    }
    // Only the template's existence is checked, through the same identity lookup the buckets use.
    if (!FileIdentity::of(files.templateFile)) {
        plan.problems.push_back(
            {Problem::MissingTemplate, {}, -1, u"Шаблон %1 не найден"_s.arg(quoted(files.templateFile))});
    }

    // The ads of each bucket, in list order; rubrics and buckets are looked
    // up once each, ads by number.
    const QDir workingFolder(QDir::currentPath());
    QHash<QString, int> bucketOfKey;
    std::vector<std::vector<int>> adsOfBucket;
    // Buckets get dense indices in first-seen order, and adsOfBucket grows in step with them, so
    // its size always equals the number of keys. A list line may add a bucket that no ad has.
    auto bucketFor = [&](const QString &key) {
        auto found = bucketOfKey.constFind(key);
        if (found == bucketOfKey.cend()) {
            found = bucketOfKey.insert(key, int(adsOfBucket.size()));
            adsOfBucket.emplace_back();
        }
        return found.value();
    };
    // Each rubric of the ads, decoded once: its name and its bucket.
    QHash<QByteArray, int> rubricOfRaw;
    QStringList rubricNames;
    std::vector<int> bucketOfRubric;
    std::vector<int> rubricOfAd(size_t(ads.count()));
    for (int i = 0; i < ads.count(); ++i) {
        // fromRawData wraps the field without copying it. The lookup compares raw bytes, so each
        // distinct spelling is decoded with Cp1251::decode and resolved to a bucket only once.
        const QByteArray raw = QByteArray::fromRawData(ads.rawField(i, AdList::Rubric).data(),
                                                       ads.rawField(i, AdList::Rubric).size());
        auto known = rubricOfRaw.constFind(raw);
        if (known == rubricOfRaw.cend()) {
            known = rubricOfRaw.insert(raw, int(rubricNames.size()));
            rubricNames << Cp1251::decode(raw);
            bucketOfRubric.push_back(bucketFor(bucketKey(rubricNames.last(), workingFolder)));
        }
        rubricOfAd[size_t(i)] = known.value();
        // Ads join their bucket in list order; orderGroups then reorders each group in place.
        adsOfBucket[size_t(bucketOfRubric[size_t(known.value())])].push_back(i);
    }
    // The build prints each bucket's lines in this order.
    AdOrder::orderGroups(ads, order, adsOfBucket);

    // Each printed ad is priced once, the first time it is printed. Its price
    // of one insertion without enhancements depends on its rubric and its
    // units alone, so the card is asked once for each of those.
    Status pricing;
    // pricing keeps only the first failure: it tests true until a price or a sum fails, and every
    // later check leaves that first status alone. With a card, prices has one slot per ad, and ads
    // never printed keep the default Money.
    if (card)
        plan.prices.resize(size_t(ads.count()));
    // priced marks the ads already asked for. A rubric listed twice, or two lines sharing a
    // bucket, therefore prices each ad and reports its length only once.
    std::vector<bool> priced(card ? size_t(ads.count()) : 0);
    std::vector<PricingUnit> unitOfRubric;
    if (card) {
        for (const QString &rubric : std::as_const(rubricNames))
            unitOfRubric.push_back(card->tariffFor(rubric).unit);
    }
    // The prices known, by rubric and units: small numbers of units in a
    // table per rubric, larger ones in a hash.
    constexpr qint64 kUnitsInTable = 1024;
    std::vector<std::vector<std::optional<Money>>> priceOfFewUnits(card ? size_t(rubricNames.size()) : 0);
    QHash<std::pair<int, qint64>, Money> priceOfManyUnits;
    // Below 1024 units, the rubric's table is grown on demand and the slot is returned. The
    // pointer is into a vector that a later call may grow, so priceOf uses it before asking again.
    // Larger counts return null and go to priceOfManyUnits.
    auto knownPrice = [&](int rubric, qint64 units) -> std::optional<Money> * {
        if (units >= kUnitsInTable)
            return nullptr;
        std::vector<std::optional<Money>> &prices = priceOfFewUnits[size_t(rubric)];
        if (units >= qint64(prices.size()))
            prices.resize(size_t(units) + 1);
        return &prices[size_t(units)];
    };
    // Returns the ad's cached price when it has one. Otherwise it checks the length limit, then
    // reuses a price already known for the same rubric index and units, and only then asks the
    // card.
    auto priceOf = [&](int ad) {
        if (priced[size_t(ad)])
            return plan.prices[size_t(ad)];
        priced[size_t(ad)] = true;
        const AdCount count = countAd(ads.rawField(ad, AdList::Text));
        const int rubric = rubricOfAd[size_t(ad)];
        // Example: with a limit of 300 and a 320-character ad, the problem reports 320, 300 and 20
        // extra. It does not stop pricing.
        if (card->lengthLimit && count.characters > *card->lengthLimit)
            plan.problems.push_back(
                {Problem::AdOverLengthLimit, rubricNames[rubric], ad,
                 u"Объявление в строке %1 длиннее предела тарифов: знаков %2 при пределе %3, лишних %4"_s
                     .arg(ad + 1)
                     .arg(count.characters)
                     .arg(*card->lengthLimit)
                     .arg(count.characters - *card->lengthLimit)});
        // Units come from the rubric's pricing unit applied to the ad's counts. Ads of one rubric
        // spelling with equal units therefore share one cached price.
        const qint64 units = unitOfRubric[size_t(rubric)].of(count);
        std::optional<Money> *const inTable = knownPrice(rubric, units);
        if (inTable && *inTable)
            return plan.prices[size_t(ad)] = **inTable;
        if (!inTable) {
            const auto known = priceOfManyUnits.constFind({rubric, units});
            if (known != priceOfManyUnits.cend())
                return plan.prices[size_t(ad)] = known.value();
        }
        // The card is asked for a single insertion in this rubric; its perInsertion amount is what
        // gets cached and stored.
        const Result<Price> price = card->price(count, rubricNames[rubric], 1);
        // On failure, the first status is kept and zero is returned. The ad stays marked as priced
        // with a default slot, and the end of make then discards every price.
        if (!price) {
            if (pricing)
                pricing = price.status();
            return Money();
        }
        if (inTable)
            *inTable = price.value().perInsertion;
        else
            priceOfManyUnits.insert({rubric, units}, price.value().perInsertion);
        return plan.prices[size_t(ad)] = price.value().perInsertion;
    };
    // Sums stay within what Money holds: each amount added is within it.
    auto addTo = [&](Money &sum, Money amount) {
        // Once pricing has failed, every sum is zeroed as it is added to, so no out-of-range
        // amount is carried further. Only the first overflow is reported.
        sum += amount;
        if (!sum.isInRange() && pricing)
            pricing = Status::failure(u"Сумма выпуска слишком велика: больше "_s +
                                      Money::fromKopecks(Money::kMaxKopecks).toDisplayString());
        if (!pricing)
            sum = Money();
    };

    // listedBucket marks the buckets that some list line claims. It is resized for each line
    // because bucketFor may add a bucket for a listed rubric that has no ads.
    std::vector<bool> listedBucket(adsOfBucket.size());
    QSet<QString> seenLines;
    QSet<QString> refused;
    const IssueBuild::BucketNameCheck checkBucket(files);
    // A name is run through IssueBuild's bucket-name check until it fails. A failure is reported
    // once per name, with -1 for a list line or with the index of the first ad that carries the
    // name.
    auto refuse = [&](const QString &rubric, int ad) {
        if (refused.contains(rubric))
            return;
        const Status check = checkBucket(rubric);
        if (!check) {
            refused.insert(rubric);
            plan.problems.push_back({Problem::RefusedBucketName, rubric, ad, check.message()});
        }
    };
    // With an unreadable list there are no lines, and so no sections.
    const QList<QByteArray> lines = list ? TextFile::splitLines(list.value()) : QList<QByteArray>();
    for (const QByteArray &line : lines) {
        Section section;
        section.rubric = Cp1251::decode(line);
        refuse(section.rubric, -1);
        // Only the first empty line is reported as empty. A later one is already in seenLines, so
        // it is reported as listed twice, as is any repeated name.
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
        // The section takes a copy of its bucket's ads. A rubric listed twice, or two lines
        // reaching one file, therefore prints and counts the same ads in each section.
        section.ads = adsOfBucket[size_t(bucket)];
        if (section.ads.empty() && !section.rubric.isEmpty())
            plan.problems.push_back({Problem::RubricWithoutAds, section.rubric, -1,
                                     u"В рубрике %1 нет объявлений"_s.arg(quoted(section.rubric))});
        for (const int ad : section.ads) {
            const QString text = ads.field(ad, AdList::Text);
            section.words += countWords(text);
            // Characters here are the decoded text's UTF-16 length, which is counted apart from
            // the countAd result used for pricing.
            section.characters += int(text.size());
            if (card)
                addTo(section.price, priceOf(ad));
        }
        if (card)
            addTo(plan.price, section.price);
        // adsPrinted counts paragraphs, so an ad in two sections counts twice, just as its price
        // counts twice in plan.price.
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
            // Every distinct rubric spelling among the ads, listed or not, goes through the
            // bucket-name check here, and its bucket file's existence is looked up once.
            refuse(rubric.name, i);
            rubric.bucketExists = FileIdentity::of(RubricListFile::bucketPath(rubric.name)).has_value();
            known = adRubrics.insert(raw, rubric);
        }
        // Ads whose bucket some list line claims are printed, so they are skipped. Each remaining
        // ad gets one problem of its own.
        if (listedBucket[size_t(bucketOfRubric[size_t(rubricOfAd[size_t(i)])])])
            continue;
        const QString &rubric = known->name;
        // When a bucket file exists, the problem says the ad is written but not printed and still
        // loses an insertion. When there is no file, it says the build stops at that ad.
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
    // A plan is priced only with a card and no failure. Otherwise the card problem is added, and
    // the per-ad prices, the issue sum and every section sum are cleared, so toText shows no
    // amounts.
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

// Each section heading gives its counts and, when the plan is priced, its sum. Each ad line that
// follows shows the ad's text, its price when priced, and a mark when this is its last insertion.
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
            // ad + 1 is the ad's 1-based line in the list, the same numbering the problem messages
            // use.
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
        // Problems that stop the build are marked "!" and the others "-", in the order make
        // recorded them.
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
