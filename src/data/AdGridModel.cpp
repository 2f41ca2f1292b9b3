/*
 * Wraps an AdList as a flat table model. Each change to the list is bracketed by the matching
 * begin/end calls or a dataChanged signal, so attached views stay in step. Text reaches the list
 * through Cp1251 encoding in setCell, or as raw bytes in setRawCell. removeAd shifts the later ads
 * up by copying and then drops the last row, so views see changed data plus one removal at the
 * end.
 */
#include "data/AdGridModel.h"

#include "files/Cp1251.h"

#include <vector>

int AdGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ads.count();
}

int AdGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : AdList::ColumnCount;
}

QVariant AdGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // The Text column also answers tooltip requests with its field; other columns give none.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == AdList::Text))
        return m_ads.field(index.row(), AdList::Column(index.column()));
    return {};
}

QVariant AdGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Sections beyond the headings given show an empty heading.
    return section < m_headings.size() ? m_headings[section] : QString();
}

void AdGridModel::setHeadings(const QStringList &headings)
{
    m_headings = headings;
    // The whole column range is announced even when fewer headings were given.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, AdList::ColumnCount - 1);
}

void AdGridModel::replaceAll(AdList ads)
{
    beginResetModel();
    m_ads = std::move(ads);
    endResetModel();
}

void AdGridModel::appendAd()
{
    const int row = m_ads.count();
    beginInsertRows({}, row, row);
    m_ads.appendEmpty();
    endInsertRows();
}

void AdGridModel::appendAds(int count)
{
    if (count <= 0)
        return;
    const int row = m_ads.count();
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_ads.appendEmpty();
    endInsertRows();
}

void AdGridModel::removeLastAds(int count)
{
    if (count <= 0)
        return;
    // The rows removed are the last count indexes, e.g. count 2 on five ads removes indexes 3 and
    // 4.
    const int first = m_ads.count() - count;
    std::vector<int> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[size_t(i)] = first + i;
    beginRemoveRows({}, first, m_ads.count() - 1);
    m_ads.removeAds(rows);
    endRemoveRows();
}

void AdGridModel::insertAd(int ad)
{
    beginInsertRows({}, ad, ad);
    m_ads.insertEmpty(ad);
    endInsertRows();
}

bool AdGridModel::setCell(int ad, AdList::Column column, const QString &text)
{
    const auto encoded = Cp1251::encode(text);
    // On an unencodable character nothing changes and no signal is sent.
    if (!encoded)
        return false;
    setRawCell(ad, column, *encoded);
    return true;
}

void AdGridModel::setRawCell(int ad, AdList::Column column, QByteArrayView bytes)
{
    m_ads.setRawField(ad, column, bytes);
    const QModelIndex changed = index(ad, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void AdGridModel::removeAd(int ad)
{
    const int last = m_ads.count() - 1;
    // Copying down instead of removing the row keeps a view's current cell on its row number. E.g.
    // removing index 1 of four ads copies 2 to 1 and 3 to 2, then drops row 3.
    for (int row = ad; row < last; ++row)
        m_ads.copyAd(row + 1, row);
    // When ad is the last row, nothing is copied and only the removal is announced.
    if (ad < last)
        Q_EMIT dataChanged(index(ad, 0), index(last - 1, AdList::ColumnCount - 1), {Qt::DisplayRole});
    beginRemoveRows({}, last, last);
    m_ads.removeLast();
    endRemoveRows();
}
