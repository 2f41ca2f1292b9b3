#pragma once

#include <QStringView>

// Where the first words of an ad end, for setting them off in the issue.
namespace FirstWords {

// The length of the leading part of text that holds its first `words` words
// (0 or less: none), in UTF-16 units of text:
// - a word is a run of letters, digits and combining marks; a hyphen or an
//   apostrophe between two of them joins them ("Ростов-на-Дону", "2-комнатную",
//   "8-900-123-45-67", "Д'Артаньян"), and so does a comma or a full stop
//   between two digits ("3,5");
// - any other character ends it: a blank, a comma ("СДАМ, срочно" sets off
//   "СДАМ"), a dash, a full stop;
// - what stands in front of the first word (blanks, quotes, dashes) belongs to
//   the part, since the part starts where the text does ("— дача" sets off
//   "— дача"), and quotes and closing brackets right after a word belong to it
//   ("«Дом» продам" sets off "«Дом»");
// - with more than one word, what separates them belongs to the part too;
// - a text with fewer words gives the part up to the end of its last word, and
//   a text without any, 0.
qsizetype length(QStringView text, int words = 1);

} // namespace FirstWords
