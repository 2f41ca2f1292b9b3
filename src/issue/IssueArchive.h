#pragma once

#include "data/AdList.h"
#include "files/Status.h"
#include "issue/AdOrder.h"
#include "pricing/Money.h"
#include "pricing/RateCard.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// The record of every issue built: a folder "Выпуски" beside the ads file
// holds one folder per issue with the ads file as it was before the issue was
// charged to the ads, the rubric list as the build read it, the rate card in
// force when the card priced the issue, and a manifest.
// Records are written whole or not at all and never overwritten; taking an
// issue back marks its record.
namespace IssueArchive {

inline constexpr const char16_t *kFolderName = u"Выпуски";

// "Выпуски" in the folder of the ads file at adsPath.
QString folderFor(const QString &adsPath);

struct Record
{
    QString folder; // the record's own folder
    QDateTime builtAt;
    QString target; // the issue document, as an absolute path
    QString format; // "docx", "odt", "rtf"
    int adsBefore = 0;
    QList<int> removedRows;          // 1-based rows of the list before expiry
    QMap<QString, int> adsPerRubric; // printed ads per rubric line (a rubric listed twice, twice)
    QStringList rubricOrder;
    // The order of the ads within each rubric; the manifest says "order":
    // "alpha" for alphabetical and nothing for list order.
    AdOrder::Order order = AdOrder::Order::List;
    std::optional<QDateTime> takenBackAt;
    // What the issue is worth by the rate card in force when it was built;
    // nothing when there was no card or it could not price the issue.
    std::optional<Money> sum;

    // The ads printed (an ad under a rubric listed twice counts twice).
    int adsPrinted() const;
};

// What a new record holds besides its manifest.
struct Content
{
    const AdList &adsBeforeExpiry;      // written as the ads file holds them
    QByteArray rubricList;              // the rubric list's bytes as read
    const RateCard *rateCard = nullptr; // the card in force, when it priced the issue
};

// Writes a new record into the archive beside adsPath: into a hidden folder
// first, flushed, then renamed into place, so a failure leaves no record.
// Returns the record's folder.
Result<QString> write(const QString &adsPath, const Record &record, const Content &content);

// The records beside adsPath, oldest first. A missing archive has none.
Result<QList<Record>> list(const QString &adsPath);

// The newest record not taken back yet, if any.
Result<std::optional<Record>> lastStanding(const QString &adsPath);

// The number the next issue built beside adsPath will have: one more than the
// records not taken back. It is the number `--web --issue N` chooses the
// issue by once its record is written (1 is the oldest standing issue).
Result<int> nextNumber(const QString &adsPath);

// The ads file's bytes before the recorded issue was charged.
Result<QByteArray> adsBeforeExpiry(const Record &record);

// The rate card that priced the recorded issue; nothing for an issue built
// without one.
Result<std::optional<RateCard>> rateCardOf(const Record &record);

// Marks the record as taken back at the given time (its manifest is rewritten
// atomically).
Status markTakenBack(const Record &record, const QDateTime &when);

// Whether the ads file at adsPath still holds, byte for byte, the list the
// record's issue was to be charged to, and charging it would have changed
// that list: the run that built the issue ended before the ads file was
// rewritten (killed, or the rewrite failed and nothing was saved after), or
// a take-back of it ended before its record was marked.
bool chargeMissing(const Record &record, const QString &adsPath);

// Removes what builds killed mid-way left in the archive beside adsPath:
// hidden record folders never renamed into place, and the temporary files of
// manifests being rewritten. Call it only while no other instance works on
// the archive. Returns how many it removed.
int removeUnfinished(const QString &adsPath);

// The format of the document at path, by its content: "docx", "odt", "rtf",
// or empty when unknown.
QString documentFormat(const QString &path);

} // namespace IssueArchive
