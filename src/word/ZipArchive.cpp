/*
 * Reads and writes ZIP packages in memory with libzip. read() opens a byte buffer and checks the
 * whole central directory before inflating anything: names, case clashes, encryption, and declared
 * sizes against Limits. It then inflates each entry and requires exactly its declared size.
 * rewrittenPackage() turns read entries into OutputEntry lists: one chosen entry goes first,
 * dropped ones are left out, and one edited entry gets new content. write() builds an archive from
 * those lists, deflating large entries itself across several threads with zlib and passing the
 * result to libzip through a custom source.
 */
#include "word/ZipArchive.h"

#include "word/WordErrors.h"

#include <QHash>
#include <QScopeGuard>

#include <cstring>

#include <zip.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace ZipArchive {

namespace {

QString libzipMessage(zip_error_t *error)
{
    // Converts the text of a libzip error structure. The caller still owns error and finalises it.
    return QString::fromUtf8(zip_error_strerror(error));
}

QString megabytes(qint64 bytes)
{
    // Rounds down to whole MiB. Example: 1.5 MiB shows as 1.
    return u"%1 МБ"_s.arg(bytes >> 20);
}

struct ArchiveCloser
{
    // Discarding frees the archive without writing anything, which suits the read-only archives
    // and the abandoned failures it is used for.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Big parts are deflated in independent chunks on all cores, the way pigz does
// it: each chunk starts with the 32 KiB before it as its dictionary and ends
// with a sync flush, so the chunks join into one ordinary deflate stream.
constexpr qsizetype kChunk = qsizetype(1) << 20;
// The deflate window: back-references never reach further than this, so a longer dictionary would
// add nothing.
constexpr qsizetype kWindow = qsizetype(32) << 10;

// data is a raw deflate stream, crc and size describe the uncompressed bytes, and a non-empty
// error means the compression failed.
struct Deflated
{
    QByteArray data;
    uLong crc = 0;
    qint64 size = 0;
    QString error;
};

// Calls visit(pointer, length) for the bytes [from, to) of the concatenated pieces.
template <typename Visit>
void forEachSpan(const QList<QByteArrayView> &pieces, qint64 from, qint64 to, Visit visit)
{
    // Treats pieces as one buffer and calls visit once per overlap with [from, to). Example:
    // pieces of 3 and 5 bytes and range [2, 6) give 1 byte of the first piece, then 3 bytes of the
    // second.
    qint64 offset = 0;
    for (QByteArrayView piece : pieces) {
        const qint64 begin = std::max(from, offset), end = std::min(to, offset + piece.size());
        if (begin < end)
            visit(piece.data() + (begin - offset), end - begin);
        offset += piece.size();
    }
}

Deflated deflateInParallel(const QList<QByteArrayView> &pieces, int level)
{
    qint64 total = 0;
    for (QByteArrayView piece : pieces)
        total += piece.size();
    // Rounds up. Example: 5.5 MiB gives 6 chunks, the last one 0.5 MiB.
    const qsizetype chunks = qsizetype((total + kChunk - 1) / kChunk);
    QList<QByteArray> outputs(chunks);
    QList<uLong> crcs(chunks);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};

    auto work = [&] {
        // Threads claim chunk indices from the shared counter until none are left. Once failed is
        // set, no thread starts a new chunk.
        for (qsizetype c = next++; c < chunks && !failed; c = next++) {
            const qint64 from = c * kChunk, to = std::min<qint64>(total, from + kChunk);
            z_stream z{};
            // Negative window bits give raw deflate without a zlib header or trailer, which is the
            // form ZIP stores.
            if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                failed = true;
                return;
            }
            // The up to 32 KiB before the chunk serve as its dictionary, so the chunk can refer
            // back across the boundary and compresses nearly as well as one stream would.
            if (from > 0) {
                QByteArray dictionary;
                forEachSpan(pieces, std::max<qint64>(0, from - kWindow), from,
                            [&](const char *p, qint64 n) { dictionary.append(p, qsizetype(n)); });
                deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                                     uInt(dictionary.size()));
            }
            QByteArray &out = outputs[c];
            // deflateBound plus slack makes the whole chunk fit in one buffer, so output space
            // never runs out partway through.
            out.resize(qsizetype(deflateBound(&z, uLong(to - from))) + 16);
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            uLong crc = crc32(0, nullptr, 0);
            // The CRC of each chunk is computed alone and combined in order afterwards.
            forEachSpan(pieces, from, to, [&](const char *p, qint64 n) {
                crc = crc32(crc, reinterpret_cast<const Bytef *>(p), uInt(n));
                z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(p));
                z.avail_in = uInt(n);
                // Repeats until the span is consumed. The output space was sized for the whole
                // chunk.
                while (z.avail_in > 0 && deflate(&z, Z_NO_FLUSH) == Z_OK) {
                }
            });
            // Only the last chunk ends the stream. Every other chunk ends with a sync flush on a
            // byte boundary, so the raw outputs concatenate into one stream. Example: with 5
            // chunks, chunks 0 to 3 sync-flush and chunk 4 finishes.
            const int status = deflate(&z, c + 1 == chunks ? Z_FINISH : Z_SYNC_FLUSH);
            if (status != (c + 1 == chunks ? Z_STREAM_END : Z_OK))
                failed = true;
            // Shrinks the buffer from the bound to the bytes actually produced.
            out.resize(qsizetype(z.total_out));
            deflateEnd(&z);
            crcs[c] = crc;
        }
    };
    // hardware_concurrency may report 0, so there is at least one worker. There are never more
    // workers than chunks or than 8.
    const int threads =
        int(std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, std::min<qsizetype>(chunks, 8)));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread runs work() too.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();

    Deflated result;
    if (failed) {
        result.error = u"ошибка сжатия"_s;
        return result;
    }
    qsizetype compressed = 0;
    for (const QByteArray &out : std::as_const(outputs))
        compressed += out.size();
    result.data.reserve(compressed);
    result.crc = crc32(0, nullptr, 0);
    // Joins the chunks in order and merges their CRCs. crc32_combine needs each chunk's
    // uncompressed length, which is shorter for the last chunk.
    for (qsizetype c = 0; c < chunks; ++c) {
        result.data += outputs[c];
        const qint64 length = std::min<qint64>(total, (c + 1) * kChunk) - c * kChunk;
        result.crc = crc32_combine(result.crc, crcs[c], z_off_t(length));
    }
    result.size = total;
    return result;
}

// A libzip source holding data that is already deflated: libzip takes the
// size, CRC and method from its stat and copies the bytes unchanged.
zip_int64_t deflatedSourceCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    struct State
    {
        Deflated deflated;
        qint64 offset;
        zip_error_t error;
    };
    auto *s = static_cast<State *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // OPEN resets the position, so libzip can read the source again from the start.
        s->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamped to what remains, so a read at the end returns 0.
        const qint64 n = std::min<qint64>(qint64(length), s->deflated.data.size() - s->offset);
        std::memcpy(data, s->deflated.data.constData() + s->offset, size_t(n));
        s->offset += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
        st->size = zip_uint64_t(s->deflated.size);
        st->comp_size = zip_uint64_t(s->deflated.data.size());
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = zip_uint32_t(s->deflated.crc);
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    // libzip sends FREE once it is finished with the source, and the source owns its state.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    // No seek or tell is offered, so libzip reads the source strictly in sequence.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_INVAL, 0);
        return -1;
    }
}

// Takes ownership of deflated. On success libzip owns the state and frees it through
// ZIP_SOURCE_FREE. If the source cannot be created, the state is freed here.
zip_source_t *deflatedSource(zip_t *zip, Deflated deflated)
{
    struct State
    {
        Deflated deflated;
        qint64 offset;
        zip_error_t error;
    };
    auto *state = new State{std::move(deflated), 0, {}};
    zip_error_init(&state->error);
    zip_source_t *source = zip_source_function(zip, deflatedSourceCallback, state);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

bool isMarkupName(const QByteArray &name)
{
    // Compares the last five characters in lower case, so ".rels" and ".xml" match in any letter
    // case. Example: "document.XML" gives "t.xml".
    const QByteArray lower = name.right(5).toLower();
    return lower.endsWith(".xml") || lower.endsWith(".rels");
}

} // namespace

// Accepts relative paths made only of non-empty segments other than "." and "..", and refuses
// backslashes and NUL. Examples: "/a" and "a//b" fail on an empty segment, "../x" fails, and
// "word/" passes.
bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty() || name.contains('\\') || name.contains('\0'))
        return false;
    // A folder entry ends in "/": its last, empty segment is not one.
    const QByteArrayView path = name.endsWith('/') ? name.chopped(1) : name;
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = path.indexOf('/', start);
        const QByteArrayView segment = path.sliced(start, (slash < 0 ? path.size() : slash) - start);
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

Result<QList<Entry>> read(const QByteArray &archive, const QString &templatePath, const Limits &limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads archive in place without copying it, so archive must stay alive while the
    // archive is open, which is only within this call.
    zip_source_t *source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        return WordErrors::templateFailure(WordErrors::DamagedArchive, templatePath, message);
    }
    // If the open fails, the source still belongs to this code and is freed below. On success the
    // archive owns the source.
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) {
        zip_source_free(source);
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        return WordErrors::templateFailure(WordErrors::DamagedArchive, templatePath, message);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0)
        return WordErrors::templateFailure(WordErrors::DamagedArchive, templatePath, u"нет оглавления"_s);
    if (count > limits.maxEntries)
        return WordErrors::templateFailure(WordErrors::TooLarge, templatePath,
                                           u"в архиве больше %1 частей"_s.arg(limits.maxEntries));

    // First the directory alone: names and declared sizes, so that a hostile
    // archive is refused before anything is inflated.
    QList<Entry> entries(count);
    QList<qint64> declaredSizes(count);
    QHash<QByteArray, zip_int64_t> names; // lower-case name -> index
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW returns the names as stored bytes, without converting their encoding.
        if (zip_stat_index(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return WordErrors::templateFailure(WordErrors::DamagedArchive, templatePath,
                                               libzipMessage(zip_get_error(zip.get())));
        Entry &entry = entries[i];
        entry.name = QByteArray(st.name);
        const QString shownName = QString::fromUtf8(entry.name);
        if (!isPlainName(entry.name))
            return WordErrors::templateFailure(WordErrors::DamagedArchive, templatePath,
                                               u"недопустимое имя части «%1»"_s.arg(shownName));
        // Readers find parts whatever the letter case, so two names that differ
        // only in case would leave it to chance which one is read.
        const QByteArray key = entry.name.toLower();
        // An exact repeat and a name that differs only in case are reported as different failures.
        // Example: "word/a.xml" followed by "Word/A.xml" is a case clash.
        if (const auto seen = names.constFind(key); seen != names.cend()) {
            const QByteArray &first = entries[*seen].name;
            if (first == entry.name)
                return WordErrors::templateFailure(WordErrors::DuplicateEntry, templatePath, shownName);
            return WordErrors::templateFailure(WordErrors::EntryNamesDifferInCase, templatePath,
                                               u"«%1» и «%2»"_s.arg(QString::fromUtf8(first), shownName));
        }
        names.insert(key, i);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return WordErrors::templateFailure(WordErrors::PasswordProtected, templatePath);
        // XML and relationship parts get the tighter of the two limits.
        const qint64 entryLimit = isMarkupName(entry.name)
                                      ? std::min(limits.maxEntrySize, limits.maxXmlEntrySize)
                                      : limits.maxEntrySize;
        if (st.size > zip_uint64_t(entryLimit))
            return WordErrors::templateFailure(
                WordErrors::TooLarge, templatePath,
                u"часть «%1» больше %2"_s.arg(shownName, megabytes(entryLimit)));
        declaredSizes[i] = qint64(st.size);
        total += declaredSizes[i];
        // A running total of declared sizes, so the archive is refused as soon as the sum passes
        // the limit.
        if (total > limits.maxTotalSize)
            return WordErrors::templateFailure(
                WordErrors::TooLarge, templatePath,
                u"содержимое архива больше %1"_s.arg(megabytes(limits.maxTotalSize)));
        if (st.valid & ZIP_STAT_MTIME)
            entry.mtime = st.mtime;
    }

    for (zip_int64_t i = 0; i < count; ++i) {
        Entry &entry = entries[i];
        const qint64 declared = declaredSizes[i];
        const QString shownName = QString::fromUtf8(entry.name);
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file)
            return WordErrors::templateFailure(
                WordErrors::DamagedArchive, templatePath,
                u"часть «%1»: %2"_s.arg(shownName, libzipMessage(zip_get_error(zip.get()))));
        // Read up to one byte more than declared, so that an entry inflating
        // beyond its header is caught there instead of being read to its end.
        // The buffer grows with what actually arrives, not with the header.
        qint64 got = 0;
        // Starts at no more than 1 MiB, or declared + 1 if that is smaller. Example: for 10 MiB
        // declared, the buffer grows 1, 2, 4, 8 MiB and is then capped at 10 MiB + 1.
        entry.data.resize(std::min<qint64>(declared + 1, qint64(1) << 20));
        while (got <= declared) {
            if (got == entry.data.size())
                entry.data.resize(std::min<qint64>(declared + 1, entry.data.size() * 2));
            const zip_int64_t n =
                zip_fread(file.get(), entry.data.data() + got, zip_uint64_t(entry.data.size() - got));
            if (n < 0)
                return WordErrors::templateFailure(
                    WordErrors::DamagedArchive, templatePath,
                    u"часть «%1»: %2"_s.arg(shownName, libzipMessage(zip_file_get_error(file.get()))));
            if (n == 0)
                break;
            got += n;
        }
        // Fewer bytes means the entry was cut short. got equal to declared + 1 means it inflated
        // beyond its header.
        if (got != declared)
            return WordErrors::templateFailure(
                WordErrors::DamagedArchive, templatePath,
                u"размер части «%1» не совпадает с заголовком"_s.arg(shownName));
        entry.data.resize(got);
        // Frees the spare capacity, which heldBytes would otherwise count.
        entry.data.squeeze();
    }
    return entries;
}

// Sums capacities rather than sizes, so the result is the memory the entries actually hold.
qsizetype heldBytes(const QList<Entry> &entries)
{
    qsizetype total = 0;
    for (const Entry &entry : entries)
        total += entry.name.capacity() + entry.data.capacity();
    return total;
}

Result<QByteArray> write(const QList<OutputEntry> &entries)
{
    auto failure = [](const QString &what) {
        return Status::failure(u"Не удалось собрать архив документа: %1."_s.arg(what));
    };

    zip_error_t error;
    zip_error_init(&error);
    // The output is a growable in-memory source. zip_source_keep adds a reference so the source
    // outlives zip_close, and the scope guard releases that reference.
    zip_source_t *output = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!output) {
        zip_error_fini(&error);
        return failure(u"нет памяти"_s);
    }
    zip_source_keep(output);
    auto releaseOutput = qScopeGuard([output] { zip_source_free(output); });

    zip_t *zip = zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        return failure(message);
    }
    zip_error_fini(&error);

    for (const OutputEntry &entry : entries) {
        qint64 size = 0;
        QList<zip_buffer_fragment_t> fragments;
        // size counts every piece. Empty pieces are left out of the fragment list.
        for (QByteArrayView piece : entry.pieces) {
            size += piece.size();
            if (!piece.isEmpty())
                fragments.append({reinterpret_cast<zip_uint8_t *>(const_cast<char *>(piece.data())),
                                  zip_uint64_t(piece.size())});
        }
        zip_source_t *source = nullptr;
        // Entries above 4 MiB (four chunks) are deflated here across threads, and smaller ones are
        // compressed by libzip from the fragments. The fragments point at the pieces' memory,
        // which must stay valid until zip_close reads the sources.
        if (!entry.stored && size > 4 * kChunk) {
            Deflated deflated = deflateInParallel(entry.pieces, entry.level);
            if (!deflated.error.isEmpty()) {
                zip_discard(zip);
                return failure(deflated.error);
            }
            source = deflatedSource(zip, std::move(deflated));
        } else {
            source =
                zip_source_buffer_fragment(zip, fragments.constData(), zip_uint64_t(fragments.size()), 0);
        }
        if (!source) {
            const QString message = libzipMessage(zip_get_error(zip));
            zip_discard(zip);
            return failure(message);
        }
        const zip_int64_t index = zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // A source that zip_file_add did not accept still belongs to this code and is freed
            // here.
            zip_source_free(source);
            const QString message = libzipMessage(zip_get_error(zip));
            zip_discard(zip);
            return failure(message);
        }
        const bool ok =
            zip_set_file_compression(zip, zip_uint64_t(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     entry.stored ? 0 : zip_uint32_t(entry.level)) == 0 &&
            (entry.mtime <= 0 || zip_file_set_mtime(zip, zip_uint64_t(index), entry.mtime, 0) == 0);
        if (!ok) {
            const QString message = libzipMessage(zip_get_error(zip));
            zip_discard(zip);
            return failure(message);
        }
    }
    // zip_close writes the whole archive into output. If it fails, the archive is still open and
    // is discarded.
    if (zip_close(zip) != 0) {
        const QString message = libzipMessage(zip_get_error(zip));
        zip_discard(zip);
        return failure(message);
    }

    zip_stat_t st;
    zip_stat_init(&st);
    // Reads the finished archive back out of the output source. The size reported by stat sizes
    // the buffer, and a short read counts as a failure.
    if (zip_source_stat(output, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(output) != 0)
        return failure(libzipMessage(zip_source_error(output)));
    QByteArray bytes;
    bytes.resize(qsizetype(st.size));
    qint64 got = 0;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_source_read(output, bytes.data() + got, zip_uint64_t(bytes.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    zip_source_close(output);
    if (got != bytes.size())
        return failure(libzipMessage(zip_source_error(output)));
    return bytes;
}

QList<OutputEntry> rewrittenPackage(const QList<Entry> &entries, qsizetype first, const QList<bool> &dropped,
                                    qsizetype edited, const QList<QByteArrayView> &editedContent)
{
    // first always comes first and is included even if it is marked as dropped. dropped may be
    // shorter than entries, and missing flags count as kept.
    QList<qsizetype> order{first};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i != first && !(i < dropped.size() && dropped[i]))
            order.append(i);
    }
    QList<OutputEntry> out;
    out.reserve(order.size());
    for (const qsizetype i : std::as_const(order)) {
        OutputEntry entry;
        entry.name = entries[i].name;
        entry.mtime = entries[i].mtime;
        // The edited entry takes editedContent's views, so that memory must stay alive until
        // write() has finished. Its mtime of 0 makes write() leave the time unset.
        if (i == edited) {
            qint64 size = 0;
            for (QByteArrayView piece : editedContent)
                size += piece.size();
            entry.pieces = editedContent;
            entry.mtime = 0;
            // Fast compression above 1 MiB and the usual level otherwise. Example: a 3 MiB edit
            // gets level 1.
            entry.level = size > (1 << 20) ? 1 : 6;
        } else {
            // A view of the read data. entries must outlive the returned list and the write() that
            // uses it.
            entry.pieces = {entries[i].data};
        }
        out.append(std::move(entry));
    }
    return out;
}

} // namespace ZipArchive
