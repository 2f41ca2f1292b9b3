#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Widths of text in the fonts installed on this machine, and lines broken as
// a word processor breaks them. A family that is not installed is replaced as
// LibreOffice replaces it: by fontconfig's best match (Times New Roman by
// Liberation Serif, Arial by Liberation Sans). Needs no display.
namespace TextMeasure {

// One installed face. Widths are in ems (multiply by the size in points);
// each character's advance is looked up once and kept.
class Face
{
public:
    ~Face();
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    QString requested() const { return m_requested; } // the family the template names
    QString family() const { return m_family; }       // the family installed in its place
    bool substituted() const { return m_substituted; }
    bool found() const { return m_face != nullptr; }

    double advance(char32_t c) const
    {
        if (c < kCached && m_advances[c] >= 0)
            return m_advances[c];
        return lookUp(c);
    }
    // The kerning between two characters, where the font has a kerning table.
    double kerning(char32_t left, char32_t right) const;
    bool hasKerning() const { return m_kerning; }
    // A line of single spacing: ascent and descent as LibreOffice takes them.
    double lineHeight() const { return m_lineHeight; }

private:
    friend class Fonts;
    Face() = default;
    double lookUp(char32_t c) const;
    unsigned glyph(char32_t c) const;

    static constexpr char32_t kCached = 0x2200; // Latin, Cyrillic, punctuation
    QString m_requested, m_family;
    bool m_substituted = false;
    void *m_face = nullptr; // FT_Face
    double m_unitsPerEm = 1000;
    double m_lineHeight = 1.15;
    double m_fallbackAdvance = 0.5;
    bool m_kerning = false;
    mutable std::vector<float> m_advances;
    mutable QHash<char32_t, float> m_otherAdvances;
    mutable std::vector<unsigned> m_glyphs; // for kerning, by character below kCached
    mutable QHash<quint64, float> m_kerningPairs;
};

// The faces used so far, opened once each.
class Fonts
{
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;

    // The face fontconfig matches for family in this weight and slant; never
    // null. A face that cannot be opened measures with average widths.
    const Face &face(const QString &family, bool bold, bool italic);

private:
    void *m_library = nullptr; // FT_Library
    QHash<QString, std::shared_ptr<Face>> m_faces;
};

// How lines break in a paragraph of one font: at blanks (which hang at the
// end of a line), after a hyphen or dash, digits or not around it, at line
// breaks; a word longer than the line is broken between characters.
struct Paragraph
{
    const Face *face = nullptr;
    double sizePt = 12;
    bool upperCase = false;
    bool kerning = false;    // pairs of letters kerned, where the font has a kerning table
    double firstWidthPt = 0; // the first line's width
    double widthPt = 0;      // every other line's
};

// The lines text takes; an empty paragraph takes one.
int countLines(QStringView text, const Paragraph &paragraph);

// The width of text on one line, in points.
double width(QStringView text, const Face &face, double sizePt, bool upperCase = false, bool kerning = false);

} // namespace TextMeasure
