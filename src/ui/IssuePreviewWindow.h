#pragma once

#include "issue/IssuePlan.h"
#include "issue/SpaceEstimate.h"
#include "issue/TextMeasure.h"

#include <QAbstractListModel>

#include <QDialog>
#include <vector>

class QLabel;
class QListWidget;
class QListView;
class Workspace;

// The plan as the issue reads: a row per heading, each followed by a row per
// ad. Row texts are made when a view asks for them, so a hundred thousand ads
// cost little until they are scrolled to.
class IssuePlanModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int AdRole = Qt::UserRole; // the ad's index in the list, on ad rows
    // On heading rows, the space the rubric will take ("строк 12, 4,3 см,
    // полоса 1"), and the row as the list draws it: the space after the
    // rubric's name, before its counts (also the row's tooltip).
    static constexpr int SpaceRole = Qt::UserRole + 1;
    static constexpr int ShownRole = Qt::UserRole + 2;

    IssuePlanModel(const AdList &ads, QObject *parent = nullptr);

    // space may be null, or not available: the headings show no space then.
    void setPlan(const IssuePlan::Plan *plan, const SpaceEstimate::Estimate *space = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        int section;
        int ad; // -1 on a heading
    };

    const AdList &m_ads;
    const IssuePlan::Plan *m_plan = nullptr;
    const SpaceEstimate::Estimate *m_space = nullptr;
    std::vector<Row> m_rows;
};

// "Предпросмотр выпуска": what the next "&Создать" would print, read-only,
// worked out by the build's own rules without writing any file. Modeless; it
// is worked out afresh each time it is shown. Double-clicking an ad tells
// which ad was chosen (adChosen), for the main window to select it as a click
// in its grid would.
class IssuePreviewWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IssuePreviewWindow(Workspace &workspace, QWidget *parent = nullptr);

    // Works the plan out again from the ads, the rubric list and the paths as
    // they are now.
    void refresh();

    const IssuePlan::Plan &plan() const { return m_plan; }

    const SpaceEstimate::Estimate &space() const { return m_space; }

    QListView *Sections = nullptr;
    QListWidget *Problems = nullptr;
    QLabel *Totals = nullptr;
    // The space the ads will take: lines, column length, pages, and what the
    // estimate assumed (fonts put in place of others, an A4 page).
    QLabel *Space = nullptr;

Q_SIGNALS:
    // The ad at row (1-based) of the ad list was chosen.
    void adChosen(int row);

private:
    void adActivated(const QModelIndex &index);

    Workspace &m_workspace;
    IssuePlan::Plan m_plan;
    SpaceEstimate::Estimate m_space;
    TextMeasure::Fonts m_fonts; // opened once, for every refresh
    IssuePlanModel *m_model = nullptr;
};
