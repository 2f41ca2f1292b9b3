/*
 * Measures text with FreeType faces found through fontconfig and counts the lines a paragraph
 * breaks into. Fonts::face matches a family, weight and slant with fontconfig, opens the file,
 * reads the single-spacing line height and caches the Face under a case-folded key. The Face then
 * looks up advances and kerning lazily and keeps them: in flat arrays below kCached and in hashes
 * above it. width sums the advances of one line. countLines gathers characters into unbreakable
 * pieces and places them on lines of the paragraph's widths, wrapping at blanks, after dashes, at
 * line breaks and inside overlong words.
 */
#include "issue/TextMeasure.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <mutex>

namespace TextMeasure {

namespace {

FT_Face ftFace(void *face)
{
    return static_cast<FT_Face>(face);
}

// fontconfig is initialised once for the process, as LibreOffice does.
FcConfig *fontConfig()
{
    static std::once_flag once;
    static FcConfig *config = nullptr;
    // call_once runs the setup once, even when several threads ask at the same time, and later
    // calls return the same configuration.
    std::call_once(once, [] {
        FcInit();
        config = FcConfigGetCurrent();
    });
    return config;
}

struct Match
{
    QByteArray file;
    int index = 0;
    QString family;
};

Match match(const QString &family, bool bold, bool italic)
{
    Match result;
    FcConfig *config = fontConfig();
    // The pattern holds only the family, weight, slant and scalability. The configured and default
    // substitutions fill in the rest before FcFontMatch picks the closest installed font.
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    // With no match the file stays empty, which face() treats as a face it cannot open, measured
    // with fallback widths.
    if (FcPattern *found = FcFontMatch(config, pattern, &outcome)) {
        FcChar8 *file = nullptr;
        FcChar8 *matched = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            result.file = reinterpret_cast<const char *>(file);
        // The index picks the face inside a collection file and stays 0 when the match has none.
        FcPatternGetInteger(found, FC_INDEX, 0, &result.index);
        if (FcPatternGetString(found, FC_FAMILY, 0, &matched) == FcResultMatch)
            result.family = QString::fromUtf8(reinterpret_cast<const char *>(matched));
        // The strings read from found point into it, so they are copied before it is destroyed.
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return result;
}

bool isBlank(char32_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000;
}

// Characters after which a line may break when a letter follows.
bool breaksAfter(char32_t c)
{
    return c == u'-' || c == 0x2010 || c == 0x2012 || c == 0x2013 || c == 0x2014 || c == 0x00AD ||
           c == 0x200B;
}

// The character at text[i], a surrogate pair as one; i moves to its last unit.
char32_t codePoint(QStringView text, qsizetype &i)
{
    // An unpaired surrogate is returned as its own unit.
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ++i;
        return QChar::surrogateToUcs4(unit, text[i].unicode());
    }
    return unit;
}

} // namespace

Face::~Face()
{
    if (m_face)
        FT_Done_Face(ftFace(m_face));
}

unsigned Face::glyph(char32_t c) const
{
    // Glyph 0 stands both for no open face and for a character the font lacks. lookUp then keeps
    // the fallback advance.
    if (!m_face)
        return 0;
    if (c < kCached) {
        // The table is allocated on first use and filled with ~0u, meaning not looked up yet,
        // because 0 is a real answer.
        if (m_glyphs.empty())
            m_glyphs.assign(kCached, ~0u);
        if (m_glyphs[c] == ~0u)
            m_glyphs[c] = FT_Get_Char_Index(ftFace(m_face), c);
        return m_glyphs[c];
    }
    return FT_Get_Char_Index(ftFace(m_face), c);
}

double Face::lookUp(char32_t c) const
{
    // For characters below kCached, advance() has already answered any cached hit, so only misses
    // reach this point. Characters above it are checked in the hash here.
    if (c >= kCached) {
        const auto known = m_otherAdvances.constFind(c);
        if (known != m_otherAdvances.cend())
            return *known;
    }
    double width = m_fallbackAdvance;
    // The listed characters take no width. 0x00A0 is measured with the glyph of the space.
    if (c == 0x00AD || c == 0x200B || c == 0xFEFF || c == 0x200C || c == 0x200D)
        width = 0;
    else if (const unsigned g = glyph(c == 0x00A0 ? char32_t(u' ') : c); g != 0) {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units, and dividing by units per em gives
        // ems: 1024 of 2048 is 0.5 em.
        if (FT_Get_Advance(ftFace(m_face), g, FT_LOAD_NO_SCALE, &advance) == 0)
            width = double(advance) / m_unitsPerEm;
    }
    // The result is cached even when it is the fallback, so a missing glyph is looked up only
    // once.
    if (c < kCached)
        m_advances[c] = float(width);
    else
        m_otherAdvances.insert(c, float(width));
    return width;
}

double Face::kerning(char32_t left, char32_t right) const
{
    if (!m_kerning)
        return 0;
    // Both code points fit in 32 bits, so the pair packs into one 64-bit key.
    const quint64 key = (quint64(left) << 32) | right;
    const auto known = m_kerningPairs.constFind(key);
    if (known != m_kerningPairs.cend())
        return *known;
    FT_Vector delta{0, 0};
    double value = 0;
    // FT_KERNING_UNSCALED gives font units, which are turned into ems like the advances. A failed
    // call leaves 0.
    if (FT_Get_Kerning(ftFace(m_face), glyph(left), glyph(right), FT_KERNING_UNSCALED, &delta) == 0)
        value = double(delta.x) / m_unitsPerEm;
    // A hostile or huge text would fill the table: it keeps its first pairs.
    if (m_kerningPairs.size() < 200000)
        m_kerningPairs.insert(key, float(value));
    return value;
}

Fonts::Fonts()
{
    // If FreeType fails to start, m_library stays null, every face stays unopened and all text is
    // measured with fallback widths.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        m_library = library;
}

Fonts::~Fonts()
{
    // The faces are released first, because each FT_Face must be done before its library.
    m_faces.clear();
    if (m_library)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

const Face &Fonts::face(const QString &family, bool bold, bool italic)
{
    // The key is the case-folded family plus the weight and slant, so "Arial" and "arial" in bold
    // share the key "arial|b", and bold italic gives "arial|bi".
    const QString key = family.toCaseFolded() + (bold ? QStringLiteral("|b") : QStringLiteral("|")) +
                        (italic ? QStringLiteral("i") : QString());
    if (const auto known = m_faces.constFind(key); known != m_faces.cend())
        return **known;
    auto face = std::shared_ptr<Face>(new Face);
    face->m_requested = family;
    // Every advance starts at -1, which advance() reads as not looked up. This is set before the
    // face opens, so that the lookup of "n" below can store its result.
    face->m_advances.assign(Face::kCached, -1.0f);
    const Match found = match(family, bold, italic);
    face->m_family = found.family.isEmpty() ? family : found.family;
    // A face counts as substituted when fontconfig's family differs from the requested one in more
    // than letter case.
    face->m_substituted = face->m_family.compare(family, Qt::CaseInsensitive) != 0;
    FT_Face ft = nullptr;
    if (m_library && !found.file.isEmpty() &&
        FT_New_Face(static_cast<FT_Library>(m_library), found.file.constData(), found.index, &ft) == 0) {
        face->m_face = ft;
        // A units_per_EM of 0 becomes 1000, so the divisions by m_unitsPerEm stay finite.
        face->m_unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
        face->m_kerning = FT_HAS_KERNING(ft);
        // LibreOffice's line: the Windows ascent and descent where the font
        // has them, else the horizontal header's, and the external leading
        // that the horizontal header's line gap adds to them.
        const double hheaLine = ft->height; // ascender, descender and line gap
        double ascent = ft->ascender, descent = -ft->descender;
        // The Windows metrics replace the header's only when the OS/2 table exists, its version is
        // not 0xFFFF, and its ascent or descent is non-zero.
        if (const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        // Leading is whatever the header's height has beyond ascent plus descent, never negative,
        // so the line is the larger of the two. For example, with 2048 units, a height of 2355, a
        // Windows ascent of 1825 and a descent of 443, the leading is 87 and the line is
        // 2355/2048, about 1.15 em.
        const double leading = std::max(0.0, hheaLine - (ascent + descent));
        if (ascent + descent > 0)
            face->m_lineHeight = (ascent + descent + leading) / face->m_unitsPerEm;
        // Characters the font lacks take the width of "n". Because 0.5 is set first, a font
        // without "n" stores 0.5 for it too.
        face->m_fallbackAdvance = 0.5;
        const double n = face->advance(u'n');
        if (n > 0)
            face->m_fallbackAdvance = n;
    }
    // A face that failed to open is cached as well, so a failing family is not matched again.
    m_faces.insert(key, face);
    return *face;
}

double width(QStringView text, const Face &face, double sizePt, bool upperCase, bool kerning)
{
    double total = 0;
    char32_t previous = 0;
    // The text is treated as one line: line breaks are not honoured. The advances are summed in
    // ems with kerning between neighbours, then scaled once by the size.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = codePoint(text, i);
        if (upperCase)
            c = QChar::toUpper(c);
        total += face.advance(c);
        if (previous && kerning)
            total += face.kerning(previous, c);
        previous = c;
    }
    return total * sizePt;
}

int countLines(QStringView text, const Paragraph &p)
{
    const Face &face = *p.face;
    const double size = p.sizePt;
    constexpr double kTabStop = 35.45; // 1.25 cm, the word processors' default
    // LibreOffice places characters in whole twips: a line a twip or two
    // wider than the column still fits.
    constexpr double kSlack = 0.1;
    // Counting starts at one line, so empty text gives 1.
    int lines = 1;
    double available = p.firstWidthPt;
    double x = 0; // the line so far, blanks after its last word included
    bool lineHasText = false;
    double piece = 0; // the characters since the last place the line may break
    // A per-thread buffer reused across calls. It holds each character's width in the current
    // piece, so that an overlong piece can be split between characters.
    std::vector<double> &widths = *[] {
        thread_local std::vector<double> buffer;
        return &buffer;
    }();
    widths.clear();
    char32_t previous = 0;
    auto newLine = [&] {
        ++lines;
        x = 0;
        lineHasText = false;
        available = p.widthPt;
    };
    auto place = [&] {
        if (widths.empty())
            return;
        // A piece that overflows moves to a new line unless the line has no text yet. For example,
        // with 100 available, x at 80 and a 30 pt piece, the total 110 is past 100.1, so the piece
        // starts a line and fits at 30.
        if (x + piece > available + kSlack && lineHasText)
            newLine();
        if (x + piece <= available + kSlack) {
            x += piece;
        } else {
            // A word longer than the line: as many characters as fit on each.
            for (const double w : widths) {
                if (x + w > available + kSlack && lineHasText)
                    newLine();
                x += w;
                lineHasText = true;
            }
        }
        lineHasText = true;
        piece = 0;
        widths.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = codePoint(text, i);
        // Hard breaks end the current piece and the line, and kerning does not carry across them.
        if (c == u'\n' || c == 0x2028 || c == u'\r') {
            place();
            newLine();
            previous = 0;
            continue;
        }
        if (p.upperCase)
            c = QChar::toUpper(c);
        if (isBlank(c)) {
            place();
            // Blanks add to x without being checked against the width, so they hang at the line's
            // end. A tab jumps to the next multiple of 35.45 pt, so at x 40 it moves to 70.9.
            if (c == u'\t')
                x = (std::floor(x / kTabStop + 1e-6) + 1) * kTabStop;
            else
                x += face.advance(c) * size;
            previous = 0;
            continue;
        }
        double w = face.advance(c) * size;
        if (previous && p.kerning)
            w += face.kerning(previous, c) * size;
        previous = c;
        piece += w;
        widths.push_back(w);
        // The piece ends after a dash only when a non-blank follows, and the dash stays on the
        // first line with the characters before it.
        if (breaksAfter(c)) {
            // Before a blank the blank breaks. LibreOffice breaks between
            // digits too ("Тел. 8-" / "912-345").
            const char32_t next = i + 1 < n ? char32_t(text[i + 1].unicode()) : 0;
            if (next && !isBlank(next))
                place();
        }
    }
    // The characters after the last break form the final piece.
    place();
    return lines;
}

} // namespace TextMeasure
