/*
 * Keeps the rubric names in one QStringList whose entries are the rows, shown for both the display
 * and edit roles. replaceAll swaps the whole list inside a model reset; append adds one row inside
 * an insert notification, so attached views update.
 */
#include "data/RubricListModel.h"

int RubricListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant RubricListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // An editable selector shows and completes by the edit role.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names[index.row()];
    return {};
}

void RubricListModel::replaceAll(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

void RubricListModel::append(const QString &name)
{
    const int row = int(m_names.size());
    beginInsertRows({}, row, row);
    m_names.append(name);
    endInsertRows();
}
