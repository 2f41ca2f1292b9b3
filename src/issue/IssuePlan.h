#pragma once

#include "data/AdList.h"
#include "issue/AdOrder.h"
#include "issue/IssueBuild.h"
#include "pricing/Money.h"
#include "pricing/RateCard.h"

#include <QString>

#include <vector>

// What the next build would print, worked out without writing any file: the
// same rubric list, the same bucket files (a rubric's ads are those whose
// bucket is the same file) and the same count-down as the build itself.
namespace IssuePlan {

struct Section
{
    QString rubric;
    std::vector<int> ads; // indices into the list, in print order
    int words = 0;
    int characters = 0;
    Money price; // the sum of its ads' prices, when the plan is priced
};

struct Problem
{
    enum Kind
    {
        MissingRubricList,        // the build stops at once
        MissingTemplate,          // the build stops at the template
        RefusedBucketName,        // the build is refused
        UnlistedRubricStops,      // no bucket: the build stops at this ad
        UnlistedRubricNotPrinted, // a bucket left from before: written, not printed
        RubricListedTwice,
        EmptyRubricLine,
        RubricWithoutAds,
        RateCardUnusable, // the card cannot be read or cannot price: no prices
        AdOverLengthLimit,
    };
    Kind kind;
    QString rubric;
    int ad = -1; // index into the list, where the problem is an ad's
    QString message;

    // True for the problems that stop the build.
    bool stopsBuild() const
    {
        return kind == MissingRubricList || kind == MissingTemplate || kind == RefusedBucketName ||
               kind == UnlistedRubricStops;
    }
};

struct Plan
{
    std::vector<Section> sections; // one per line of the rubric list
    std::vector<Problem> problems;
    std::vector<bool> lastInsertion; // per ad: removed after this issue
    int adsPrinted = 0;              // paragraphs of ads (an ad listed twice counts twice)
    int runningOut = 0;
    int words = 0;
    int characters = 0;

    // With a rate card: the price of each printed ad in this issue (by ad
    // index; 0 for ads not printed) and the issue's sum, an ad printed twice
    // counted twice.
    bool priced = false;
    std::vector<Money> prices;
    Money price;
};

// files.target may be empty: the plan does not depend on it beyond the
// bucket-name check.
//
// With a rate card each printed ad is priced in this issue at the card's price
// of one insertion of its text in its own rubric: a discount for several
// insertions is given on the order, at the counter, and is not spread over the
// issues; the ads file records no enhancements (a set-off first word, a
// frame), so none are priced. An ad longer than the card's length limit is a
// problem that does not stop the build. An amount the card cannot price is a
// problem too, and then the plan has no prices. Without a card (null) the
// plan is priced not at all.
//
// order is the order of each section's ads, as the build prints them.
Plan make(const AdList &ads, const IssueBuild::Files &files, const RateCard *card = nullptr,
          AdOrder::Order order = AdOrder::Order::List);

// The same with the card as the working folder's file reads (RateCardFile):
// no file is no card; a card that cannot be read is a problem that does not
// stop the build, and the plan has no prices.
Plan make(const AdList &ads, const IssueBuild::Files &files, const Result<std::optional<RateCard>> &card,
          AdOrder::Order order = AdOrder::Order::List);

// The plan as plain text, one line per heading, ad, problem and total.
QString toText(const Plan &plan, const AdList &ads);

// Words as the preview counts them: runs of characters between blanks.
int countWords(QStringView text);

} // namespace IssuePlan
