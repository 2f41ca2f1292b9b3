#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The rubric names the program knows while it runs, in the rubric list's
// order: what start-up read from the rubric list file, then each rubric added
// since, at the end. The rubric selector and the rubric dialog's list are
// views of it. It is never re-read behind the operator's back: changing where
// the rubric list file is takes effect at the next build, not here.
class RubricListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QStringList &names() const { return m_names; }

    void replaceAll(QStringList names);
    // Adds name after the last one.
    void append(const QString &name);

private:
    QStringList m_names;
};
