#pragma once

#include <QByteArray>
#include <QList>

#include <cstring>

// Names of the parts of an Office Open XML package and of its relationships,
// shared by the engine's readers of such packages.
namespace PackageParts {

inline bool endsWith(const char *text, const char *suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// A part name from a relationship target, relative to the folder of the part
// that holds the relationship ("word/" or "" for the package).
inline QByteArray resolvePart(const QByteArray &baseFolder, const QByteArray &target)
{
    const QByteArray path =
        QByteArray::fromPercentEncoding(target.startsWith('/') ? target.mid(1) : baseFolder + target);
    QList<QByteArray> segments;
    for (const QByteArray &segment : path.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join('/');
}

inline QByteArray folderOf(const QByteArray &part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return slash < 0 ? QByteArray() : part.left(slash + 1);
}

inline QByteArray relationshipsOf(const QByteArray &part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return folderOf(part) + "_rels/" + part.mid(slash + 1) + ".rels";
}

} // namespace PackageParts
