/*
 * Holds the editor's state: the three file paths, the ad list shown in the grid, the ads file it
 * came from, the edit history and the current row. Each edit of an ad checks the fields, changes
 * the grid model, records a history step and then rewrites the ads file. Building an issue
 * typesets it and writes an archive record, and only after that record is written are runs expired
 * and the file saved. Taking an issue back restores the list that the archive kept for it, saves
 * it, and marks the record.
 */
#include "build/Workspace.h"

#include "data/RubricListFile.h"
#include "files/TextFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

Workspace::Workspace()
{
    reset();
}

void Workspace::reset()
{
    adsPath = kDefaultAdsPath;
    rubricsPath = kDefaultRubricsPath;
    templatePath = kDefaultTemplatePath;
    // currentRow counts from 1, like the grid's rows; 1 is the first row.
    currentRow = 1;
    m_ads.replaceAll(AdList());
    m_ads.setHeadings({});
    m_adsFile = AdsFile();
    m_history.clear();
}

Result<QStringList> Workspace::readRubricList(QString *notice) const
{
    return RubricListFile::read(rubricsPath, notice);
}

Status Workspace::checkNewRubric(const QString &name) const
{
    if (Status acceptable = RubricListFile::checkNewName(name); !acceptable)
        return acceptable;
    // files({}) gives the three paths with no target document.
    return IssueBuild::checkBucketName(name, files({}), IssueBuild::BucketUse::Adding);
}

Status Workspace::addRubric(const QString &name)
{
    if (Status acceptable = checkNewRubric(name); !acceptable)
        return acceptable;
    if (Status appended = RubricListFile::AppendRubric(rubricsPath, name); !appended)
        return appended;
    // By this point the rubric is already in the list file, so a failure here reports that the
    // rubric was added and only its bucket file is missing.
    const QString bucket = RubricListFile::bucketPath(name);
    if (Status created = TextFile::createEmpty(bucket); !created)
        return Status::failure(
            u"Рубрика «%1» добавлена в список рубрик, но её рабочий файл «%2» "
            u"создать не удалось: %3"_s.arg(name, bucket, messageForDisplay(created.message())),
            created.code());
    return {};
}

IssueBuild::Files Workspace::files(const QString &target) const
{
    return {adsPath, rubricsPath, templatePath, target};
}

Status Workspace::loadAds(QString *notice)
{
    auto ads = m_adsFile.load(adsPath, notice);
    if (!ads)
        return ads.status();
    m_ads.replaceAll(std::move(ads.value()));
    m_history.clear();
    return {};
}

Status Workspace::saveAds()
{
    return m_adsFile.save(adsPath, m_ads.ads());
}

Result<int> Workspace::currentAd() const
{
    // With no ads, every row fails; the returned index counts from 0, e.g. row 3 gives index 2.
    if (currentRow < 1 || currentRow > m_ads.adCount())
        return Status::failure(u"Не выбрано объявление: выделите строку в таблице"_s);
    return currentRow - 1;
}

void Workspace::writeAd(int index, const ComposedAd &ad)
{
    // Without runs, the Runs cell keeps what it held; an ad made by appendAd starts empty there.
    // Callers run checkStorable first, which refuses what Windows-1251 lacks.
    if (ad.runs)
        m_ads.setCell(index, AdList::Runs, *ad.runs);
    m_ads.setCell(index, AdList::Text, ad.text);
    m_ads.setCell(index, AdList::Rubric, ad.rubric);
}

Status Workspace::addAd(const ComposedAd &ad)
{
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    m_ads.appendAd();
    writeAd(m_ads.adCount() - 1, ad);
    // The step is recorded before the save; a failed save returns its status with the ad still in
    // the list and the step kept.
    m_history.recordAdd(m_ads.adCount() - 1);
    return saveAds();
}

Status Workspace::changeCurrentAd(const ComposedAd &ad)
{
    const Result<int> index = currentAd();
    if (!index)
        return index.status();
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    StoredAd before = StoredAd::of(m_ads.ads(), index.value());
    writeAd(index.value(), ad);
    // A step is recorded only when the stored ad really changed, so rewriting the same fields
    // leaves undo as it was.
    if (StoredAd::of(m_ads.ads(), index.value()) != before)
        m_history.recordChange(index.value(), std::move(before));
    return saveAds();
}

Status Workspace::removeCurrentAd()
{
    const Result<int> index = currentAd();
    if (!index)
        return index.status();
    StoredAd removed = StoredAd::of(m_ads.ads(), index.value());
    m_ads.removeAd(index.value());
    m_history.recordRemove(index.value(), std::move(removed));
    return saveAds();
}

Status Workspace::undo()
{
    return stepThroughHistory(true);
}

Status Workspace::redo()
{
    return stepThroughHistory(false);
}

Status Workspace::stepThroughHistory(bool back)
{
    // Nothing to step in that direction returns success without touching the file.
    if (!(back ? m_history.nextUndo() : m_history.nextRedo()))
        return {};
    const int touched = back ? m_history.undo(m_ads) : m_history.redo(m_ads);
    if (Status saved = saveAds(); !saved) {
        // The same step in the other direction restores the list exactly.
        if (back)
            m_history.redo(m_ads);
        else
            m_history.undo(m_ads);
        return saved;
    }
    // touched is an index from 0; the row is kept within 1..adCount and stays at 1 when the list
    // is empty. E.g. a step on index 4 of a five-ad list selects row 5.
    currentRow = std::clamp(touched + 1, 1, std::max(1, m_ads.adCount()));
    return {};
}

Workspace::BuildOutcome Workspace::buildIssue(const QString &target, DocumentAssembler &engine, int cellRow)
{
    BuildOutcome outcome;
    IssueBuild::Report report;
    outcome.document = IssueBuild::typeset(m_ads.ads(), files(target), engine, &report);
    // On a typesetting failure, outcome.document holds the status and nothing is recorded, expired
    // or saved.
    if (!outcome.document)
        return outcome;

    IssueArchive::Record record;
    record.builtAt = QDateTime::currentDateTime();
    record.target = QFileInfo(target).absoluteFilePath();
    record.format = IssueArchive::documentFormat(target);
    record.adsBefore = m_ads.adCount();
    // Rows counted from 1 of the ads that Expiry::runningOut picks in the list before expiry.
    for (const int row : Expiry::runningOut(m_ads.ads()))
        record.removedRows.append(row + 1);
    // rubricOrder keeps each rubric's first appearance in report.printed; a rubric appearing twice
    // has its counts added.
    for (const auto &[rubric, printed] : report.printed) {
        if (!record.adsPerRubric.contains(rubric))
            record.rubricOrder.append(rubric);
        record.adsPerRubric[rubric] += printed;
    }
    const Result<QString> written = IssueArchive::write(adsPath, record, {m_ads.ads(), report.rubricList});
    // Expiry has not run yet, so a failed record leaves the list and the file exactly as before
    // the build.
    if (!written) {
        outcome.document = Status::failure(
            u"Выпуск сохранён, но запись о нём в папке «%1» не удалась: %2. "
            u"Объявления не изменены; повторите сборку."_s.arg(QString::fromUtf16(IssueArchive::kFolderName),
                                                               messageForDisplay(written.status().message())),
            written.status().code());
        return outcome;
    }
    outcome.record = written.value();

    // Expiry goes through changeAll so the grid resets once; the history is then dropped because
    // its steps name rows of the list before expiry.
    outcome.expiry = m_ads.changeAll([](AdList &ads) { return Expiry::expire(ads); });
    forgetHistory();
    outcome.selection = Expiry::selectionAfter(outcome.expiry, m_ads.ads(), cellRow, currentRow);
    currentRow = outcome.selection.currentRow;
    // A failed save is reported in outcome.saved only; the document and the archive record stand.
    outcome.saved = saveAds();
    return outcome;
}

namespace {

// How many ads differ between two lists: each ad of one that the other lacks
// (as a whole line, counted with repeats).
int differingAds(const AdList &a, const AdList &b)
{
    // A multiset difference of whole file lines: a's lines are counted, then spent by b's lines.
    // Unmatched lines of b and unspent lines of a both count. E.g. a = {x, x, y}, b = {x, z}: z
    // adds 1, and one x and y are left, 3 in all.
    QHash<QByteArray, int> counts;
    QByteArray line;
    for (int i = 0; i < a.count(); ++i) {
        line.resize(0);
        a.appendFileLine(i, line);
        ++counts[line];
    }
    int differing = 0;
    for (int i = 0; i < b.count(); ++i) {
        line.resize(0);
        b.appendFileLine(i, line);
        auto found = counts.find(line);
        // A line whose count has reached zero counts as missing, so each repeat in b beyond those
        // in a adds one.
        if (found != counts.end() && found.value() > 0)
            --found.value();
        else
            ++differing;
    }
    for (const int left : std::as_const(counts))
        differing += left;
    return differing;
}

} // namespace

Result<std::optional<Workspace::TakeBack>> Workspace::lastIssue() const
{
    const Result<std::optional<IssueArchive::Record>> last = IssueArchive::lastStanding(adsPath);
    if (!last)
        return last.status();
    // An empty optional means the archive has no standing issue to take back.
    if (!last.value())
        return std::optional<TakeBack>();
    const Result<QByteArray> before = IssueArchive::adsBeforeExpiry(*last.value());
    if (!before)
        return before.status();
    TakeBack takeBack{*last.value(), 0, 0};
    const AdList restored = AdList::fromFileBytes(before.value());
    takeBack.adsToRestore = restored.count();
    // What the list was right after that issue: the same count-down again.
    AdList afterIssue = restored;
    // Replaying expiry on the restored list gives the list the issue left. changedSince is how
    // many ads the current list differs from it by.
    Expiry::expire(afterIssue);
    takeBack.changedSince = differingAds(afterIssue, m_ads.ads());
    return std::optional<TakeBack>(takeBack);
}

Status Workspace::takeBack(const IssueArchive::Record &record)
{
    const Result<QByteArray> before = IssueArchive::adsBeforeExpiry(record);
    if (!before)
        return before.status();
    AdList restored = AdList::fromFileBytes(before.value());
    // The file first: if it cannot be written, nothing changes.
    if (Status saved = m_adsFile.save(adsPath, restored); !saved)
        return saved;
    // The model takes the list only after the file has it, so a failed save leaves both unchanged.
    m_ads.replaceAll(std::move(restored));
    // The steps of the edit history were taken on a list that is gone.
    forgetHistory();
    // The record is marked last; if marking fails, the list is already restored and saved.
    return IssueArchive::markTakenBack(record, QDateTime::currentDateTime());
}
