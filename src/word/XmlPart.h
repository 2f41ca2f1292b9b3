#pragma once

#include "files/Status.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <string>

// pugixml helpers shared by the package formats.
namespace XmlPart {

// Bounds on one part, checked before it is parsed: a tree takes up to 16 times
// the bytes of its markup.
struct Limits
{
    qint64 maxPartSize = qint64(64) << 20;
    // Tags and attributes, counted as the "<" and "=" the part holds.
    qint64 maxMarkup = 4000000;
};

// Parses bytes keeping whitespace-only text, comments, processing instructions
// and the declaration, so that saving gives the same document back. A
// declaration naming another encoding is set to UTF-8, which save() writes.
// Refuses (TooLarge) a part beyond limits, and (BrokenXml,
// DocumentTypeDeclaration) one that save() could not write back as the same
// well-formed document: one that is not namespace-well-formed XML 1.0 (see
// wellFormed()) or that holds a DOCTYPE. With DoctypeRule::Drop a DOCTYPE is
// taken out of the tree instead (its entities are never expanded either way).
enum class DoctypeRule
{
    Refuse,
    Drop,
};
Status parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &templatePath,
             const QString &partName, const Limits &limits = {}, DoctypeRule doctype = DoctypeRule::Refuse);

// Checks what the parser lets through: one root element; names that are
// QNames with declared prefixes; namespace declarations that XML allows; no
// attribute twice; only characters XML 1.0 allows, as UTF-8; comments without
// "--"; processing instructions not named "xml". On failure, problem says
// what and offset where (in the parsed bytes).
bool wellFormed(const pugi::xml_document &doc, QString &problem, qint64 &offset);

QByteArray save(const pugi::xml_document &doc);
QByteArray print(const pugi::xml_node &node);

// The prefix (with its colon, or empty for the default namespace) that root
// declares for uri; false when root does not declare it.
bool prefixFor(const pugi::xml_node &root, const char *uri, std::string &prefix);

const char *localName(const char *qualifiedName);

// Serialises doc around a marker processing instruction inserted by
// insertMarker(): the bytes before it and after it.
struct Split
{
    QByteArray head;
    QByteArray tail;
};
pugi::xml_node insertMarkerBefore(pugi::xml_node parent, pugi::xml_node before);
bool splitAtMarker(const pugi::xml_document &doc, const pugi::xml_node &marker, Split &split);

} // namespace XmlPart
