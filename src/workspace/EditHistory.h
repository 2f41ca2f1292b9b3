#pragma once

#include "data/AdList.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class AdGridModel;

// One ad's three fields as the list stores them (Windows-1251), in one heap
// block: the three lengths, then the bytes back to back. An ad whose fields
// are all empty takes no block.
class StoredAd
{
public:
    StoredAd() = default;
    static StoredAd of(const AdList &ads, int index);

    QByteArrayView field(AdList::Column column) const;
    bool operator==(const StoredAd &other) const;
    // The size of the block.
    qsizetype heapBytes() const;

private:
    std::int32_t length(int column) const;

    std::unique_ptr<char[]> m_block;
};

// The edits of the ad list that can be taken back, and those taken back that
// can be made again, for as long as the program runs.
//
// A step keeps only what its edit changed: the row and the one version of the
// ad that is not in the list now (the ad before a change while the change
// stands, the ad after it once it is taken back; the ad a deletion removed;
// nothing for an addition that stands). Taking a step back or making it again
// swaps that version with the list's, so a step holds one ad however often it
// goes back and forth, and nothing else of the list.
class EditHistory : public QObject
{
    Q_OBJECT

public:
    enum class Edit
    {
        Add,
        Change,
        Remove,
        Import, // ads appended at the end at once, taken back and made again whole
        Intake, // an ad appended with an order of the order book: an addition that names its order
        Take // the ads of orders taken from a shared order book, appended at once: an import that names its
             // orders
    };

    using QObject::QObject;

    // Each of these follows its edit of the list, and drops the steps that
    // were taken back: they can no longer be made again.
    void recordAdd(int index);
    void recordChange(int index, StoredAd before);
    void recordRemove(int index, StoredAd removed);
    // The last count ads of the list were appended by one import.
    void recordImport(int count);
    // The ad at index was appended for the order with that number.
    void recordIntake(int index, const QString &orderNumber);
    // The last ads of the list were appended for the orders with these
    // numbers, one ad an order.
    void recordTake(const QStringList &orderNumbers);
    void clear();

    // The edit that undo() would take back, and the one redo() would make again.
    std::optional<Edit> nextUndo() const;
    std::optional<Edit> nextRedo() const;
    // The orders of the Intake or Take step that undo() or redo() would
    // apply; none when the next step has no orders.
    QStringList nextUndoOrders() const;
    QStringList nextRedoOrders() const;

    // Takes back the last edit that stands (or makes again the last one taken
    // back) on ads and returns the row (0-based) it touched; that row may lie
    // past the end when the step removed the last ad. There must be such a
    // step. undo() then redo(), or redo() then undo(), leaves the list and the
    // history as they were.
    int undo(AdGridModel &ads);
    int redo(AdGridModel &ads);

    // The memory the steps take: the stored ads and the steps themselves
    // (without the allocator's own share).
    qsizetype heapBytes() const;

Q_SIGNALS:
    // What nextUndo() or nextRedo() say may have changed.
    void changed();

private:
    struct Step
    {
        Edit edit;
        int index;
        StoredAd ad; // the version of the ad that is not in the list
    };

    void record(Step step);
    // Applies steps[at] in the given direction: the list gets the stored
    // version, the step the list's.
    int apply(AdGridModel &ads, size_t at, bool back);

    std::deque<Step> m_steps; // grows in small blocks, not by doubling
    // The ads of the imports taken back, the last taken back last: an Import
    // step keeps its count in index, and its ads here while it is taken back.
    std::vector<std::vector<StoredAd>> m_importsTakenBack;
    size_t m_standing = 0; // m_steps[0, m_standing) stand; the rest were taken back
    // The order numbers of the Intake and Take steps, in the order of their
    // steps; the first m_orderStepsStanding belong to steps that stand.
    QList<QStringList> m_stepOrders;
    qsizetype m_orderStepsStanding = 0;
};
