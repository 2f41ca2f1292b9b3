/*
 * Implements StoredAd's packed copy of one ad and the undo and redo stack of the ad list.
 * StoredAd::of copies an ad's three raw fields into one allocation, and field() finds a column by
 * summing the lengths before it. EditHistory keeps its steps in a deque, with m_standing dividing
 * the steps that stand from those taken back. record() drops the taken-back tail before pushing,
 * and apply() swaps a step's stored ad with the list's, so undo and redo mirror each other. Import
 * and Take steps move their whole block of ads into m_importsTakenBack while taken back. Intake
 * and Take steps also move m_orderStepsStanding along the parallel list of order numbers.
 */
#include "workspace/EditHistory.h"

#include "data/AdGridModel.h"

#include <cstring>

namespace {

// The header of a block is three 32-bit lengths, one per column, which length() reads at an offset
// of column times their size.
constexpr qsizetype kLengthsSize = 3 * sizeof(std::int32_t);

} // namespace

StoredAd StoredAd::of(const AdList &ads, int index)
{
    const QByteArrayView fields[] = {ads.rawField(index, AdList::Runs), ads.rawField(index, AdList::Text),
                                     ads.rawField(index, AdList::Rubric)};
    qsizetype size = 0;
    for (const QByteArrayView field : fields)
        size += field.size();
    StoredAd stored;
    // An all-empty ad keeps no block. field() then gives empty views, so it still compares equal
    // to any other all-empty ad.
    if (size == 0)
        return stored;
    // The block starts uninitialised, and every byte is written below. For example, fields of 1, 5
    // and 0 bytes give a block of 12 + 6 = 18 bytes: the lengths 1, 5 and 0, then six bytes of
    // data.
    stored.m_block = std::make_unique_for_overwrite<char[]>(size_t(kLengthsSize + size));
    char *lengths = stored.m_block.get();
    char *bytes = lengths + kLengthsSize;
    for (const QByteArrayView field : fields) {
        // Each length is narrowed to 32 bits and copied byte-wise into the header, the same way
        // length() reads it back.
        const auto length = std::int32_t(field.size());
        std::memcpy(lengths, &length, sizeof length);
        lengths += sizeof length;
        if (length > 0)
            std::memcpy(bytes, field.data(), size_t(length));
        bytes += length;
    }
    return stored;
}

std::int32_t StoredAd::length(int column) const
{
    std::int32_t length = 0;
    // length() does not test m_block; field() and heapBytes() check it before calling.
    std::memcpy(&length, m_block.get() + column * sizeof length, sizeof length);
    return length;
}

QByteArrayView StoredAd::field(AdList::Column column) const
{
    if (!m_block)
        return {};
    qsizetype start = kLengthsSize;
    // For example, with lengths 1, 5 and 0, the third field starts at 12 + 1 + 5 = 18.
    for (int before = 0; before < column; ++before)
        start += length(before);
    return QByteArrayView(m_block.get() + start, length(column));
}

bool StoredAd::operator==(const StoredAd &other) const
{
    for (const AdList::Column column : {AdList::Runs, AdList::Text, AdList::Rubric}) {
        if (field(column) != other.field(column))
            return false;
    }
    return true;
}

qsizetype StoredAd::heapBytes() const
{
    if (!m_block)
        return 0;
    return kLengthsSize + length(AdList::Runs) + length(AdList::Text) + length(AdList::Rubric);
}

void EditHistory::record(Step step)
{
    // Any new edit ends redo: the taken-back steps, the ads of taken-back imports, and the order
    // numbers of taken-back steps all go. For example, with 5 steps of which 3 stand, the new step
    // leaves 4.
    m_importsTakenBack.clear();
    m_steps.erase(m_steps.begin() + qsizetype(m_standing), m_steps.end());
    // Only the order lists of standing Intake and Take steps are kept.
    m_stepOrders.resize(m_orderStepsStanding);
    m_steps.push_back(std::move(step));
    m_standing = m_steps.size();
    Q_EMIT changed();
}

void EditHistory::recordAdd(int index)
{
    // An addition stores no ad: apply() copies it out of the list when the addition is taken back.
    record({Edit::Add, index, {}});
}

void EditHistory::recordChange(int index, StoredAd before)
{
    record({Edit::Change, index, std::move(before)});
}

void EditHistory::recordRemove(int index, StoredAd removed)
{
    record({Edit::Remove, index, std::move(removed)});
}

void EditHistory::recordImport(int count)
{
    // For an Import, the index field holds the number of ads appended.
    record({Edit::Import, count, {}});
}

void EditHistory::recordIntake(int index, const QString &orderNumber)
{
    record({Edit::Intake, index, {}});
    // record() has already trimmed m_stepOrders to the standing steps, so these numbers line up
    // with the step just pushed.
    m_stepOrders.append({orderNumber});
    m_orderStepsStanding = m_stepOrders.size();
}

void EditHistory::recordTake(const QStringList &orderNumbers)
{
    record({Edit::Take, int(orderNumbers.size()), {}});
    m_stepOrders.append(orderNumbers);
    m_orderStepsStanding = m_stepOrders.size();
}

void EditHistory::clear()
{
    // Swapping with an empty vector releases its storage, which clear() would keep.
    std::vector<std::vector<StoredAd>>().swap(m_importsTakenBack);
    m_stepOrders.clear();
    m_orderStepsStanding = 0;
    // With no steps, nextUndo() and nextRedo() cannot change, so no signal is sent.
    if (m_steps.empty())
        return;
    // Given back at once: a build may follow thousands of edits.
    std::deque<Step>().swap(m_steps);
    m_standing = 0;
    Q_EMIT changed();
}

std::optional<EditHistory::Edit> EditHistory::nextUndo() const
{
    if (m_standing == 0)
        return std::nullopt;
    return m_steps[m_standing - 1].edit;
}

std::optional<EditHistory::Edit> EditHistory::nextRedo() const
{
    if (m_standing == m_steps.size())
        return std::nullopt;
    return m_steps[m_standing].edit;
}

namespace {

bool namesOrders(std::optional<EditHistory::Edit> edit)
{
    return edit == EditHistory::Edit::Intake || edit == EditHistory::Edit::Take;
}

} // namespace

QStringList EditHistory::nextUndoOrders() const
{
    // m_orderStepsStanding counts the standing Intake and Take steps. The last standing one's
    // numbers therefore sit just below it, and the first taken back sit at it.
    return namesOrders(nextUndo()) ? m_stepOrders[m_orderStepsStanding - 1] : QStringList();
}

QStringList EditHistory::nextRedoOrders() const
{
    return namesOrders(nextRedo()) ? m_stepOrders[m_orderStepsStanding] : QStringList();
}

int EditHistory::apply(AdGridModel &ads, size_t at, bool back)
{
    Step &step = m_steps[at];
    // The order cursor moves with its step, so nextUndoOrders() and nextRedoOrders() stay in step
    // with m_standing.
    if (namesOrders(step.edit))
        m_orderStepsStanding += back ? -1 : 1;
    const int index = step.index;
    auto write = [&](const StoredAd &ad) {
        for (const AdList::Column column : {AdList::Runs, AdList::Text, AdList::Rubric})
            ads.setRawCell(index, column, ad.field(column));
    };

    if (step.edit == Edit::Import || step.edit == Edit::Take) {
        // Every later step is taken back first, so the imported ads are the
        // list's last ones.
        const int count = step.index;
        // When taking back, the block begins count rows before the end; when making it again, it
        // begins at the current end, where appendAds puts it. For example, with 50 ads, taking
        // back an import of 10 stores and removes rows 40 to 49, and redoing it appends at 40
        // again.
        const int first = ads.adCount() - (back ? count : 0);
        if (back) {
            std::vector<StoredAd> taken;
            taken.reserve(size_t(count));
            for (int i = first; i < first + count; ++i)
                taken.push_back(StoredAd::of(ads.ads(), i));
            ads.removeLastAds(count);
            m_importsTakenBack.push_back(std::move(taken));
        } else {
            // Imports are taken back and made again in stack order, so the last vector pushed
            // belongs to the step being made again.
            std::vector<StoredAd> taken = std::move(m_importsTakenBack.back());
            m_importsTakenBack.pop_back();
            ads.appendAds(count);
            for (int i = 0; i < count; ++i) {
                for (const AdList::Column column : {AdList::Runs, AdList::Text, AdList::Rubric})
                    ads.setRawCell(first + i, column, taken[size_t(i)].field(column));
            }
        }
        return first;
    }
    if (step.edit == Edit::Change) {
        // A change swaps: the list's ad goes into the step, and the step's ad into the list.
        StoredAd inList = StoredAd::of(ads.ads(), index);
        write(step.ad);
        step.ad = std::move(inList);
    } else if ((step.edit == Edit::Remove) == back) {
        // Taking back a deletion, or making an addition (or an intake) again:
        // the ad goes back in.
        ads.insertAd(index);
        write(step.ad);
        // The ad is in the list again, so the step holds nothing.
        step.ad = StoredAd();
    } else {
        // This branch takes back an addition or intake, or makes a deletion again: the ad is kept
        // in the step before its row goes.
        step.ad = StoredAd::of(ads.ads(), index);
        ads.removeAd(index);
    }
    return index;
}

int EditHistory::undo(AdGridModel &ads)
{
    Q_ASSERT(m_standing > 0);
    // The pre-decrement applies the last standing step and counts it as taken back; redo()
    // post-increments for the mirror case.
    const int touched = apply(ads, --m_standing, true);
    Q_EMIT changed();
    return touched;
}

int EditHistory::redo(AdGridModel &ads)
{
    Q_ASSERT(m_standing < m_steps.size());
    const int touched = apply(ads, m_standing++, false);
    Q_EMIT changed();
    return touched;
}

qsizetype EditHistory::heapBytes() const
{
    // Each step counts its own size plus its block, the taken-back imports count by vector
    // capacity, and the order numbers count by list and string capacity.
    qsizetype bytes = qsizetype(m_steps.size() * sizeof(Step));
    for (const Step &step : m_steps)
        bytes += step.ad.heapBytes();
    for (const std::vector<StoredAd> &taken : m_importsTakenBack) {
        bytes += qsizetype(taken.capacity() * sizeof(StoredAd));
        for (const StoredAd &ad : taken)
            bytes += ad.heapBytes();
    }
    bytes += m_stepOrders.capacity() * qsizetype(sizeof(QStringList));
    for (const QStringList &numbers : m_stepOrders) {
        bytes += numbers.capacity() * qsizetype(sizeof(QString));
        for (const QString &number : numbers)
            bytes += number.capacity() * qsizetype(sizeof(QChar));
    }
    return bytes;
}
