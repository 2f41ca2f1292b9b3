/*
 * Shows the next issue as IssuePlan lays it out: rubric headings with their ads in print order,
 * the problems found, the totals and a space estimate, with nothing built. IssuePlanModel flattens
 * the plan into rows, a heading row per section followed by a row per ad index. It reads ad texts
 * from the ad list, while m_plan and m_space are owned by the window. refresh detaches the model
 * before replacing them, so no row is read from a plan being rebuilt. Activating an ad row emits
 * adChosen with a 1-based ad number.
 */
#include "ui/IssuePreviewWindow.h"

#include "workspace/Workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows a heading row with its space.
class SpaceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // When the model gives a ShownRole value (a heading with a space estimate), that text is drawn
    // instead of the display text; ad rows give none and keep theirs.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const QVariant shown = index.data(IssuePlanModel::ShownRole); shown.isValid())
            option->text = shown.toString();
    }
};

} // namespace

IssuePlanModel::IssuePlanModel(const AdList &ads, QObject *parent) : QAbstractListModel(parent), m_ads(ads) {}

void IssuePlanModel::setPlan(const IssuePlan::Plan *plan, const SpaceEstimate::Estimate *space)
{
    beginResetModel();
    m_plan = plan;
    // The space estimate is used only if it is available and has one entry per plan section; with
    // 4 sections and 3 estimates it is ignored, so headings never index a mismatched estimate.
    m_space = space && space->available && plan && space->sections.size() == plan->sections.size() ? space
                                                                                                   : nullptr;
    m_rows.clear();
    if (plan) {
        // Reserves room for a heading per section plus adsPrinted ad rows.
        m_rows.reserve(size_t(plan->adsPrinted) + plan->sections.size());
        for (size_t s = 0; s < plan->sections.size(); ++s) {
            // An ad index of −1 marks a heading row.
            m_rows.push_back({int(s), -1});
            for (const int ad : plan->sections[s].ads)
                m_rows.push_back({int(s), ad});
        }
    }
    endResetModel();
}

int IssuePlanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IssuePlanModel::data(const QModelIndex &index, int role) const
{
    // With no plan, or an index outside the rows, every role is empty.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !m_plan)
        return {};
    const Row &row = m_rows[size_t(index.row())];
    if (row.ad < 0) {
        const IssuePlan::Section &section = m_plan->sections[size_t(row.section)];
        if (role == Qt::DisplayRole) {
            // A heading reads like "Продам   (объявлений: 3, слов: 40, знаков: 250)", and an empty
            // rubric shows as "(пустая строка)".
            QString text = u"%1   (объявлений: %2, слов: %3, знаков: %4"_s
                               .arg(section.rubric.isEmpty() ? u"(пустая строка)"_s : section.rubric)
                               .arg(section.ads.size())
                               .arg(section.words)
                               .arg(section.characters);
            // The sum is added only when the plan carries prices.
            if (m_plan->priced)
                text += u", сумма: "_s + section.price.toDisplayString();
            return QString(text + u')');
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        // The space roles answer only when setPlan accepted an estimate.
        if (m_space && (role == SpaceRole || role == ShownRole || role == Qt::ToolTipRole ||
                        role == Qt::AccessibleTextRole)) {
            const QString space = SpaceEstimate::describe(m_space->sections[size_t(row.section)]);
            if (role == SpaceRole)
                return space;
            // Right after the rubric's name, where a narrow window still shows it.
            QString shown = data(index, Qt::DisplayRole).toString();
            // The space is put before the first "   (", giving "Продам   — <space>   (объявлений:
            // …)".
            return shown.insert(shown.indexOf(u"   ("_s), u"   — "_s + space);
        }
        return {};
    }
    if (row.ad >= m_ads.count())
        return {}; // the list has shrunk since the plan was made
    // lastInsertion and prices are indexed by ad index, like the list; a true value marks an ad
    // whose run ends with this issue.
    const bool last = m_plan->lastInsertion[size_t(row.ad)];
    switch (role) {
    case Qt::DisplayRole: {
        // Numbers are 1-based: ad index 4 shows as "    5. <text>".
        QString text = u"    %1. %2"_s.arg(row.ad + 1).arg(m_ads.field(row.ad, AdList::Text));
        if (m_plan->priced)
            text += u"   (%1)"_s.arg(m_plan->prices[size_t(row.ad)].toDisplayString());
        if (last)
            text += u"   — последний выход"_s;
        return text;
    }
    case Qt::ForegroundRole:
        // The ad's last run is drawn in dark red.
        return last ? QVariant(QColor(160, 0, 0)) : QVariant();
    // Only ad rows return AdRole, a 0-based index; headings give an invalid value, so activating
    // them does nothing.
    case AdRole:
        return row.ad;
    default:
        return {};
    }
}

IssuePreviewWindow::IssuePreviewWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace)
{
    setObjectName(u"IssuePreview"_s);
    setWindowTitle(u"Предпросмотр выпуска"_s);
    setModal(false);
    resize(560, 520);

    auto *layout = new QVBoxLayout(this);
    auto *sectionsLabel = new QLabel(u"&Рубрики и объявления в порядке печати:"_s, this);
    Sections = new QListView(this);
    Sections->setObjectName(u"Sections"_s);
    Sections->setAccessibleName(u"Рубрики и объявления в порядке печати"_s);
    Sections->setUniformItemSizes(true);
    Sections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new IssuePlanModel(m_workspace.ads().ads(), this);
    Sections->setModel(m_model);
    Sections->setItemDelegate(new SpaceDelegate(Sections));
    sectionsLabel->setBuddy(Sections);

    auto *problemsLabel = new QLabel(u"&Замечания:"_s, this);
    Problems = new QListWidget(this);
    Problems->setObjectName(u"Problems"_s);
    Problems->setAccessibleName(u"Замечания"_s);
    Problems->setMaximumHeight(120);
    problemsLabel->setBuddy(Problems);

    Totals = new QLabel(this);
    Totals->setObjectName(u"Totals"_s);
    Totals->setWordWrap(true);
    // Tab focus lets keyboard and screen-reader users reach the totals.
    Totals->setFocusPolicy(Qt::TabFocus);

    Space = new QLabel(this);
    Space->setObjectName(u"Space"_s);
    Space->setWordWrap(true);
    Space->setFocusPolicy(Qt::TabFocus);

    layout->addWidget(sectionsLabel);
    layout->addWidget(Sections, 1);
    layout->addWidget(problemsLabel);
    layout->addWidget(Problems);
    layout->addWidget(Totals);
    layout->addWidget(Space);

    connect(Sections, &QListView::activated, this, &IssuePreviewWindow::adActivated);
}

void IssuePreviewWindow::refresh()
{
    // The model lets go of the plan before m_plan and m_space are reassigned, so the view never
    // reads them half-replaced.
    m_model->setPlan(nullptr);
    m_plan = IssuePlan::make(m_workspace.ads().ads(), m_workspace.files(), m_workspace.rateCard(),
                             m_workspace.adOrder());

    // The estimate is worked out from the new plan, the ads, the template file and m_fonts.
    m_space =
        SpaceEstimate::estimate(m_plan, m_workspace.ads().ads(), m_workspace.files().templateFile, m_fonts);
    m_model->setPlan(&m_plan, &m_space);

    Problems->clear();
    for (const IssuePlan::Problem &problem : m_plan.problems)
        Problems->addItem((problem.stopsBuild() ? u"Сборка остановится: "_s : QString()) + problem.message);
    // An empty problem list gets one line, so the list is never blank.
    if (m_plan.problems.empty())
        Problems->addItem(u"Замечаний нет."_s);

    QString totals = u"Итого: объявлений в выпуске %1, снимается после выпуска %2, слов %3, знаков %4"_s
                         .arg(m_plan.adsPrinted)
                         .arg(m_plan.runningOut)
                         .arg(m_plan.words)
                         .arg(m_plan.characters);
    // The sum ends with "руб.", which closes the sentence.
    totals += m_plan.priced ? u", сумма "_s + m_plan.price.toDisplayString() : u"."_s;
    Totals->setText(totals);
    // Accessible names mirror the label texts so screen readers read the current figures.
    Totals->setAccessibleName(Totals->text());
    Space->setText(SpaceEstimate::describeTotal(m_space));
    Space->setAccessibleName(Space->text());
}

void IssuePreviewWindow::adActivated(const QModelIndex &index)
{
    const QVariant ad = index.data(IssuePlanModel::AdRole);
    // The index is checked against the current ad count, since the list may have shrunk; index 0
    // is emitted as ad 1.
    if (ad.isValid() && ad.toInt() < m_workspace.ads().adCount())
        Q_EMIT adChosen(ad.toInt() + 1);
}
