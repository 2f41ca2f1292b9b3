#include "issue/IssueBuild.h"

#include "data/RubricListFile.h"
#include "files/Cp1251.h"
#include "files/FileErrors.h"
#include "files/FileIdentity.h"
#include "files/StaleTemporaries.h"
#include "files/TextFile.h"
#include "issue/FirstWords.h"
#include "pricing/RateCardFile.h"
#include "word/DocumentAssembler.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace IssueBuild {

namespace {

QString quoted(const QString &name)
{
    return u"«"_s + QDir::toNativeSeparators(name) + u"»"_s;
}

// The distinct rubric names among the ads, in order of first use, with each
// ad's index into them.
struct AdRubrics
{
    std::vector<QByteArray> names;
    std::vector<int> ofAd;
};

AdRubrics collectAdRubrics(const AdList &ads)
{
    AdRubrics rubrics;
    rubrics.ofAd.reserve(size_t(ads.count()));
    QHash<QByteArray, int> index;
    for (int i = 0; i < ads.count(); ++i) {
        // Views into the list's pool: no copy for names already seen.
        const QByteArray name = QByteArray::fromRawData(ads.rawField(i, AdList::Rubric).data(),
                                                        ads.rawField(i, AdList::Rubric).size());
        auto found = index.constFind(name);
        if (found == index.cend()) {
            found = index.insert(name, int(rubrics.names.size()));
            rubrics.names.push_back(name);
        }
        rubrics.ofAd.push_back(found.value());
    }
    return rubrics;
}

// Appends each ad's text and CR LF to its rubric's bucket, leaving the
// buckets exactly as appending one ad at a time would: all ads before the
// first one whose bucket cannot be opened are appended, and that failure is
// returned. Each bucket is opened once.
Status fillBuckets(const AdList &ads, const AdRubrics &rubrics)
{
    // Buckets that are one file under two names share one group, so that the
    // file still receives its lines in list order.
    std::vector<int> groupOfRubric(rubrics.names.size(), -1);
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> groupOfFile;
    std::vector<QString> groupPaths;
    int stopAt = ads.count();
    Status failure;
    for (int i = 0; i < ads.count(); ++i) {
        const int rubric = rubrics.ofAd[size_t(i)];
        if (groupOfRubric[size_t(rubric)] >= 0)
            continue;
        const QString path = RubricListFile::bucketPath(Cp1251::decode(rubrics.names[size_t(rubric)]));
        const Result<FileIdentity> file = FileIdentity::checkAppendable(path);
        if (!file) {
            stopAt = i;
            failure = file.status();
            break;
        }
        const auto [found, added] =
            groupOfFile.try_emplace({file->device, file->inode}, int(groupPaths.size()));
        if (added)
            groupPaths.push_back(path);
        groupOfRubric[size_t(rubric)] = found->second;
    }

    // Each bucket's lines are gathered into one reused buffer and written at
    // once, so that memory stays at the largest bucket, not all of them.
    std::vector<std::vector<int>> adsOfGroup(groupPaths.size());
    for (int i = 0; i < stopAt; ++i)
        adsOfGroup[size_t(groupOfRubric[size_t(rubrics.ofAd[size_t(i)])])].push_back(i);
    QByteArray lines;
    for (size_t group = 0; group < groupPaths.size(); ++group) {
        if (adsOfGroup[group].empty())
            continue;
        lines.resize(0);
        for (const int i : adsOfGroup[group]) {
            const QByteArrayView text = ads.rawField(i, AdList::Text);
            lines.append(text.data(), text.size());
            lines.append("\r\n", 2);
        }
        if (Status appended = TextFile::appendToExisting(groupPaths[group], lines); !appended)
            return appended;
    }
    return failure;
}

// Templates opt in to newspaper typesetting by defining paragraph styles of
// these names; without them every paragraph looks like the template's last.
// A character style of the third name sets off the first words of each ad.
const QString kHeadingStyle = u"Рубрика"_s;
const QString kAdStyle = u"Объявление"_s;
const QString kAdLeadStyle = u"Начало объявления"_s;

// The ads of one bucket in the order they are printed: as the bucket holds
// them, or by their sort keys. The lines are copied, keys and lines each into
// one buffer reused from rubric to rubric.
class BucketLines
{
public:
    void read(QByteArrayView bucket, AdOrder::Order order)
    {
        m_pool.resize(0);
        m_ends.clear();
        m_keys.clear();
        TextFile::forEachLine(bucket, [&](QByteArrayView line) {
            m_pool.append(line.data(), line.size());
            m_ends.push_back(m_pool.size());
            if (order == AdOrder::Order::Alphabetical)
                m_keys.add(line);
        });
        m_order.resize(m_ends.size());
        std::iota(m_order.begin(), m_order.end(), 0);
        if (order == AdOrder::Order::Alphabetical)
            m_keys.sortStable(m_order);
    }
    size_t count() const { return m_order.size(); }
    // The i-th line to print.
    QByteArrayView line(size_t i) const
    {
        const int at = m_order[i];
        const qsizetype begin = at == 0 ? 0 : m_ends[size_t(at - 1)];
        return QByteArrayView(m_pool.constData() + begin, m_ends[size_t(at)] - begin);
    }

private:
    QByteArray m_pool;
    std::vector<qsizetype> m_ends;
    AdOrder::SortKeys m_keys;
    std::vector<int> m_order;
};

Status layOut(const QList<QByteArray> &rubricLines, DocumentAssembler &engine, Report *report,
              const Typesetting &typesetting)
{
    const int leadWords = leadWordsIn(engine, typesetting);
    QByteArray bucket;
    BucketLines lines;
    QString text;
    for (const QByteArray &line : rubricLines) {
        const QString rubric = Cp1251::decode(line);
        if (Status s = appendHeading(engine, rubric); !s)
            return s;
        if (Status read = TextFile::readInto(RubricListFile::bucketPath(rubric), bucket); !read)
            return read;
        lines.read(bucket, typesetting.order);
        Status appended;
        int printed = 0;
        for (size_t i = 0; i < lines.count() && appended; ++i) {
            Cp1251::decodeInto(lines.line(i), text);
            appended = appendAd(engine, text, leadWords);
            ++printed;
        }
        if (report)
            report->printed.append({rubric, printed});
        if (!appended)
            return appended;
    }
    return {};
}

} // namespace

QString headingStyle()
{
    return kHeadingStyle;
}

QString adStyle()
{
    return kAdStyle;
}

Status checkTarget(const Files &files)
{
    if (files.target.isEmpty())
        return Status::failure(
            u"Не задано имя файла выпуска. Введите его в поле или выберите файл кнопкой «Сохронить»."_s);
    const struct
    {
        const QString &path;
        QString why;
    } guarded[] = {
        {files.templateFile, u"это шаблон: следующие выпуски начинались бы с объявлений этого"_s},
        {files.ads, u"это файл объявлений: объявления были бы потеряны"_s},
        {files.rubrics, u"это список рубрик: он был бы потерян"_s},
    };
    for (const auto &file : guarded) {
        if (isSameFile(files.target, file.path))
            return Status::failure(u"Выпуск нельзя сохранить в %1: %2. Выберите другое имя файла."_s.arg(
                quoted(files.target), file.why));
    }
    return {};
}

// One of the program's own files, with what to call it in a message.
struct BucketNameCheck::ProgramFile
{
    QString role;
    std::optional<FileIdentity> identity;
    QString absolutePath;
};

BucketNameCheck::BucketNameCheck(const Files &files, BucketUse use)
    : m_use(use), m_workingFolder(QDir::currentPath())
{
    const std::pair<const QString *, QString> named[] = {{&files.ads, u"файл объявлений"_s},
                                                         {&files.rubrics, u"список рубрик"_s},
                                                         {&files.templateFile, u"шаблон"_s},
                                                         {&files.target, u"файл выпуска"_s}};
    for (const auto &[path, role] : named) {
        // An unnamed file is no file: no bucket can be it.
        if (!path->isEmpty())
            m_files.push_back({role, FileIdentity::of(*path),
                               QDir::cleanPath(QDir(m_workingFolder).absoluteFilePath(*path))});
    }
    // The rate card, when the folder has one: a build would empty it.
    const QString card = RateCardFile::fileName();
    if (const std::optional<FileIdentity> identity = FileIdentity::of(card))
        m_files.push_back(
            {u"файл тарифов"_s, identity, QDir::cleanPath(QDir(m_workingFolder).absoluteFilePath(card))});
}

BucketNameCheck::~BucketNameCheck() = default;

Status BucketNameCheck::operator()(const QString &rubric) const
{
    const bool printing = m_use == BucketUse::Printing;
    const QString bucket = RubricListFile::bucketPath(rubric);
    const QString refused =
        u"Рубрику %1 нельзя %2: "_s.arg(quoted(rubric), printing ? u"напечатать"_s : u"добавить"_s);
    const QString rename = printing ? u"Переименуйте рубрику"_s : u"Выберите другое название"_s;
    if (rubric.contains(u'/') || rubric.contains(QChar(0)))
        return Status::failure(
            refused +
            u"её рабочий файл %1 лежал бы вне рабочей папки (в названии есть «/»). "_s.arg(quoted(bucket)) +
            (printing ? u"Исправьте название в списке рубрик"_s : rename) + u'.');
    // The same file: by identity when both exist, else by absolute path.
    const std::optional<FileIdentity> existing = FileIdentity::of(bucket);
    QString absoluteBucket;
    for (const ProgramFile &file : m_files) {
        bool same;
        if (existing && file.identity) {
            same = existing->sameFileAs(*file.identity);
        } else {
            if (absoluteBucket.isEmpty())
                absoluteBucket = QDir::cleanPath(QDir(m_workingFolder).absoluteFilePath(bucket));
            same = absoluteBucket == file.absolutePath;
        }
        if (same)
            return Status::failure(
                refused + u"её рабочий файл %1 — это %2 программы. "_s.arg(quoted(bucket), file.role) +
                rename + u'.');
    }
    if (existing && !existing->regular)
        return Status::failure(refused + u"%1 — не обычный файл. "_s.arg(quoted(bucket)) + rename +
                               u" или уберите этот файл из рабочей папки."_s);
    return {};
}

Status checkBucketName(const QString &rubric, const Files &files, BucketUse use)
{
    return BucketNameCheck(files, use)(rubric);
}

int removeKilledSaves(const QString &folder, const Files &files)
{
    static const QStringList extensions = {u".doc"_s,  u".docx"_s, u".docm"_s, u".dot"_s, u".dotx"_s,
                                           u".dotm"_s, u".odt"_s,  u".ott"_s,  u".rtf"_s, u".pdf"_s};
    const QDir dir(folder);
    return StaleTemporaries::removeWhere(folder, [&](QStringView name) {
        if (std::none_of(extensions.begin(), extensions.end(), [&](const QString &extension) {
                return name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive);
            }))
            return false;
        Files asTarget = files;
        asTarget.target = dir.filePath(name.toString());
        return checkTarget(asTarget).ok();
    });
}

Status appendHeading(DocumentAssembler &engine, const QString &rubric)
{
    return engine.AppendParagraph(rubric, headingStyle());
}

Status appendAd(DocumentAssembler &engine, const QString &text, int leadWords)
{
    if (leadWords <= 0)
        return engine.AppendParagraph(text, kAdStyle);
    return engine.AppendParagraph(text, kAdStyle, FirstWords::length(text, leadWords), kAdLeadStyle);
}

int leadWordsIn(const DocumentAssembler &engine, const Typesetting &typesetting)
{
    return typesetting.leadWords > 0 && engine.hasCharacterStyle(kAdLeadStyle) ? typesetting.leadWords : 0;
}

Status typeset(const AdList &ads, const Files &files, DocumentAssembler &engine, Report *report,
               const Typesetting &typesetting)
{
    if (Status s = checkTarget(files); !s)
        return s;
    const Result<QByteArray> list = TextFile::readBytes(files.rubrics);
    if (!list)
        return list.status();
    const QList<QByteArray> rubricLines = TextFile::splitLines(list.value());
    const AdRubrics adRubrics = collectAdRubrics(ads);

    const BucketNameCheck checkBucket(files);
    QSet<QByteArray> checked;
    auto check = [&](const QByteArray &name) {
        if (checked.contains(name))
            return Status();
        checked.insert(name);
        return checkBucket(Cp1251::decode(name));
    };
    for (const QByteArray &line : rubricLines) {
        if (Status s = check(line); !s)
            return s;
    }
    for (const QByteArray &name : adRubrics.names) {
        if (Status s = check(name); !s)
            return s;
    }

    for (const QByteArray &line : rubricLines) {
        if (Status s = TextFile::createEmpty(RubricListFile::bucketPath(Cp1251::decode(line))); !s)
            return s;
    }
    if (Status s = fillBuckets(ads, adRubrics); !s)
        return s;

    Status built = engine.OpenTemplate(files.templateFile, typesetting.placeholders);
    if (built)
        built = layOut(rubricLines, engine, report, typesetting);
    if (Status finished = finishDocument(engine, built, files.target); !finished)
        return finished;
    if (report)
        report->rubricList = list.value();
    return {};
}

QHash<QString, QString> issuePlaceholders(const QDate &date, std::optional<int> number)
{
    QHash<QString, QString> values{{u"дата"_s, date.toString(u"dd.MM.yyyy"_s)}};
    if (number)
        values.insert(u"номер выпуска"_s, QString::number(*number));
    return values;
}

Status finishDocument(DocumentAssembler &engine, Status built, const QString &target)
{
    if (built) {
        // The target is being replaced: what a build killed while saving it
        // left beside it goes, whoever's it was (two saves of one document at
        // once would lose one of them anyway).
        StaleTemporaries::removeFor(target);
        built = engine.SaveDocumentAs(target);
    }
    if (built)
        built = engine.CloseDocument();
    if (!built) {
        // Nothing half-built is kept for the next build.
        engine.discard();
        return built;
    }
    engine.ReleaseWord();
    return {};
}

} // namespace IssueBuild
