/*
 * Ties together the working folder's ads file, rubric list, template, settings, file lock, edit
 * history and issue archive. Each editing method first checks writable(), then changes the model,
 * records the step in m_history and saves. lockAds() takes the lock on the ads file and, once it
 * holds it, clears what killed runs left behind. buildIssue() typesets the issue, writes its
 * archive record, counts down the ads and calls forgetHistory(). takeBack() restores the list kept
 * with a record.
 */
#include "workspace/Workspace.h"

#include "data/RubricListFile.h"
#include "files/AtomicFile.h"
#include "files/StaleTemporaries.h"
#include "files/TextFile.h"
#include "issue/IssuePlan.h"
#include "pricing/RateCardFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

Workspace::Workspace()
{
    // The constructor defers to reset(), so the defaults are set in one place.
    reset();
}

void Workspace::reset()
{
    m_adsPath = kDefaultAdsPath;
    m_rubricsPath = kDefaultRubricsPath;
    m_templatePath = kDefaultTemplatePath;
    // m_currentRow is 1-based; currentAd() converts it to an index.
    m_currentRow = 1;
    m_adOrder = AdOrder::Order::List;
    m_leadWords = 1;
    // Until lockAds() runs, setAdsPath() only changes the path and takes no lock.
    m_locking = false;
    m_ads.replaceAll(AdList());
    m_ads.setHeadings({});
    m_rubrics.replaceAll({});
    m_rateCard = RateCardWatch();
    m_adsFile = AdsFile();
    m_history.clear();
    m_lock.release();
    m_orderBook.reset();
    m_orderBookLocation.clear();
    m_orderBookLocationGiven = false;
}

Status Workspace::setAdsPath(const QString &path)
{
    // The same path leaves the lock and the loaded file state untouched.
    if (path == m_adsPath)
        return {};
    m_adsPath = path;
    // Once locking has begun, a new path takes the lock on that path.
    return m_locking ? lockAds() : Status();
}

Status Workspace::lockAds()
{
    m_locking = true;
    // The AdsFile state belonged to the previous path, so it starts afresh.
    m_adsFile = AdsFile();
    switch (m_lock.take(m_adsPath)) {
    case FileLock::State::Taken:
        // Only when this instance has just taken the lock are leftovers of killed runs cleared; a
        // lock held elsewhere falls through to the read-only failure.
        settleAfterKilledRuns();
        return {};
    case FileLock::State::None:
        return {};
    case FileLock::State::HeldElsewhere:
        break;
    }
    return Status::failure(u"Файл объявлений «%1» уже открыт в другой копии программы (%2). Эта копия "
                           u"будет только показывать объявления: изменения в ней не сохранятся. Чтобы "
                           u"вносить изменения, закройте другую копию и запустите программу снова"_s.arg(
                               m_adsPath, otherInstance()));
}

QString Workspace::otherInstance() const
{
    const FileLock::Holder &holder = m_lock.holder();
    // A pid of 0 is treated as no known holder.
    if (holder.pid == 0)
        return u"компьютер и номер процесса неизвестны"_s;
    QString text = u"компьютер «%1», процесс %2"_s.arg(holder.host).arg(holder.pid);
    if (holder.since.isValid())
        text += u", открыт %1"_s.arg(holder.since.toString(u"dd.MM.yyyy HH:mm"_s));
    return text;
}

Status Workspace::writable() const
{
    // Only a lock held by another instance blocks writing; any other lock state lets writes go
    // ahead.
    if (m_lock.state() != FileLock::State::HeldElsewhere)
        return {};
    return Status::failure(u"Файл объявлений «%1» открыт в другой копии программы (%2); эта копия только "
                           u"показывает объявления и ничего не записывает. Ничего не изменено"_s.arg(
                               m_adsPath, otherInstance()));
}

// Run while this instance holds the ads file. Its temporary files and those of
// its .bak are this instance's to remove; the rubric list and the archive may
// be shared with instances working on other ads files in the folder, so they
// are cleared only when none holds a lock there.
void Workspace::settleAfterKilledRuns()
{
    // The temporaries of the ads file and its .bak are removed whatever other instances hold,
    // since this instance holds the ads file.
    const QFileInfo ads(AtomicFile::writtenPath(m_adsPath));
    StaleTemporaries::remove(ads.absolutePath(),
                             {ads.fileName(), QFileInfo(AdsFile::backupPathFor(ads.filePath())).fileName()});
    const QFileInfo rubrics(AtomicFile::writtenPath(m_rubricsPath));
    // A lock held by others in either folder leaves the shared files alone.
    if (m_lock.othersHoldLocksIn(ads.absolutePath()) || m_lock.othersHoldLocksIn(rubrics.absolutePath()))
        return;
    StaleTemporaries::remove(rubrics.absolutePath(), {rubrics.fileName()});
    IssueBuild::removeKilledSaves(ads.absolutePath(), files());
    IssueArchive::removeUnfinished(m_adsPath);

    // An issue recorded but never charged took nothing off the ads: its record
    // must not stand as one to take back (restoring its list would undo the
    // issue before it instead, or nothing).
    const Result<std::optional<IssueArchive::Record>> last = IssueArchive::lastStanding(m_adsPath);
    // Only the last standing record is checked, and a failure to mark it is ignored.
    if (last && last.value() && IssueArchive::chargeMissing(*last.value(), m_adsPath))
        (void)IssueArchive::markTakenBack(*last.value(), QDateTime::currentDateTime());
}

namespace {

// The position in this list is the setting's index, so choice() returning 1 means alphabetical and
// any other value means list order.
const QStringList kOrderNames = {AdOrder::settingName(AdOrder::Order::List),
                                 AdOrder::settingName(AdOrder::Order::Alphabetical)};

} // namespace

Status Workspace::loadSettings(QStringList *warnings)
{
    const Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    if (!settings)
        return settings.status();
    QString badOrder;
    const int order = settings->choice(kOrderKey, kOrderNames, 0, &badOrder);
    m_adOrder = order == 1 ? AdOrder::Order::Alphabetical : AdOrder::Order::List;
    QString badLeadWords;
    m_leadWords = settings->number(kLeadWordsKey, 0, kMaxLeadWords, 1, &badLeadWords);
    QString badOrderBook;
    // A location already given elsewhere wins, and the settings key is then not read.
    if (!m_orderBookLocationGiven) {
        const QString location = settings->value(kOrderBookKey).value_or(QString()).trimmed();
        // An empty value keeps the file order book beside the ads. Any value that is not a server
        // location leaves the location as it was and adds a warning.
        if (location.isEmpty() || OrderBook::isServerLocation(location))
            m_orderBookLocation = location;
        else
            badOrderBook =
                u"Файл настроек «%1»: у ключа «%2» значение «%3», а должен быть адрес сервера вида "
                u"postgresql://сервер/база. Пока используется книга заказов «%4» рядом с файлом "
                u"объявлений."_s.arg(SettingsFile::kFileName, kOrderBookKey, location, OrderBook::fileName());
    }
    // The settings are applied whether or not warnings are wanted.
    if (warnings) {
        *warnings << settings->unreadableLines();
        for (const QString &bad : {badOrder, badLeadWords, badOrderBook}) {
            if (!bad.isEmpty())
                *warnings << bad;
        }
    }
    return {};
}

IssueBuild::Typesetting Workspace::typesetting() const
{
    // An archive that cannot be read leaves «{номер выпуска}» as it stands.
    const Result<int> number = IssueArchive::nextNumber(m_adsPath);
    // If the archive's number cannot be read, nullopt is passed.
    return {m_leadWords, m_adOrder,
            IssueBuild::issuePlaceholders(QDate::currentDate(),
                                          number ? std::optional<int>(number.value()) : std::nullopt)};
}

Status Workspace::saveAdOrder(AdOrder::Order order)
{
    auto refused = [](const Status &failure) {
        return Status::failure(u"Порядок объявлений не сохранён в файле настроек «%1»: %2"_s.arg(
                                   SettingsFile::kFileName, failure.message()),
                               failure.code());
    };
    // Read again: the file may have been edited since the start.
    Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    if (!settings)
        return refused(settings.status());
    settings->setValue(kOrderKey, AdOrder::settingName(order));
    if (Status written = settings->write(); !written)
        return refused(written);
    // The order in memory changes only once the file has been written.
    m_adOrder = order;
    return {};
}

Result<QStringList> Workspace::readRubricList(QString *notice) const
{
    return RubricListFile::read(m_rubricsPath, notice);
}

Status Workspace::loadRubricList(QString *notice)
{
    auto names = readRubricList(notice);
    if (!names)
        return names.status();
    m_rubrics.replaceAll(std::move(names.value()));
    return {};
}

Status Workspace::checkNewRubric(const QString &name) const
{
    if (Status acceptable = RubricListFile::checkNewName(name); !acceptable)
        return acceptable;
    // The name must also be usable as a bucket file beside the workspace's other files.
    return IssueBuild::checkBucketName(name, files({}), IssueBuild::BucketUse::Adding);
}

Status Workspace::addRubric(const QString &name)
{
    if (Status acceptable = checkNewRubric(name); !acceptable)
        return acceptable;
    m_rubrics.append(name);
    return addRubricFiles(name);
}

Status Workspace::addRubricFiles(const QString &name)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    if (Status appended = RubricListFile::AppendRubric(m_rubricsPath, name); !appended)
        return appended;
    const QString bucket = RubricListFile::bucketPath(name);
    // The bucket file is made after the list line is written, so its failure message says that the
    // list already has the rubric.
    if (Status created = TextFile::createEmpty(bucket); !created)
        return Status::failure(
            u"Рубрика «%1» добавлена в список рубрик, но её рабочий файл «%2» "
            u"создать не удалось: %3"_s.arg(name, bucket, messageForDisplay(created.message())),
            created.code());
    return {};
}

IssueBuild::Files Workspace::files(const QString &target) const
{
    // An empty target is used where no document is written.
    return {m_adsPath, m_rubricsPath, m_templatePath, target};
}

Status Workspace::loadAds(QString *notice)
{
    auto ads = m_adsFile.load(m_adsPath, notice);
    if (!ads)
        return ads.status();
    m_ads.replaceAll(std::move(ads.value()));
    // The history is cleared because its steps name rows of the previous list.
    m_history.clear();
    return {};
}

Status Workspace::saveAds()
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    return m_adsFile.save(m_adsPath, m_ads.ads());
}

Result<int> Workspace::currentAd() const
{
    // For example, row 3 gives index 2; with no ads, every row fails.
    if (m_currentRow < 1 || m_currentRow > m_ads.adCount())
        return Status::failure(u"Не выбрано объявление: выделите строку в таблице"_s);
    return m_currentRow - 1;
}

void Workspace::writeAd(int index, const ComposedAd &ad)
{
    if (ad.runs)
        m_ads.setCell(index, AdList::Runs, *ad.runs);
    m_ads.setCell(index, AdList::Text, ad.text);
    m_ads.setCell(index, AdList::Rubric, ad.rubric);
}

Status Workspace::addAd(const ComposedAd &ad)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    m_ads.appendAd();
    writeAd(m_ads.adCount() - 1, ad);
    m_history.recordAdd(m_ads.adCount() - 1);
    return saveAds();
}

Status Workspace::importAds(const QList<ComposedAd> &ads)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    // An empty import records nothing and does not save.
    if (ads.isEmpty())
        return {};
    // Every ad is checked before any is appended, so one bad ad leaves the list unchanged.
    for (const ComposedAd &ad : ads) {
        if (Status storable = AdFields::checkStorable(ad); !storable)
            return storable;
    }
    const int first = m_ads.adCount();
    const int count = int(ads.size());
    m_ads.appendAds(count);
    for (int i = 0; i < count; ++i)
        writeAd(first + i, ads[i]);
    // The import is saved before it is recorded; if the save fails, the appended rows go again, so
    // the list and the history still agree.
    if (Status saved = saveAds(); !saved) {
        m_ads.removeLastAds(count);
        return saved;
    }
    m_history.recordImport(count);
    return {};
}

Status Workspace::changeCurrentAd(const ComposedAd &ad)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    const Result<int> index = currentAd();
    if (!index)
        return index.status();
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    StoredAd before = StoredAd::of(m_ads.ads(), index.value());
    writeAd(index.value(), ad);
    // A change is recorded only if the stored form differs, so saving identical fields leaves no
    // step to undo.
    if (StoredAd::of(m_ads.ads(), index.value()) != before)
        m_history.recordChange(index.value(), std::move(before));
    return saveAds();
}

Status Workspace::removeCurrentAd()
{
    if (Status allowed = writable(); !allowed)
        return allowed;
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
    if (Status allowed = writable(); !allowed)
        return allowed;
    const std::optional<EditHistory::Edit> next = back ? m_history.nextUndo() : m_history.nextRedo();
    // Having no step to apply is not an error.
    if (!next)
        return {};
    int touched = 0;
    auto applyToList = [&]() -> Status {
        touched = back ? m_history.undo(m_ads) : m_history.redo(m_ads);
        if (Status saved = saveAds(); !saved) {
            // The same step in the other direction restores the list exactly.
            if (back)
                m_history.redo(m_ads);
            else
                m_history.undo(m_ads);
            return saved;
        }
        return {};
    };
    // For steps that name orders, applyToList is handed to stepOrders instead of being run
    // directly.
    const bool withOrders = *next == EditHistory::Edit::Intake || *next == EditHistory::Edit::Take;
    if (Status stepped = withOrders ? stepOrders(back, *next, applyToList) : applyToList(); !stepped)
        return stepped;
    // touched is 0-based and may lie past the end. For example, making again the removal of the
    // last of 5 ads returns 4, and row 5 is clamped to 4; an empty list gives row 1.
    m_currentRow = std::clamp(touched + 1, 1, std::max(1, m_ads.adCount()));
    return {};
}

Workspace::BuildOutcome Workspace::buildIssue(const QString &target, DocumentAssembler &engine, int cellRow)
{
    BuildOutcome outcome;
    // The document status starts as writable(), so a read-only instance stops here.
    outcome.document = writable();
    if (!outcome.document)
        return outcome;
    IssueBuild::Report report;
    outcome.document = IssueBuild::typeset(m_ads.ads(), files(target), engine, &report, typesetting());
    if (!outcome.document)
        return outcome;

    IssueArchive::Record record;
    record.builtAt = QDateTime::currentDateTime();
    record.target = QFileInfo(target).absoluteFilePath();
    record.format = IssueArchive::documentFormat(target);
    record.adsBefore = m_ads.adCount();
    record.order = m_adOrder;
    // Rows running out are taken before the countdown, as 1-based numbers.
    for (const int row : Expiry::runningOut(m_ads.ads()))
        record.removedRows.append(row + 1);
    // rubricOrder keeps the order in which rubrics are first seen; adsPerRubric sums the printed
    // counts per rubric.
    for (const auto &[rubric, printed] : report.printed) {
        if (!record.adsPerRubric.contains(rubric))
            record.rubricOrder.append(rubric);
        record.adsPerRubric[rubric] += printed;
    }
    // The issue's worth by the card in force, as the preview prices it.
    std::optional<RateCard> card;
    if (const Result<std::optional<RateCard>> &inForce = rateCard(); inForce && inForce.value()) {
        const IssuePlan::Plan plan = IssuePlan::make(m_ads.ads(), files(target), &*inForce.value());
        // The sum and the card are kept only when the plan could price every ad.
        if (plan.priced) {
            record.sum = plan.price;
            card = inForce.value();
        }
    }
    const Result<QString> written =
        IssueArchive::write(m_adsPath, record, {m_ads.ads(), report.rubricList, card ? &*card : nullptr});
    // If the record cannot be written, the ads are left as they were, so a repeated build starts
    // from the same list.
    if (!written) {
        outcome.document =
            Status::failure(u"Выпуск сохранён, но запись о нём в папке «%1» не удалась: %2. "
                            u"Объявления не изменены; повторите сборку."_s.arg(
                                QString::fromUtf16(IssueArchive::kFolderName), written.status().message()),
                            written.status().code());
        return outcome;
    }
    outcome.record = written.value();

    // The countdown comes only after the record is written, so the archive keeps the list from
    // before it.
    outcome.expiry = m_ads.changeAll([](AdList &ads) { return Expiry::expire(ads); });
    forgetHistory();
    outcome.selection = Expiry::selectionAfter(outcome.expiry, m_ads.ads(), cellRow, m_currentRow);
    m_currentRow = outcome.selection.currentRow;
    // A failed save is reported in saved and does not undo the build.
    outcome.saved = saveAds();
    return outcome;
}

namespace {

// How many ads differ between two lists: each ad of one that the other lacks
// (as a whole line, counted with repeats).
int differingAds(const AdList &a, const AdList &b)
{
    // For example, a = {x, x, y} and b = {x, z} give counts x 2 and y 1. Matching b leaves x 1 and
    // counts z as 1 differing, and the leftovers add 2, so the result is 3.
    QHash<QByteArray, int> counts;
    QByteArray line;
    for (int i = 0; i < a.count(); ++i) {
        // Resizing to 0 keeps the buffer's capacity for the next line.
        line.resize(0);
        a.appendFileLine(i, line);
        ++counts[line];
    }
    int differing = 0;
    for (int i = 0; i < b.count(); ++i) {
        line.resize(0);
        b.appendFileLine(i, line);
        auto found = counts.find(line);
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
    const Result<std::optional<IssueArchive::Record>> last = IssueArchive::lastStanding(m_adsPath);
    if (!last)
        return last.status();
    if (!last.value())
        return std::optional<TakeBack>();
    const Result<QByteArray> before = IssueArchive::adsBeforeExpiry(*last.value());
    if (!before)
        return before.status();
    // Both counts are filled in below.
    TakeBack takeBack{*last.value(), 0, 0};
    const AdList restored = AdList::fromFileBytes(before.value());
    takeBack.adsToRestore = restored.count();
    // What the list was right after that issue: the same count-down again.
    AdList afterIssue = restored;
    // Counting the restored list down again gives the list as it stood after the issue, so
    // comparing it with the current list counts the edits made since.
    Expiry::expire(afterIssue);
    takeBack.changedSince = differingAds(afterIssue, m_ads.ads());
    return std::optional<TakeBack>(takeBack);
}

Status Workspace::takeBack(const IssueArchive::Record &record)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    const Result<QByteArray> before = IssueArchive::adsBeforeExpiry(record);
    if (!before)
        return before.status();
    AdList restored = AdList::fromFileBytes(before.value());
    // The file first: if it cannot be written, nothing changes.
    if (Status saved = m_adsFile.save(m_adsPath, restored); !saved)
        return saved;
    m_ads.replaceAll(std::move(restored));
    // The steps of the edit history were taken on a list that is gone.
    forgetHistory();
    // The list is already replaced here, whatever marking the record returns.
    return IssueArchive::markTakenBack(record, QDateTime::currentDateTime());
}
