/*
 * Runs the program from the console and decides whether a command line is meant for it at all.
 * wanted() skips the options that belong to the window (Qt's own, the menu entry's, --intake and
 * --orders with its address) and reports any other dash argument. run() reads the arguments once
 * into a command, its target and option flags, refuses bad combinations, then dispatches. The lone
 * --pdf and --web, reports, --version and --help finish before the ads file is touched. Build and
 * import lock the ads file first. Export, import, preview and build then load the ads, rubric list
 * and settings, print the notices and do their work. The result is an exit status from the help
 * text's table.
 */
#include "app/CommandLine.h"

#include "data/AdsCsv.h"
#include "data/AdsImport.h"
#include "files/AtomicFile.h"
#include "files/FileIdentity.h"
#include "issue/IssueCostReport.h"
#include "issue/IssuePlan.h"
#include "issue/PdfExport.h"
#include "issue/SpaceEstimate.h"
#include "issue/WebIssue.h"
#include "orders/OrderReports.h"
#include "word/DocumentAssembler.h"
#include "workspace/DesktopFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace CommandLine {

namespace {

// Commands exclude one another: a second, different entry from this list is refused. Even "--help
// -h" counts as two commands, while repeating the same one is allowed.
const QStringList kCommands = {u"--build"_s,  u"--preview"_s, u"--report"_s, u"--export"_s,
                               u"--import"_s, u"--help"_s,    u"-h"_s,       u"--version"_s};
const QString kPdf = u"--pdf"_s;
const QString kSpace = u"--space"_s;
// Each of these takes the next argument as a path, which is why they appear in run()'s takesValue
// test.
const QStringList kPathOptions = {u"--ads"_s, u"--rubrics"_s, u"--template"_s};
const QString kOrder = u"--order"_s;
const QString kWeb = u"--web"_s;
const QString kIssue = u"--issue"_s;
// The only report that takes a single date; run() reserves two arguments after --report for it and
// three for the others.
const QString kTakingsReport = u"takings"_s;
// printReport() checks the report name against this list; every name except "issues" is answered
// from the order book.
const QStringList kReports = {u"issues"_s, kTakingsReport, u"period"_s, u"advertisers"_s};

// Printed for --help and -h with status Success, and also when no command is given, where the
// status is UsageError.
const QString kHelp = uR"(Использование / Usage:
  vermata                       открыть редактор / open the editor
  vermata --build ФАЙЛ [ключи]  собрать выпуск в ФАЙЛ без окна / build the issue into FILE, no window
  vermata --preview [ключи]     показать, что попадёт в выпуск / print what the next issue would hold
  vermata --preview --space     то же и место, которое займут объявления (строки, см, полосы) /
                                the same and the space the ads will take (lines, cm, pages)
  vermata --pdf [--ads ПУТЬ]    сохранить последний собранный выпуск в PDF (нужен LibreOffice) /
                                save the issue last built as PDF beside it (needs LibreOffice)
  vermata --build ФАЙЛ --pdf    собрать выпуск и сохранить его в PDF / build the issue, then its PDF
  vermata --web ПАПКА [--issue N|ДАТА] [--ads ПУТЬ]
                                выпуск для сайта: страница HTML и JSON в ПАПКУ, по умолчанию
                                последнего собранного выпуска; N — номер выпуска в архиве
                                (1 — самый ранний), ДАТА — день сборки (2026-12-13 или
                                13.12.2026) / the issue for a website: an HTML page and a
                                JSON file in FOLDER, of the issue last built, or the N-th
                                in the archive (1 is the oldest), or the one built on DATE
  vermata --build ФАЙЛ --web ПАПКА
                                собрать выпуск и сохранить его для сайта / build the issue,
                                then its web page
  vermata --report issues С ПО [--csv ФАЙЛ]
                                стоимость выпусков, собранных с даты С по дату ПО (13.12.2026
                                или 2026-12-13), и по желанию та же таблица в CSV /
                                what the issues built from date С to date ПО were worth, and
                                optionally the same table as CSV (UTF-8, ";")
  vermata --report takings ДЕНЬ [--csv ФАЙЛ]
                                выручка дня по кассирам и формам оплаты из книги заказов /
                                the day's takings by clerk and payment form, from the order book
  vermata --report period С ПО [--csv ФАЙЛ]
                                заказы с даты С по дату ПО по дням и рубрикам /
                                the orders of a period by day and rubric
  vermata --report advertisers С ПО [--csv ФАЙЛ]
                                рекламодатели периода с их заказами и суммами /
                                the advertisers of a period with their orders and totals
  vermata --export ФАЙЛ         сохранить список объявлений в таблицу CSV (UTF-8, ";",
                                столбцы «Выходы;Текст;Рубрика») / save the ad list as a CSV
                                table (UTF-8, ";", columns "Выходы;Текст;Рубрика")
  vermata --import ФАЙЛ [--skip-bad] [--encoding utf-8|windows-1251] [--runs N]
                                добавить объявления из таблицы CSV или TSV (столбцы «К/В» или
                                «Выходы», «Текст», «Рубрика»; разделитель «;», «,» или
                                табуляция); при неверной строке ничего не добавляется, если не
                                дан --skip-bad; --runs — выходы для строк без них (1) /
                                add the ads of a CSV or TSV table; a bad row adds nothing
                                unless --skip-bad; --runs: insertions of rows without (1)
  vermata --intake              открыть только окно «Приём объявления» для работы за стойкой
                                (в текущей папке) / open only the counter's intake window
                                (in the current folder)
  vermata --orders URL --orders-schema
                                создать или обновить схему книги заказов на сервере PostgreSQL
                                (один раз, от роли-владельца; см. scripts/setup-order-server.sh) /
                                make or migrate the order book's schema on a PostgreSQL server
                                (once, as its owner role)
  vermata --help                эта справка / this help
  vermata --version             версия программы / the program's version

Ключи / options:
  --orders АДРЕС    книга заказов на сервере PostgreSQL (postgresql://сервер/база) вместо
                    «книга заказов» в Вермата.ini; годится и для окна / the order book
                    on a PostgreSQL server instead of "книга заказов" in Вермата.ini;
                    also for the window
  --ads ПУТЬ        файл объявлений (по умолчанию x.txt) / ads file (default x.txt)
  --rubrics ПУТЬ    список рубрик (по умолчанию Рубрики.txt) / rubric list (default Рубрики.txt)
  --template ПУТЬ   шаблон (по умолчанию Шаблон.doc) / template (default Шаблон.doc)
  --order list|alpha
                    порядок объявлений в рубрике: как в списке или по алфавиту;
                    только на этот запуск, вместо «порядок» в Вермата.ini /
                    order of the ads within each rubric: as listed or alphabetical;
                    for this run only, instead of "порядок" in Вермата.ini

Сборка работает в текущей папке так же, как кнопка «Создать»: заполняет файлы
рубрик, сохраняет выпуск, записывает его в папку «Выпуски» и снимает с каждого
объявления один выход. Сообщения об ошибках выводятся в стандартный поток ошибок.
The build works in the current folder exactly as the "Создать" button does: it
refills the rubric files, saves the issue, records it in the "Выпуски" folder
and takes one insertion off every ad. Errors go to standard error.

Коды завершения / exit status:
  0  успех / success (--preview: the build would go through)
  1  ошибка, объявления не изменены / failure, no ad charged (--preview: the build would stop)
  2  неверные ключи / usage error
  3  выпуск собран, но файл объявлений не записан / issue built, ads file not rewritten
  4  выпуск собран, но PDF не сохранён / issue built (--build --pdf), its PDF not saved
  5  выпуск собран, но не сохранён для сайта / issue built (--build --web), its web page not saved
)"_s;

// The options with which the window starts: the menu entry's, and those Qt's
// application object takes for itself (also with two dashes), some followed
// by a value ("-platform offscreen", or "-style=fusion" in one argument).
const QStringList kQtOptionsWithValue = {u"-platform"_s,
                                         u"-platformpluginpath"_s,
                                         u"-platformtheme"_s,
                                         u"-plugin"_s,
                                         u"-qwindowgeometry"_s,
                                         u"-qwindowicon"_s,
                                         u"-qwindowtitle"_s,
                                         u"-session"_s,
                                         u"-display"_s,
                                         u"-geometry"_s,
                                         u"-title"_s,
                                         u"-icon"_s,
                                         u"-name"_s,
                                         u"-style"_s,
                                         u"-stylesheet"_s};
// Qt options that stand alone, never followed by a value.
const QStringList kQtFlags = {u"-reverse"_s, u"-widgetcount"_s, u"-testability"_s, u"-nograb"_s,
                              u"-dograb"_s};

// How many arguments from arguments[i] on are one option of the window: 0
// when arguments[i] is none.
qsizetype windowOptionLength(const QStringList &arguments, qsizetype i)
{
    // Callers must keep i inside arguments; the value returned never reaches past the list's end.
    const QString &argument = arguments[i];
    // The menu entry's option and the intake window's option are single arguments.
    if (argument == kDesktopStartOption || argument == kIntakeOption)
        return 1;
    // The address after --orders belongs to the option. A trailing "--orders" counts as one
    // argument, so with ["--orders"] and i = 0 the result is min(2, 1) = 1.
    if (argument == kOrdersOption)
        return std::min<qsizetype>(2, arguments.size() - i);
    // Qt reads "--platform" as "-platform".
    const QStringView option = argument.startsWith(u"--"_s) ? QStringView(argument).sliced(1) : argument;
    // The debugger option carries its value after "=", so it is always one argument.
    if (kQtFlags.contains(option) || option.startsWith(u"-qmljsdebugger="_s))
        return 1;
    // An exact match takes the next argument as its value when there is one. "--platform
    // offscreen" becomes "-platform" and gives 2, while "-style=fusion" gives 1.
    for (const QString &withValue : kQtOptionsWithValue) {
        if (option == withValue)
            return std::min<qsizetype>(2, arguments.size() - i);
        // The "=" in the prefix keeps "-stylesheet=x" from matching "-style". It also keeps
        // "-platformtheme" from matching "-platform"; each of those is found under its own entry.
        if (option.startsWith(QString(withValue + u'=')))
            return 1;
    }
    // Not a window option; wanted() and run() decide what that means.
    return 0;
}

// A PDF of the issue last built beside the ads file; false after a message.
bool savePdf(const QString &adsPath, QTextStream &out, QTextStream &err)
{
    // Two steps that can each fail: finding the document of the issue last built beside the ads
    // file, then converting it. The first failure's message is the one printed.
    Result<QString> document = PdfExport::lastIssueDocument(adsPath);
    if (document.ok())
        document = PdfExport::convert(document.value());
    // A failure in either step ends here, so the success line below always shows the converted
    // file's path.
    if (!document.ok()) {
        err << messageForDisplay(document.status().message()) << Qt::endl;
        return false;
    }
    out << u"PDF сохранён: %1\n"_s.arg(document.value());
    out.flush();
    return true;
}

// A report printed, and with csvPath also its table written there.
int printAndSave(const QString &text, const QByteArray &csv, const QString &csvPath, QTextStream &out,
                 QTextStream &err)
{
    // The report is printed and flushed before the CSV is written, so it reaches the console even
    // when the save fails.
    out << text;
    out.flush();
    if (csvPath.isEmpty())
        return Success;
    // With csvPath given, a failed write makes the whole report a failure even though its text was
    // already printed.
    if (Status written = AtomicFile::write(csvPath, csv); !written) {
        err << u"Отчёт в «%1» не сохранён: %2"_s.arg(csvPath, messageForDisplay(written.message()))
            << Qt::endl;
        return Failed;
    }
    out << u"Отчёт сохранён: %1\n"_s.arg(csvPath);
    out.flush();
    return Success;
}

// "--report takings DAY", "--report period|advertisers FROM TO": the order
// book's report printed, and with csvPath also written there. The book is
// never made for a report: without one there is nothing to report.
int printOrderReport(Workspace &workspace, const QString &kind, const QDate &from, const QDate &to,
                     const QString &csvPath, QTextStream &out, QTextStream &err)
{
    // The settings file may name the desk's server.
    QStringList settingsNotices;
    (void)workspace.loadSettings(&settingsNotices);
    // Read after the settings, so a server address from the settings file is seen here. A
    // command-line --orders address set on the workspace earlier is seen as well.
    const QString location = workspace.orderBookLocation();
    // A file location that does not exist is refused before orderBook() is asked for it, because
    // asking could create the book.
    if (!OrderBook::isServerLocation(location) && !QFileInfo::exists(location)) {
        err << u"Книги заказов «%1» нет: заказы ещё не принимались."_s.arg(location) << Qt::endl;
        return Failed;
    }
    const Result<OrderBook *> book = workspace.orderBook();
    if (!book) {
        err << messageForDisplay(book.status().message()) << Qt::endl;
        return Failed;
    }
    OrderReports::Table table;
    // Each branch stores its report's status; the table is filled only when the report succeeded,
    // and "made" decides below.
    Status made;
    // For takings, `to` is ignored. printReport() passes the same day for both dates in that case.
    if (kind == kTakingsReport) {
        const Result<TakingsReport> report = book.value()->takings(from);
        made = report.status();
        if (report)
            table = OrderReports::takings(report.value());
    } else if (kind == u"period"_s) {
        const Result<PeriodReport> report = book.value()->period(from, to);
        made = report.status();
        if (report)
            table = OrderReports::period(report.value(), from, to);
    } else {
        const Result<QList<AdvertiserTotal>> report = book.value()->advertisers(from, to);
        made = report.status();
        if (report)
            table = OrderReports::advertisers(report.value(), from, to);
    }
    if (!made) {
        err << messageForDisplay(made.message()) << Qt::endl;
        return Failed;
    }
    return printAndSave(OrderReports::toText(table), OrderReports::toCsv(table), csvPath, out, err);
}

// "--report issues FROM TO": the report printed, and with csvPath also
// written there.
int printReport(Workspace &workspace, const QStringList &values, const QString &csvPath, QTextStream &out,
                QTextStream &err)
{
    // values holds two entries for takings and three for the others; run() checked that they were
    // all on the command line.
    if (!kReports.contains(values[0])) {
        err << u"Неизвестный отчёт %1: есть issues, takings, period и advertisers. Справка: vermata --help"_s
                   .arg(values[0])
            << Qt::endl;
        return UsageError;
    }
    const Result<QDate> from = IssueCostReport::parseDate(values[1]);
    // A missing third value falls back to the first date. "--report takings 13.12.2026" gives
    // values ["takings", "13.12.2026"] and from = to = that day.
    const Result<QDate> to = IssueCostReport::parseDate(values.value(2, values[1]));
    // The first date that cannot be read ends the run as a usage error with the parser's message.
    for (const Result<QDate> &date : {from, to}) {
        if (!date) {
            err << date.status().message() << Qt::endl;
            return UsageError;
        }
    }
    // values[2] exists here: for takings both dates are equal, so only a three-value report can
    // have ПО before С.
    if (to.value() < from.value()) {
        err << u"Дата ПО (%1) раньше даты С (%2)."_s.arg(values[2], values[1]) << Qt::endl;
        return UsageError;
    }
    // Order-book reports leave here; what follows reads the issue archive beside the ads file.
    if (values[0] != u"issues"_s)
        return printOrderReport(workspace, values[0], from.value(), to.value(), csvPath, out, err);
    const QString &adsPath = workspace.adsPath();
    const Result<IssueCostReport::Report> report = IssueCostReport::read(adsPath, from.value(), to.value());
    if (!report) {
        // The message names the archive folder derived from the ads path, since that is what was
        // read.
        err << u"Записи о выпусках «%1» не читаются: %2"_s.arg(IssueArchive::folderFor(adsPath),
                                                               messageForDisplay(report.status().message()))
            << Qt::endl;
        return Failed;
    }
    return printAndSave(IssueCostReport::toText(report.value()), IssueCostReport::toCsv(report.value()),
                        csvPath, out, err);
}

// The archived issue named by which (empty: the last) saved for a website
// into folder; false after a message.
bool saveWeb(const QString &adsPath, const QString &which, const QString &folder, QTextStream &out,
             QTextStream &err)
{
    // An empty `which` asks for the last issue built; otherwise it is a number or a date as the
    // help text describes, passed on unchanged.
    const Result<QString> page = WebIssue::saveFromArchive(adsPath, which, folder);
    if (!page) {
        err << u"Выпуск для сайта не сохранён: %1"_s.arg(messageForDisplay(page.status().message()))
            << Qt::endl;
        return false;
    }
    out << u"Выпуск для сайта сохранён: %1\n"_s.arg(page.value());
    out.flush();
    return true;
}

// "--export FILE": the ad list as a CSV table; never over one of the
// program's own files.
int exportAds(const Workspace &workspace, const QString &target, QTextStream &out, QTextStream &err)
{
    // The target is compared with the ads, rubric and template files through isSameFile, not by
    // the text of their paths, so no spelling of the target can overwrite them.
    for (const QString &own : {workspace.adsPath(), workspace.rubricsPath(), workspace.templatePath()}) {
        if (isSameFile(target, own)) {
            err << u"Таблица не сохранена: «%1» — файл самой программы."_s.arg(target) << Qt::endl;
            return Failed;
        }
    }
    // Writes the list already loaded by run(); nothing is read again here.
    if (Status written = AdsCsv::write(target, workspace.ads().ads()); !written) {
        err << u"Таблица в «%1» не сохранена: %2"_s.arg(target, messageForDisplay(written.message()))
            << Qt::endl;
        return Failed;
    }
    out << u"Объявлений в таблице: %1. Сохранено: %2\n"_s.arg(workspace.ads().ads().count()).arg(target);
    out.flush();
    return Success;
}

// Options for --import as the table reader takes them, plus flags saying which import-only options
// appeared. run() uses the flags to refuse those options with any other command.
struct ImportOptions
{
    AdsImport::Options table;
    bool skipBad = false;
    // Set even before the name is checked; a bad name ends the run anyway.
    bool encodingGiven = false;
    bool runsGiven = false;

    // True when any import-only option was given, whatever its value.
    bool given() const { return skipBad || encodingGiven || runsGiven; }
};

// "--import FILE": every row's verdict printed; the rows taken appended in
// one save, unless a row was refused and skipping was not asked for.
int importAds(Workspace &workspace, const QString &path, ImportOptions options, QTextStream &out,
              QTextStream &err)
{
    // An unreadable rubric list is not an error here. The rows are then checked against whatever
    // rubrics options.table already holds.
    if (const Result<QStringList> rubrics = workspace.readRubricList(); rubrics.ok())
        options.table.rubrics = rubrics.value();
    const Result<AdsImport::Table> table = AdsImport::read(path, options.table);
    if (!table) {
        err << messageForDisplay(table.status().message()) << Qt::endl;
        return Failed;
    }
    // Counts refused rows so that the all-or-nothing rule below can be applied after every verdict
    // has been printed.
    int refused = 0;
    for (const AdsImport::Row &row : table.value().rows) {
        if (!row.accepted()) {
            ++refused;
            out << u"Строка %1: не принята: %2\n"_s.arg(row.line).arg(row.refusal);
        } else if (!row.warning.isEmpty()) {
            out << u"Строка %1: принята; предупреждение: %2\n"_s.arg(row.line).arg(row.warning);
        } else {
            out << u"Строка %1: принята\n"_s.arg(row.line);
        }
    }
    out.flush();
    // All or nothing unless --skip-bad. With 5 rows and 1 refused, no ad is added and the run
    // fails; with --skip-bad the other 4 are added and the summary reports 4 added and 1 refused.
    if (refused > 0 && !options.skipBad) {
        err << u"Объявления не добавлены: строк не принято %1. Исправьте их или добавьте остальные "
               u"с ключом --skip-bad."_s.arg(refused)
            << Qt::endl;
        return Failed;
    }
    const QList<ComposedAd> ads = table.value().acceptedAds();
    // The accepted ads go to the workspace in one call. When it fails, nothing is reported as
    // added.
    if (Status imported = workspace.importAds(ads); !imported) {
        err << u"Объявления не добавлены: %1"_s.arg(messageForDisplay(imported.message())) << Qt::endl;
        return Failed;
    }
    out << u"Добавлено объявлений: %1, не принято строк: %2\n"_s.arg(ads.size()).arg(refused);
    out.flush();
    return Success;
}

// "--orders URL --orders-schema": the server's order book made or brought up
// to this program's schema, as its owner (the server's setup runs it once).
int makeOrderSchema(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const qsizetype at = arguments.indexOf(u"--orders"_s);
    if (arguments.size() != 3 || at < 0 || at + 1 >= arguments.size() ||
        !OrderBook::isServerLocation(arguments[at + 1])) {
        err << u"Ключ --orders-schema даётся так: vermata --orders postgresql://… --orders-schema. "
               u"Справка: vermata --help"_s
            << Qt::endl;
        return UsageError;
    }
    // Opening the book is the only step taken; on success the schema version constant and the
    // book's location are printed.
    Result<std::unique_ptr<OrderBook>> book = OrderBook::open(arguments[at + 1]);
    if (!book) {
        err << messageForDisplay(book.status().message()) << Qt::endl;
        return Failed;
    }
    out << u"Схема книги заказов готова (версия %1): %2\n"_s.arg(OrderBook::kSchemaVersion)
               .arg(book.value()->location());
    out.flush();
    return Success;
}

// Shared ending for any argument run() does not know, including window options given along with
// console arguments.
int unknownOption(const QString &option, QTextStream &err)
{
    err << u"Неизвестный ключ %1. Справка: vermata --help"_s.arg(option) << Qt::endl;
    return UsageError;
}

} // namespace

// Scans left to right, jumping over each window option together with its value. ["-platform",
// "offscreen"] gives false, so the window starts; ["file.txt"] gives false because non-dash
// arguments are ignored; ["--build", "x.doc"] gives true.
bool wanted(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const qsizetype length = windowOptionLength(arguments, i); length > 0)
            i += length - 1;
        else if (arguments[i].startsWith(u'-'))
            return true; // one of ours, or one to refuse
    }
    return false;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Checked before any other parsing: with --orders-schema present, every other argument is left
    // to makeOrderSchema().
    if (arguments.contains(u"--orders-schema"_s))
        return makeOrderSchema(arguments, out, err);
    Workspace workspace;
    QString command;
    QString target;
    QStringList reportValues;
    QString csvPath;
    bool pdf = false;
    bool space = false;
    QString webFolder;
    std::optional<QString> whichIssue;
    ImportOptions importOptions;
    QString windowOption; // the first; refused after any unknown option
    std::optional<AdOrder::Order> order;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Options that consume the next argument; if it is missing, the check below refuses them
        // before arguments[++i] could read past the list.
        const bool takesValue = argument == u"--build"_s || argument == u"--export"_s ||
                                argument == u"--import"_s || argument == u"--encoding"_s ||
                                argument == u"--runs"_s || argument == u"--csv"_s || argument == kOrder ||
                                argument == kWeb || argument == kIssue || kPathOptions.contains(argument);
        // The day's takings take one date; the other reports two.
        const qsizetype reportArguments =
            i + 1 < arguments.size() && arguments[i + 1] == kTakingsReport ? 2 : 3;
        // Checks that the report name and its dates are all present. "--report period 01.01.2026"
        // alone has i = 0, reportArguments = 3 and size 3, so 0 + 3 >= 3 refuses it.
        if (argument == u"--report"_s && i + reportArguments >= arguments.size()) {
            err << (reportArguments == 2
                        ? u"Ключу --report takings нужна дата: --report takings ДЕНЬ. Справка: vermata --help"_s
                        : u"Ключу --report нужны вид отчёта и две даты: --report issues С ПО. Справка: vermata --help"_s)
                << Qt::endl;
            return UsageError;
        }
        if (takesValue && i + 1 >= arguments.size()) {
            err << u"Ключу %1 нужно значение. Справка: vermata --help"_s.arg(argument) << Qt::endl;
            return UsageError;
        }
        // A repeated --build or --export takes the later target, since the same command may be
        // given twice.
        if (kCommands.contains(argument)) {
            if (!command.isEmpty() && command != argument) {
                err << u"Можно выбрать только одно из --build, --preview, --help, --version, --report, --export, --import."_s
                    << Qt::endl;
                return UsageError;
            }
            command = argument;
            if (argument == u"--build"_s || argument == u"--export"_s || argument == u"--import"_s)
                target = arguments[++i];
            // The report's name and dates are consumed here, so the loop does not read the dates
            // as options.
            if (argument == u"--report"_s) {
                reportValues = arguments.mid(i + 1, reportArguments);
                i += reportArguments;
            }
        } else if (argument == u"--csv"_s) {
            csvPath = arguments[++i];
        } else if (argument == u"--skip-bad"_s) {
            importOptions.skipBad = true;
        } else if (argument == u"--encoding"_s) {
            importOptions.encodingGiven = true;
            // The name is checked by AdsImport; an unknown one is a usage error that quotes it.
            const std::optional<AdsImport::Encoding> encoding = AdsImport::encodingFromName(arguments[++i]);
            if (!encoding) {
                err << u"Ключ --encoding принимает utf-8 или windows-1251, а не «%1». Справка: vermata --help"_s
                           .arg(arguments[i])
                    << Qt::endl;
                return UsageError;
            }
            importOptions.table.encoding = *encoding;
        } else if (argument == u"--runs"_s) {
            importOptions.runsGiven = true;
            bool ok = false;
            // Anything that is not a whole number of at least 1, such as "0" or "abc", is refused.
            const int runs = arguments[++i].toInt(&ok);
            if (!ok || runs < 1) {
                err << u"Ключ --runs принимает целое число от 1, а не «%1». Справка: vermata --help"_s.arg(
                           arguments[i])
                    << Qt::endl;
                return UsageError;
            }
            importOptions.table.defaultRuns = runs;
        } else if (argument == kPdf) {
            pdf = true;
        } else if (argument == kWeb) {
            webFolder = arguments[++i];
        } else if (argument == kIssue) {
            whichIssue = arguments[++i];
        } else if (argument == kSpace) {
            space = true;
        } else if (argument == u"--ads"_s) {
            (void)workspace.setAdsPath(arguments[++i]); // no lock is taken yet
        } else if (argument == u"--rubrics"_s) {
            workspace.setRubricsPath(arguments[++i]);
        } else if (argument == u"--template"_s) {
            workspace.setTemplatePath(arguments[++i]);
        } else if (argument == kOrder) {
            // Only "list" and "alpha" are named in the help; whatever fromOptionName rejects is a
            // usage error.
            order = AdOrder::fromOptionName(arguments[++i]);
            if (!order) {
                err << u"Ключ --order принимает list (как в списке) или alpha (по алфавиту), а не «%1». "
                       u"Справка: vermata --help"_s.arg(arguments[i])
                    << Qt::endl;
                return UsageError;
            }
        } else if (argument == kOrdersOption && i + 1 < arguments.size()) {
            const QString location = arguments[++i];
            if (!OrderBook::isServerLocation(location)) {
                err << u"Ключ --orders принимает адрес сервера книги заказов вида postgresql://сервер/база, "
                       u"а не "
                       u"«%1». Справка: vermata --help"_s.arg(location)
                    << Qt::endl;
                return UsageError;
            }
            workspace.setOrderBookLocation(location);
        } else if (const qsizetype length = windowOptionLength(arguments, i); length > 0) {
            if (windowOption.isEmpty())
                windowOption = argument;
            i += length - 1;
        } else {
            return unknownOption(argument, err);
        }
    }
    // Window options make no sense for a console command and end the run here.
    if (!windowOption.isEmpty())
        return unknownOption(windowOption, err);

    // --pdf either stands alone, acting on the issue last built, or follows a --build.
    if (pdf && !command.isEmpty() && command != u"--build"_s) {
        err << u"Ключ --pdf можно дать отдельно или вместе с --build."_s << Qt::endl;
        return UsageError;
    }
    if (space && command != u"--preview"_s) {
        err << u"Ключ --space даётся вместе с --preview."_s << Qt::endl;
        return UsageError;
    }
    // --web, like --pdf, either stands alone or follows a --build.
    if (!webFolder.isEmpty() && !command.isEmpty() && command != u"--build"_s) {
        err << u"Ключ --web можно дать отдельно или вместе с --build."_s << Qt::endl;
        return UsageError;
    }
    // Choosing an archived issue applies only to the lone --web, which is the only path that
    // passes `which` on.
    if (whichIssue && (webFolder.isEmpty() || !command.isEmpty() || pdf)) {
        err << u"Ключ --issue даётся только вместе с --web, без --build и --pdf."_s << Qt::endl;
        return UsageError;
    }
    // The lone --web, with or without --pdf. Both saves are tried even when the PDF fails, and
    // either failure gives Failed.
    if (!webFolder.isEmpty() && command.isEmpty()) {
        const bool pdfSaved = !pdf || savePdf(workspace.adsPath(), out, err);
        const bool webSaved =
            saveWeb(workspace.adsPath(), whichIssue.value_or(QString()), webFolder, out, err);
        return pdfSaved && webSaved ? Success : Failed;
    }
    // The lone --pdf: neither the ads nor the rubric list is loaded; the ads path alone locates
    // the issue.
    if (pdf && command.isEmpty())
        return savePdf(workspace.adsPath(), out, err) ? Success : Failed;
    if (!csvPath.isEmpty() && command != u"--report"_s) {
        err << u"Ключ --csv даётся вместе с --report."_s << Qt::endl;
        return UsageError;
    }
    if (importOptions.given() && command != u"--import"_s) {
        err << u"Ключи --skip-bad, --encoding и --runs даются вместе с --import."_s << Qt::endl;
        return UsageError;
    }
    // Reports run before the ads file is locked or loaded. They read only the settings, the
    // archive or the order book.
    if (command == u"--report"_s)
        return printReport(workspace, reportValues, csvPath, out, err);

    if (command == u"--version"_s) {
        out << u"vermata (Вермата) "_s << QStringLiteral(VERMATA_VERSION) << u'\n';
        out.flush();
        return Success;
    }
    // An empty command here means only path or order options were given, with no work to do, so
    // the help comes with UsageError.
    if (command.isEmpty() || command == u"--help"_s || command == u"-h"_s) {
        out << kHelp;
        out.flush();
        return command.isEmpty() ? UsageError : Success;
    }

    // Only a build and an import write the ads file; they wait for no other
    // instance and overwrite none.
    if (command == u"--build"_s || command == u"--import"_s) {
        // Build and import take the ads file's lock before loading it. If the lock fails, the run
        // ends with Failed before anything is read.
        if (Status locked = workspace.lockAds(); !locked) {
            err << messageForDisplay(workspace.writable().message()) << Qt::endl;
            return Failed;
        }
    }
    QString adsNotice;
    // A load that fails stops every remaining command; a partial read only leaves a notice.
    if (Status loaded = workspace.loadAds(&adsNotice); !loaded) {
        err << u"Файл объявлений «%1»: %2"_s.arg(workspace.adsPath(), messageForDisplay(loaded.message()))
            << Qt::endl;
        return Failed;
    }
    // Files read only in part are reported as the window reports them at
    // start-up; the work goes on (the ads file's old content is kept as .bak
    // when it is rewritten). A rubric list that cannot be read is left to the
    // build, which says so in its own words, and to the preview's plan.
    QString rubricsNotice;
    // The result is kept for the build's error path below, which then names the unreadable list.
    const bool rubricsRead = workspace.readRubricList(&rubricsNotice).ok();
    // Notices print in this order: rubric list, ads file, then settings. Empty ones are skipped
    // when printing.
    QStringList notices = {rubricsNotice, adsNotice};
    // The settings file's order, unless the command line gives one; what is
    // wrong with the file is said, and the work goes on with the defaults.
    if (order) {
        // With --order given, the settings file is not read on this path; only the ad order is
        // set.
        workspace.setAdOrder(*order);
    } else if (Status settings = workspace.loadSettings(&notices); !settings) {
        notices << settings.message();
    }
    for (const QString &notice : std::as_const(notices)) {
        if (!notice.isEmpty())
            err << u"Предупреждение: "_s << messageForDisplay(notice) << Qt::endl;
    }

    if (command == u"--export"_s)
        return exportAds(workspace, target, out, err);
    if (command == u"--import"_s)
        return importAds(workspace, target, importOptions, out, err);

    // The preview builds the same plan the build would use, from the ads, the workspace's files,
    // the rate card and the order, and writes nothing.
    if (command == u"--preview"_s) {
        const IssuePlan::Plan plan = IssuePlan::make(workspace.ads().ads(), workspace.files(),
                                                     workspace.rateCard(), workspace.adOrder());
        out << IssuePlan::toText(plan, workspace.ads().ads());
        // The space estimate measures the ads with the template's fonts, so it depends on the
        // template path given or the default one.
        if (space) {
            TextMeasure::Fonts fonts;
            const SpaceEstimate::Estimate estimate =
                SpaceEstimate::estimate(plan, workspace.ads().ads(), workspace.templatePath(), fonts);
            out << u"\nМесто в выпуске:\n"_s << SpaceEstimate::toText(estimate, plan);
        }
        out.flush();
        // The plan lists every problem; standard error says why the build
        // would stop, as the build itself would.
        for (const IssuePlan::Problem &problem : plan.problems) {
            // The whole plan is already printed; the first problem that would stop a build makes
            // the preview fail with that problem's message.
            if (problem.stopsBuild()) {
                err << messageForDisplay(problem.message) << Qt::endl;
                return Failed;
            }
        }
        return Success;
    }

    DocumentAssembler engine;
    // Builds into `target`. The outcome carries the document's status, the expiry counts and the
    // save status of the ads file separately.
    const Workspace::BuildOutcome outcome = workspace.buildIssue(target, engine, 0);
    // No document means no ad was charged, which is status 1 in the help text's table.
    if (!outcome.document) {
        err << messageForDisplay(outcome.document.message()) << Qt::endl;
        // The build's words for a rubric list it could not read need not name it.
        if (!rubricsRead)
            err << u"Список рубрик «%1» не читается."_s.arg(workspace.rubricsPath()) << Qt::endl;
        return Failed;
    }
    out << u"Выпуск сохранён: %1\nОбъявлений до выпуска: %2, снято после выпуска: %3, осталось: %4\n"_s
               .arg(target)
               .arg(outcome.expiry.adsBefore)
               .arg(outcome.expiry.removed.size())
               .arg(workspace.ads().adCount());
    out.flush();
    // The issue exists but the ads file was not rewritten. PDF and web output are skipped then,
    // and status 3 is returned.
    if (!outcome.saved) {
        err << messageForDisplay(outcome.saved.message()) << Qt::endl;
        return AdsFileNotSaved;
    }
    // Both saves are tried. When both fail, PdfNotSaved is returned, because the PDF is checked
    // first.
    const bool pdfSaved = !pdf || savePdf(workspace.adsPath(), out, err);
    const bool webSaved = webFolder.isEmpty() || saveWeb(workspace.adsPath(), {}, webFolder, out, err);
    if (!pdfSaved)
        return PdfNotSaved;
    return webSaved ? Success : WebNotSaved;
}

} // namespace CommandLine
