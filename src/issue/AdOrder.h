#pragma once

#include "data/AdList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The order of the ads within each rubric of an issue: as they stand in the
// list (the order the program always had), or alphabetical as a Russian
// reader expects it. It orders only what an issue prints (the document's
// paragraphs, the preview); the ads file and the rubric work files keep list
// order.
//
// Alphabetical order compares a sort key made once per ad from its
// Windows-1251 text, with no help from the system's locale:
// - letter case is ignored, "ё" sorts as "е" (and other Cyrillic letters of
//   the code page beside their nearest Russian one: "ґ" after "г", "є" after
//   "е", "і" and "ї" after "и", "ў" after "у");
// - quotes (" ' « » „ “ ” ‘ ’ ‹ ›) are ignored wherever they stand; blanks
//   and dashes (- – —) are ignored at the start;
// - a run of blanks inside the text is one separator, which sorts before
//   everything else ("дом у моря" before "дома");
// - other marks sort after the separator and before digits;
// - a run of digits compares as a number ("2 комнаты" before "10 соток";
//   leading zeros do not count) and numbers come before letters;
// - Cyrillic letters come before Latin ones;
// - ads whose keys are equal keep their list order.
namespace AdOrder {

enum class Order
{
    List,
    Alphabetical,
};

// How the settings file writes it: "список", "алфавит".
QString settingName(Order order);
std::optional<Order> fromSettingName(QStringView name);
// How the command line and the archive's manifest write it: "list", "alpha".
QString optionName(Order order);
std::optional<Order> fromOptionName(QStringView name);

// Appends the sort key of text (Windows-1251) to key. Keys compare as bytes
// (lessKey): a key that is a prefix of another sorts first.
void appendSortKey(QByteArrayView text, QByteArray &key);
QByteArray sortKey(QByteArrayView text);
bool lessKey(QByteArrayView a, QByteArrayView b);

// The keys of many texts, held in one pool: key(i) is the key of the i-th
// text added.
class SortKeys
{
public:
    void reserve(qsizetype texts, qsizetype bytes);
    void clear();
    void add(QByteArrayView text);
    qsizetype count() const { return qsizetype(m_ends.size()); }
    QByteArrayView key(qsizetype i) const;

    // Puts items, indices of keys, in the order of their keys; items with
    // equal keys keep their order.
    void sortStable(std::vector<int> &items) const;

private:
    QByteArray m_pool;
    std::vector<qsizetype> m_ends;
};

// Puts the ads of each group (indices into ads, in list order) in order:
// as they are for list order, by the keys of their texts for alphabetical.
void orderGroups(const AdList &ads, Order order, std::vector<std::vector<int>> &groups);

} // namespace AdOrder
