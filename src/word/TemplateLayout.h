#pragma once

#include <QString>

#include <vector>

// How a template lays its text out, as far as the space of the appended
// paragraphs depends on it: the page, the columns of the section the
// paragraphs go into, and the formatting the engine gives an appended heading
// and an appended ad (their paragraph styles, or the formatting of the
// template's last paragraph, as DocumentAssembler::AppendParagraph chooses).
// Lengths are in points (1/72 inch). Read-only: the engine never changes the
// template by reading it.
struct TextFormat
{
    QString font;       // the family as the template names it
    double sizePt = 12; // font size
    bool bold = false;
    bool italic = false;
    bool upperCase = false; // shown in capitals
    bool kerning = false;   // pairs of letters kerned as the font says
    double leftPt = 0;      // indents of the paragraph
    double rightPt = 0;
    double firstLinePt = 0; // of the first line, added to the left indent (negative: hanging)
    double beforePt = 0;    // space above and below the paragraph
    double afterPt = 0;
    enum class Spacing
    {
        Proportional, // spacingValue times the font's line height
        AtLeast,      // at least spacingValue points
        Exact,        // spacingValue points
    };
    Spacing spacing = Spacing::Proportional;
    double spacingValue = 1.0;
};

// A paragraph the template holds before the appended ones: its text, how it
// is formatted and how many columns its section has.
struct TemplateParagraph
{
    QString text;
    TextFormat format;
    int columns = 1;
    double columnWidthPt = 0;
};

struct TemplateLayout
{
    // A4 with margins of 2 cm: what the estimate assumes when the template
    // does not say (defaultGeometry).
    double pageWidthPt = 595.28;
    double pageHeightPt = 841.89;
    double marginLeftPt = 56.69;
    double marginRightPt = 56.69;
    double marginTopPt = 56.69;
    double marginBottomPt = 56.69;
    int columns = 1;             // of the section the paragraphs go into
    double columnGapPt = 0;      // between two of its columns
    bool defaultGeometry = true; // the page was not read from the template

    TextFormat heading;                  // an appended rubric heading
    TextFormat ad;                       // an appended ad
    std::vector<TemplateParagraph> body; // the template's own paragraphs, in order

    double textWidthPt() const { return pageWidthPt - marginLeftPt - marginRightPt; }
    double textHeightPt() const { return pageHeightPt - marginTopPt - marginBottomPt; }
    double columnWidthPt() const
    {
        const int n = columns < 1 ? 1 : columns;
        return (textWidthPt() - columnGapPt * (n - 1)) / n;
    }
};

// The text of at most this many of the template's own paragraphs is kept; the
// rest count as paragraphs of one short line.
inline constexpr int kMaxTemplateParagraphs = 20000;
