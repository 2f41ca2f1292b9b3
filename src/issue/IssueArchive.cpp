/*
 * Keeps one folder per built issue beside the ads file. write() fills a hidden mkdtemp folder with
 * the pre-expiry ads, the rubric list, the optional rate card and a JSON manifest, then renames it
 * to a name made from the build time. list() parses every visible subfolder's manifest into a
 * Record, oldest first; nextNumber() and lastStanding() are built on it. markTakenBack() rewrites
 * a manifest in place, and chargeMissing() compares a record's saved ads with the live file.
 * removeUnfinished() clears what killed runs left, and documentFormat() tells a document's format
 * by its first bytes.
 */
#include "issue/IssueArchive.h"

#include "data/AdsFile.h"
#include "files/AtomicFile.h"
#include "files/FileErrors.h"
#include "files/StaleTemporaries.h"
#include "files/SystemCalls.h"
#include "files/TextFile.h"
#include "issue/Expiry.h"
#include "pricing/RateCardFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace IssueArchive {

namespace {

const QString kManifest = u"manifest.json"_s;
const QString kAds = u"Объявления.txt"_s;
const QString kRubrics = u"Рубрики.txt"_s;
// The leading dot hides pending folders from list(); write() and isPendingName() must agree on
// this prefix.
const QString kPendingPrefix = u".запись-"_s; // and mkdtemp's six random characters

bool isPendingName(const QString &name)
{
    // A name counts as pending only when the rest after the prefix passes
    // AtomicFile::isRandomNamePart, so other dot-folders go to the stale-temporary cleanup
    // instead.
    return name.startsWith(kPendingPrefix) &&
           AtomicFile::isRandomNamePart(QStringView(name).mid(kPendingPrefix.size()));
}

// Rubrics are written as an array in rubricOrder order, so the build's rubric order survives;
// "order", "takenBackAt" and "sumKopecks" are left out when unset, and fromJson reads their
// absence back as list order and none.
QJsonObject toJson(const Record &record)
{
    QJsonObject o;
    o[u"builtAt"_s] = record.builtAt.toString(Qt::ISODateWithMs);
    o[u"target"_s] = record.target;
    o[u"format"_s] = record.format;
    o[u"adsBefore"_s] = record.adsBefore;
    QJsonArray removed;
    for (const int row : record.removedRows)
        removed.append(row);
    o[u"removedRows"_s] = removed;
    QJsonArray rubrics;
    for (const QString &rubric : record.rubricOrder)
        rubrics.append(QJsonObject{{u"rubric"_s, rubric}, {u"ads"_s, record.adsPerRubric.value(rubric)}});
    o[u"rubrics"_s] = rubrics;
    if (record.order != AdOrder::Order::List)
        o[u"order"_s] = AdOrder::optionName(record.order);
    if (record.takenBackAt)
        o[u"takenBackAt"_s] = record.takenBackAt->toString(Qt::ISODateWithMs);
    // Whole kopecks: JSON numbers hold every amount the program works with
    // exactly (Money::kMaxKopecks is below 2^53).
    if (record.sum)
        o[u"sumKopecks"_s] = record.sum->kopecks();
    return o;
}

// Missing or wrongly typed fields read as empty strings or 0; only unparsable JSON, a non-object,
// or a builtAt that does not parse rejects the record.
std::optional<Record> fromJson(const QByteArray &bytes, const QString &folder)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Record record;
    record.folder = folder;
    record.builtAt = QDateTime::fromString(o[u"builtAt"_s].toString(), Qt::ISODateWithMs);
    record.target = o[u"target"_s].toString();
    record.format = o[u"format"_s].toString();
    record.adsBefore = o[u"adsBefore"_s].toInt();
    for (const QJsonValue &row : o[u"removedRows"_s].toArray())
        record.removedRows.append(row.toInt());
    for (const QJsonValue &entry : o[u"rubrics"_s].toArray()) {
        const QString rubric = entry[u"rubric"_s].toString();
        // A rubric repeated in the array keeps its first place in rubricOrder and the count of its
        // last entry.
        if (!record.adsPerRubric.contains(rubric))
            record.rubricOrder.append(rubric);
        record.adsPerRubric[rubric] = entry[u"ads"_s].toInt();
    }
    // A missing or unknown order name falls back to list order.
    record.order = AdOrder::fromOptionName(o[u"order"_s].toString()).value_or(AdOrder::Order::List);
    if (o.contains(u"takenBackAt"_s))
        record.takenBackAt = QDateTime::fromString(o[u"takenBackAt"_s].toString(), Qt::ISODateWithMs);
    if (o.contains(u"sumKopecks"_s)) {
        const QJsonValue sum = o[u"sumKopecks"_s];
        const double kopecks = sum.toDouble(-1);
        // A sum that is no whole number of kopecks within range is no sum.
        if (sum.isDouble() && kopecks >= 0 && kopecks <= double(Money::kMaxKopecks) &&
            kopecks == double(qint64(kopecks)))
            record.sum = Money::fromKopecks(qint64(kopecks));
    }
    if (!record.builtAt.isValid())
        return std::nullopt;
    return record;
}

// Flushes the directory itself, so a rename into it persists; if the folder cannot be opened, the
// flush is skipped without error.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Status mkdirFailure(const QString &path)
{
    return FileErrors::fromErrno(errno, path);
}

} // namespace

QString folderFor(const QString &adsPath)
{
    // QFileInfo::absolutePath resolves a relative adsPath against the current directory.
    return QDir(QFileInfo(adsPath).absolutePath()).filePath(QString::fromUtf16(kFolderName));
}

Result<QString> write(const QString &adsPath, const Record &record, const Content &content)
{
    const QString archive = folderFor(adsPath);
    // EEXIST is accepted so an existing archive folder is reused; errno is read right after the
    // failing call.
    if (SystemCalls::mkdir(QFile::encodeName(archive).constData(), 0777) != 0 && errno != EEXIST)
        return mkdirFailure(archive);

    // A hidden folder of our own, filled and then renamed into place.
    QByteArray pending = QFile::encodeName(archive + u'/' + kPendingPrefix) + "XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so pending then holds the real name that rename() uses
    // below.
    if (!SystemCalls::mkdtemp(pending.data()))
        return mkdirFailure(archive);
    const QString pendingPath = QFile::decodeName(pending);
    // Every failure after this point deletes the pending folder, so no partial record is ever left
    // in view.
    auto discard = [&](Status failure) {
        QDir(pendingPath).removeRecursively();
        return failure;
    };
    const QDir dir(pendingPath);
    if (Status s = AdsFile::writeFile(dir.filePath(kAds), content.adsBeforeExpiry); !s)
        return discard(s);
    if (Status s = AtomicFile::write(dir.filePath(kRubrics), content.rubricList); !s)
        return discard(s);
    if (content.rateCard) {
        if (Status s = RateCardFile::write(dir.filePath(RateCardFile::fileName()), *content.rateCard); !s)
            return discard(s);
    }
    if (Status s = AtomicFile::write(dir.filePath(kManifest), QJsonDocument(toJson(record)).toJson()); !s)
        return discard(s);

    // Named by the time of the build; a second build in the same second gets
    // a number, and no record is ever replaced.
    const QString base = record.builtAt.toString(u"yyyy-MM-dd HH-mm-ss"_s);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : base + u" (%1)"_s.arg(n);
        const QString final = QDir(archive).filePath(name);
        // renameat2 with RENAME_NOREPLACE would be exact; a folder that
        // exists is refused by rename unless empty, and ours never are.
        if (QFileInfo::exists(final))
            continue;
        if (SystemCalls::rename(pending.constData(), QFile::encodeName(final).constData()) == 0) {
            syncFolder(archive);
            return final;
        }
        // Any other rename error stops the write and drops the pending folder.
        if (errno != EEXIST && errno != ENOTEMPTY)
            return discard(FileErrors::fromErrno(errno, final));
    }
    // When all 999 names are taken, this is reported as access denied.
    return discard(FileErrors::failure(FileErrors::AccessDenied));
}

Result<QList<Record>> list(const QString &adsPath)
{
    QList<Record> records;
    const QDir archive(folderFor(adsPath));
    if (!archive.exists())
        return records;
    // entryList without QDir::Hidden skips the dot-named pending folders. Name order decides ties,
    // which the stable sort by builtAt keeps.
    for (const QString &name : archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = archive.filePath(name);
        const Result<QByteArray> manifest = TextFile::readBytes(QDir(folder).filePath(kManifest));
        if (!manifest)
            continue; // not one of ours, or unreadable: never taken back
        if (std::optional<Record> record = fromJson(manifest.value(), folder))
            records.append(std::move(*record));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.builtAt < b.builtAt; });
    return records;
}

Result<int> nextNumber(const QString &adsPath)
{
    const Result<QList<Record>> records = list(adsPath);
    if (!records)
        return records.status();
    // For example, 5 records with 2 taken back give 4.
    return int(std::count_if(records->cbegin(), records->cend(),
                             [](const Record &record) { return !record.takenBackAt; })) +
           1;
}

Result<std::optional<Record>> lastStanding(const QString &adsPath)
{
    const Result<QList<Record>> records = list(adsPath);
    if (!records)
        return records.status();
    // Walks from the newest record back to the oldest and returns the first one not taken back.
    for (auto it = records->crbegin(); it != records->crend(); ++it) {
        if (!it->takenBackAt)
            return std::optional<Record>(*it);
    }
    return std::optional<Record>();
}

Result<QByteArray> adsBeforeExpiry(const Record &record)
{
    return TextFile::readBytes(QDir(record.folder).filePath(kAds));
}

Result<std::optional<RateCard>> rateCardOf(const Record &record)
{
    return RateCardFile::read(QDir(record.folder).filePath(RateCardFile::fileName()));
}

int Record::adsPrinted() const
{
    int printed = 0;
    for (const int ads : adsPerRubric)
        printed += ads;
    return printed;
}

Status markTakenBack(const Record &record, const QDateTime &when)
{
    // The manifest is regenerated from a copy of the Record, not edited, so it holds only what
    // fromJson read from it.
    Record marked = record;
    marked.takenBackAt = when;
    return AtomicFile::write(QDir(record.folder).filePath(kManifest), QJsonDocument(toJson(marked)).toJson());
}

bool chargeMissing(const Record &record, const QString &adsPath)
{
    // Sizes first: a charged list is nearly always shorter, and a million ads
    // are not read twice at every start.
    const QString before = QDir(record.folder).filePath(kAds);
    // Sizes that differ rule out equal bytes without reading either file.
    if (QFileInfo(before).size() != QFileInfo(adsPath).size())
        return false;
    const Result<QByteArray> recorded = TextFile::readBytes(before);
    const Result<QByteArray> current = TextFile::readBytes(adsPath);
    // A read failure on either side answers false.
    if (!recorded || !current || recorded.value() != current.value())
        return false;
    const AdList list = AdList::fromFileBytes(recorded.value());
    AdList charged = list;
    Expiry::expire(charged);
    // Runs expiry on a copy: when charging would leave the bytes unchanged, there is nothing
    // missing to redo.
    return charged.toFileBytes() != list.toFileBytes();
}

int removeUnfinished(const QString &adsPath)
{
    const QDir archive(folderFor(adsPath));
    int removed = 0;
    // QDir::Hidden is needed because pending names start with a dot; NoSymLinks keeps links from
    // being followed into folders outside the archive.
    const QFileInfoList entries =
        archive.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (isPendingName(entry.fileName()))
            removed += QDir(entry.filePath()).removeRecursively() ? 1 : 0;
        else
            removed += StaleTemporaries::remove(entry.filePath(), {kManifest});
    }
    return removed;
}

QString documentFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 4096 bytes are looked at; a file that cannot be opened gives an empty format.
    const QByteArray head = file.read(4096);
    if (head.startsWith("{\\rtf"))
        return u"rtf"_s;
    // This is the ZIP local-header signature. An ODT package stores the "mimetype" entry
    // uncompressed near the start, so its name and value show up together in the head; any other
    // ZIP is taken as docx.
    if (head.startsWith("PK\x03\x04")) {
        if (head.contains("mimetypeapplication/vnd.oasis.opendocument"))
            return u"odt"_s;
        return u"docx"_s;
    }
    return {};
}

} // namespace IssueArchive
