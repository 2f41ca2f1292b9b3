// The rubric list reader with AppendRubric: the names read from any bytes and a
// new name the list accepts are written to bytes that read back as those names
// followed by the new one, with nothing left out. The input's first byte gives
// the length of the new name that follows it; the rest is the file.
#include "data/RubricListFile.h"
#include "files/Cp1251.h"
#include "files/TextFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nameLength =
        input.isEmpty() ? 0 : qMin(qsizetype(uchar(input[0]) % 32), input.size() - 1);
    QByteArray name = input.sliced(input.isEmpty() ? 0 : 1, nameLength).toByteArray();
    const QByteArrayView file = input.sliced(input.isEmpty() ? 0 : 1 + nameLength);
    if (!RubricListFile::checkNewName(Cp1251::decode(name)).ok())
        name = *Cp1251::encode(QStringLiteral("Новая рубрика"));

    QList<QByteArray> names;
    const TextFile::Skipped skipped =
        TextFile::forEachLine(file, [&](QByteArrayView line) { names.append(line.toByteArray()); });
    if (names != TextFile::splitLines(file))
        std::abort();

    TextFile::Skipped seenByAppend;
    const QByteArray written = RubricListFile::appendedBytes(file, name, &seenByAppend);
    if (!(seenByAppend == skipped))
        std::abort();
    names.append(name);
    QList<QByteArray> back;
    const TextFile::Skipped left =
        TextFile::forEachLine(written, [&](QByteArrayView line) { back.append(line.toByteArray()); });
    if (left.any() || back != names)
        std::abort();
    return 0;
}
