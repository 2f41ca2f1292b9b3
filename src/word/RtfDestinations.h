#pragma once

#include <QByteArray>

#include <algorithm>
#include <iterator>

// What the RTF readers of the engine share: the destinations (groups opened
// by these control words) whose content is not body text.
namespace RtfDestinations {

inline bool isHidden(const QByteArray &word)
{
    static const char *const kHidden[] = {
        "fonttbl",      "colortbl",  "stylesheet",        "info",       "pict",
        "object",       "header",    "headerl",           "headerr",    "headerf",
        "footer",       "footerl",   "footerr",           "footerf",    "footnote",
        "annotation",   "listtable", "listoverridetable", "revtbl",     "rsidtbl",
        "filetbl",      "xmlnstbl",  "generator",         "themedata",  "colorschememapping",
        "latentstyles", "datastore", "fldinst",           "pntext",     "pntxta",
        "pntxtb",       "shp",       "shpinst",           "nonshppict", "xe",
        "tc",           "txe",       "bkmkstart",         "bkmkend"};
    return std::any_of(std::begin(kHidden), std::end(kHidden), [&word](const char *w) { return word == w; });
}

} // namespace RtfDestinations
