/*
 * Estimates the lines, column length and pages that an issue's ads will fill by simulating how the
 * document flows down its pages. estimate measures the heading and ad formats once with measure.
 * It first pushes every template body paragraph through one Flow, then each plan section's rubric
 * heading and its ads, so the ads' page numbers continue after the template's own text. Flow holds
 * the running position: the page, the column, the section's top and how far the column is filled.
 * The describe functions turn the figures into Russian summary text, with centimetres to one
 * decimal.
 */
#include "issue/SpaceEstimate.h"

#include "word/DocumentAssembler.h"

#include <QLocale>
#include <QSet>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace SpaceEstimate {

namespace {

// A paragraph format with its face looked up and its line measured once.
struct Measured
{
    const TextMeasure::Face *face = nullptr;
    TextFormat format;
    double lineHeightPt = 0;

    TextMeasure::Paragraph paragraph(double columnWidthPt) const
    {
        const double width = std::max(1.0, columnWidthPt - format.leftPt - format.rightPt);
        return {
            face, format.sizePt, format.upperCase, format.kerning, std::max(1.0, width - format.firstLinePt),
            width};
    }
    // The column length of a paragraph: its lines at lineHeightPt plus the spacing above and
    // below. For example, 3 lines of 14 pt with 6 before and 0 after make 48 pt.
    double height(int lines) const { return lines * lineHeightPt + format.beforePt + format.afterPt; }
};

Measured measure(const TextFormat &format, TextMeasure::Fonts &fonts, QStringList &notes,
                 QSet<QString> &noted)
{
    Measured m;
    m.format = format;
    // A format that names no font is measured in Liberation Serif. The pointer stays valid as long
    // as fonts does, because fonts holds every face it has opened.
    m.face =
        &fonts.face(format.font.isEmpty() ? u"Liberation Serif"_s : format.font, format.bold, format.italic);
    // The face's line height is in ems, so natural is in points: 1.15 em at 12 pt gives 13.8 pt.
    const double natural = m.face->lineHeight() * format.sizePt;
    switch (format.spacing) {
    case TextFormat::Spacing::Proportional:
        m.lineHeightPt = natural * format.spacingValue;
        break;
    case TextFormat::Spacing::AtLeast:
        m.lineHeightPt = std::max(natural, format.spacingValue);
        break;
    case TextFormat::Spacing::Exact:
        m.lineHeightPt = format.spacingValue;
        break;
    }
    // A zero or negative result, such as Exact with a value of 0, falls back to the natural
    // height, so lines never collapse to nothing.
    if (m.lineHeightPt <= 0)
        m.lineHeightPt = natural;
    // A substitution is noted once per requested family, case-folded, across every format of one
    // estimate, because noted is shared by all the measure calls.
    const QString key = m.face->requested().toCaseFolded();
    if (m.face->substituted() && !noted.contains(key)) {
        noted.insert(key);
        notes << u"Шрифт «%1» не установлен, расчёт по «%2»"_s.arg(m.face->requested(), m.face->family());
    }
    return m;
}

// Pages filled as a word processor fills them: line after line down a column,
// the next column of the section, the next page; a section of several columns
// that ends is balanced, and the next starts below it.
class Flow
{
public:
    // The usable height is at least 1 pt, so even a degenerate template gives a positive height to
    // divide by.
    explicit Flow(const TemplateLayout &layout) : m_height(std::max(1.0, layout.textHeightPt())) {}

    int page() const { return m_page; }

    // Places a paragraph of lines of lineHeight in a section of columns.
    void place(int columns, int lines, double lineHeight, double before, double after)
    {
        // Only a change in the column count closes the current section, so consecutive paragraphs
        // with the same count share one section.
        columns = std::max(1, columns);
        if (columns != m_columns)
            startSection(columns);
        advance(before);
        // A section that starts too low for a line starts on the next page;
        // a line taller than the page takes a column of its own.
        lineHeight = std::max(0.1, lineHeight);
        // This applies only when the section starts partway down the page. For example, with a
        // height of 700 and a top of 690, a 14 pt line does not fit in the 10 pt left, so the flow
        // moves past the last column onto a new page where the top is 0.
        if (lineHeight > m_height - m_top && m_top > 0) {
            m_column = m_columns - 1;
            nextColumn();
        }
        lineHeight = std::min(lineHeight, m_height);
        int left = lines;
        while (left > 0) {
            // The number of whole lines that fit below m_y. The 1e-6 stops an exact fit from
            // rounding down: 56 pt left at 14 pt gives 4, not 3.
            const int fit = int(std::floor((m_height - m_y) / lineHeight + 1e-6));
            const int here = std::min(left, fit);
            // When no line fits, the loop moves to the next column or page and tries again.
            // Because lineHeight is capped at the page height, a new page always takes at least
            // one line, so the loop ends.
            if (here > 0) {
                m_y += here * lineHeight;
                m_onPage += here * lineHeight;
                left -= here;
            }
            if (left > 0)
                nextColumn();
        }
        advance(after);
    }

private:
    // Spacing is clamped at the page bottom rather than carried to the next page. It still counts
    // in m_onPage for balancing.
    void advance(double space)
    {
        m_y = std::min(m_height, m_y + space);
        m_onPage += space;
    }
    void startSection(int columns)
    {
        // The section that ends is balanced over its columns on this page.
        if (m_columns > 1)
            m_y = std::min(m_height, m_top + m_onPage / m_columns);
        m_columns = columns;
        m_top = m_y;
        m_column = 0;
        m_onPage = 0;
    }
    void nextColumn()
    {
        // After the last column a new page begins, and on it the section runs from the very top.
        if (++m_column >= m_columns) {
            ++m_page;
            m_column = 0;
            m_top = 0;
            m_onPage = 0;
        }
        m_y = m_top;
    }

    double m_height;
    int m_page = 1;
    int m_columns = 1;
    int m_column = 0;
    double m_top = 0;    // where the section starts on this page
    double m_y = 0;      // how far down the current column is filled
    double m_onPage = 0; // the section's text on this page, in one column
};

QString number(double value)
{
    // One decimal with the Russian decimal comma, so 12.0 prints as "12,0".
    return QLocale(QLocale::Russian).toString(value, 'f', 1);
}

} // namespace

Estimate estimate(const IssuePlan::Plan &plan, const AdList &ads, const TemplateLayout &layout,
                  TextMeasure::Fonts &fonts)
{
    Estimate result;
    result.available = true;
    // Ads go into a section with the template's column count, at least 1. That section is flowed
    // after the template's own paragraphs.
    result.columns = std::max(1, layout.columns);
    result.columnWidthPt = layout.columnWidthPt();
    result.defaultGeometry = layout.defaultGeometry;
    QSet<QString> noted;
    const Measured heading = measure(layout.heading, fonts, result.notes, noted);
    const Measured ad = measure(layout.ad, fonts, result.notes, noted);
    result.adLineHeightPt = ad.lineHeightPt;
    Flow flow(layout);
    // The template's own paragraphs; formats repeat, so each is measured once.
    QHash<QString, Measured> bodyFormats;
    for (const TemplateParagraph &paragraph : layout.body) {
        const TextFormat &f = paragraph.format;
        // The key covers what measure uses for the face and line height. Indents and the spacing
        // above and below are taken from each paragraph's own format on the next lines, so
        // paragraphs that share a key may still differ in those.
        const QString key = f.font + u'|' + QString::number(f.sizePt) + u'|' + QString::number(int(f.bold)) +
                            QString::number(int(f.italic)) + QString::number(int(f.kerning)) + u'|' +
                            QString::number(int(f.spacing)) + u'|' + QString::number(f.spacingValue);
        auto known = bodyFormats.constFind(key);
        if (known == bodyFormats.cend())
            known = bodyFormats.insert(key, measure(f, fonts, result.notes, noted));
        Measured m = *known;
        m.format = f;
        // Each template paragraph is broken at its own column width, not at the ads' width.
        const int lines = TextMeasure::countLines(paragraph.text, m.paragraph(paragraph.columnWidthPt));
        flow.place(paragraph.columns, lines, m.lineHeightPt, f.beforePt, f.afterPt);
    }
    const TextMeasure::Paragraph headingLines = heading.paragraph(result.columnWidthPt);
    const TextMeasure::Paragraph adLines = ad.paragraph(result.columnWidthPt);
    result.sections.reserve(plan.sections.size());
    QString text;
    // add places the lines in the shared flow and adds them to one section's figures. Flow tracks
    // the pages, while figures tracks the lines and the height with spacing.
    auto add = [&](Figures &figures, const Measured &m, int lines) {
        flow.place(result.columns, lines, m.lineHeightPt, m.format.beforePt, m.format.afterPt);
        figures.lines += lines;
        figures.heightPt += m.height(lines);
    };
    for (const IssuePlan::Section &section : plan.sections) {
        Figures figures;
        // The section's pages are read around it: before its heading is placed and after its last
        // ad.
        figures.firstPage = flow.page();
        add(figures, heading, TextMeasure::countLines(section.rubric, headingLines));
        for (const int i : section.ads) {
            text = ads.field(i, AdList::Text);
            add(figures, ad, TextMeasure::countLines(text, adLines));
        }
        figures.lastPage = flow.page();
        result.total.lines += figures.lines;
        result.total.heightPt += figures.heightPt;
        result.sections.push_back(figures);
    }
    // With no sections the totals' pages stay 0, which describe takes to mean no pages.
    if (!result.sections.empty()) {
        result.total.firstPage = result.sections.front().firstPage;
        result.total.lastPage = result.sections.back().lastPage;
    }
    // This counts the whole document, the template's paragraphs included.
    result.pages = flow.page();
    if (layout.defaultGeometry)
        result.notes << u"Размеры страницы в шаблоне не найдены, расчёт по листу A4 с полями 2 см"_s;
    return result;
}

Estimate estimate(const IssuePlan::Plan &plan, const AdList &ads, const QString &templatePath,
                  TextMeasure::Fonts &fonts)
{
    // The heading and ad styles come from IssueBuild, and readTemplateLayout looks up their
    // formats.
    const Result<TemplateLayout> layout =
        readTemplateLayout(templatePath, IssueBuild::headingStyle(), IssueBuild::adStyle());
    if (!layout) {
        Estimate unavailable;
        unavailable.problem = layout.status().message();
        return unavailable;
    }
    return estimate(plan, ads, layout.value(), fonts);
}

QString describe(const Figures &figures, bool withPages)
{
    QString text = u"строк %1, %2 см"_s.arg(figures.lines).arg(number(figures.centimetres()));
    // A firstPage of 0 means no pages were recorded, so no page text is added.
    if (withPages && figures.firstPage > 0) {
        if (figures.firstPage == figures.lastPage)
            text += u", полоса %1"_s.arg(figures.firstPage);
        else
            text += u", полосы %1–%2"_s.arg(figures.firstPage).arg(figures.lastPage);
    }
    return text;
}

QString describeTotal(const Estimate &estimate)
{
    if (!estimate.available)
        return u"Место в выпуске не рассчитано: "_s + estimate.problem;
    QString text = u"Место: строк %1, колонка %2 см"_s.arg(estimate.total.lines)
                       .arg(number(estimate.total.centimetres()));
    // Points become centimetres at 72 pt and 2.54 cm to the inch, so a 170 pt column is shown as
    // "6,0". The column length is also divided by the number of columns, as if the text were
    // spread evenly over them.
    if (estimate.columns > 1)
        text += u" (%1 см в каждой из %2 колонок по %3 см)"_s
                    .arg(number(estimate.total.centimetres() / estimate.columns))
                    .arg(estimate.columns)
                    .arg(number(estimate.columnWidthPt * 2.54 / 72));
    else
        text += u" (ширина колонки %1 см)"_s.arg(number(estimate.columnWidthPt * 2.54 / 72));
    text += u", полос в документе %1."_s.arg(estimate.pages);
    for (const QString &note : estimate.notes)
        text += u'\n' + note + u'.';
    return text;
}

QString toText(const Estimate &estimate, const IssuePlan::Plan &plan)
{
    QString text;
    if (estimate.available) {
        // Rubric names and figures are paired by index, only up to the shorter of the two lists.
        for (size_t i = 0; i < plan.sections.size() && i < estimate.sections.size(); ++i)
            text += u"== %1 ==  (%2)\n"_s.arg(plan.sections[i].rubric, describe(estimate.sections[i]));
    }
    return text + describeTotal(estimate) + u'\n';
}

} // namespace SpaceEstimate
