#pragma once

#include "data/AdList.h"
#include "issue/IssuePlan.h"
#include "issue/TextMeasure.h"
#include "word/TemplateLayout.h"

#include <QString>
#include <QStringList>

#include <vector>

// The space the issue's ads will take, worked out before the build from the
// plan and the template: each paragraph the build appends (a heading per line
// of the rubric list, then its ads) is broken into lines in the font, size and
// indents the template gives it, at the width of the columns of the section it
// goes into; lines take the line spacing and paragraphs the spacing above and
// below that the template gives them. The pages are those of the whole
// document, the template's own paragraphs included.
namespace SpaceEstimate {

struct Figures
{
    int lines = 0;       // printed lines
    double heightPt = 0; // the length of column they fill, spacing included
    int firstPage = 0;   // the pages they are printed on (1-based; 0: none)
    int lastPage = 0;

    double centimetres() const { return heightPt * 2.54 / 72; }
};

struct Estimate
{
    bool available = false; // false when the template cannot be read: problem says why
    QString problem;
    std::vector<Figures> sections; // by the plan's sections: the heading and its ads
    Figures total;                 // every appended paragraph
    int pages = 0;                 // of the whole document
    int columns = 1;               // of the section the ads go into
    double columnWidthPt = 0;
    double adLineHeightPt = 0;    // the height of a line of an ad
    bool defaultGeometry = false; // the page is A4 with margins of 2 cm, not the template's
    QStringList notes;            // what the estimate assumed: fonts put in place of others, the page
};

// One pass over the plan's ads.
Estimate estimate(const IssuePlan::Plan &plan, const AdList &ads, const TemplateLayout &layout,
                  TextMeasure::Fonts &fonts);

// The same with the layout of the template at templatePath; an unreadable
// template gives an estimate that is not available.
Estimate estimate(const IssuePlan::Plan &plan, const AdList &ads, const QString &templatePath,
                  TextMeasure::Fonts &fonts);

// "строк 12, 4,3 см" and, with pages, ", полоса 2" or ", полосы 1–2".
QString describe(const Figures &figures, bool withPages = true);

// The totals: lines, column length, columns and pages, then the notes.
QString describeTotal(const Estimate &estimate);

// The estimate as plain text, a line per rubric of the plan and the totals.
QString toText(const Estimate &estimate, const IssuePlan::Plan &plan);

} // namespace SpaceEstimate
