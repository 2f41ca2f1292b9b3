#include "WordTestSupport.h"

#include "word/DocumentAssembler.h"
#include "word/EditableDocument.h"
#include "word/WordErrors.h"
#include "word/ZipArchive.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace WordTest;

namespace {

const QByteArray kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const QByteArray kRelationshipNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kOdfNs = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

QByteArray wordDocument(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><w:document " + kWordNs + "><w:body>" + body + "</w:body></w:document>";
}

QByteArray odfContent(const QByteArray &text, const QByteArray &namespaces = kOdfNs)
{
    return "<?xml version=\"1.0\"?><office:document-content " + namespaces + "><office:body><office:text>" +
           text + "</office:text></office:body></office:document-content>";
}

const QByteArray kLastParagraph = "<w:p><w:r><w:t>Последний</w:t></w:r></w:p>";

// The parts of a small .docx with a styles part, by name; a test replaces one.
QList<RawEntry> docxParts()
{
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" +
                            kRelationshipNs +
                            "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", wordDocument(kLastParagraph), true},
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             kRelationshipNs + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"word/styles.xml",
         "<?xml version=\"1.0\"?><w:styles " + kWordNs +
             "><w:style w:type=\"paragraph\" w:styleId=\"Ad\"><w:name w:val=\"Объявление\"/>"
             "</w:style></w:styles>"},
    };
}

QList<RawEntry> odtParts(const QByteArray &mimetype = "application/vnd.oasis.opendocument.text")
{
    return {
        {"mimetype", mimetype},
        {"content.xml", odfContent("<text:p text:style-name=\"P1\">Последний</text:p>"), true},
        {"styles.xml", "<?xml version=\"1.0\"?><office:document-styles " + kOdfNs +
                           "><office:styles><style:style style:name=\"Ad\" style:family=\"paragraph\"/>"
                           "</office:styles></office:document-styles>"},
        {"META-INF/manifest.xml", "<?xml version=\"1.0\"?><manifest:manifest "
                                  "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                                  "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
                                      mimetype + "\"/></manifest:manifest>"},
    };
}

// The package with the named part's content replaced (or added).
QByteArray withPart(QList<RawEntry> parts, const QByteArray &name, const QByteArray &content)
{
    bool replaced = false;
    for (RawEntry &part : parts) {
        if (part.name == name) {
            part.data = content;
            replaced = true;
        }
    }
    if (!replaced)
        parts.append({name, content});
    return rawZip(parts);
}

QByteArray docx(const QByteArray &name, const QByteArray &content)
{
    return withPart(docxParts(), name, content);
}

QByteArray odt(const QByteArray &name, const QByteArray &content)
{
    return withPart(odtParts(), name, content);
}

QByteArray ott(const QByteArray &name, const QByteArray &content)
{
    return withPart(odtParts("application/vnd.oasis.opendocument.text-template"), name, content);
}

QByteArray withDoctype(const QByteArray &part, const QByteArray &doctype)
{
    const qsizetype root = part.indexOf('<', part.startsWith("<?xml") ? part.indexOf("?>") : 0);
    return part.left(root) + doctype + part.mid(root);
}

QByteArray partOf(const QList<RawEntry> &parts, const QByteArray &name)
{
    for (const RawEntry &part : parts) {
        if (part.name == name)
            return part.data;
    }
    return {};
}

// The failure a template's bytes get, written to a file and opened as a template.
Status openBytes(const QTemporaryDir &dir, const QByteArray &bytes, const TemplateLimits &limits = {})
{
    const QString path = dir.filePath(u"Шаблон.doc"_s);
    if (!writeFile(path, bytes))
        return Status::failure(u"cannot write"_s);
    Result<DocumentPtr> document = loadTemplate(path, limits);
    return document.ok() ? Status() : document.status();
}

} // namespace

class TestHostileTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void malformedMarkupRefused_data();
    void malformedMarkupRefused();
    void doctypeRefused_data();
    void doctypeRefused();
    void unreadPartCopiedAsItIs();

    void entryNames_data();
    void entryNames();
    void plainNameRule_data();
    void plainNameRule();

    void capsRefuseJustAboveAndAcceptAtTheCap_data();
    void capsRefuseJustAboveAndAcceptAtTheCap();

    void onlyRegularFilesRead_data();
    void onlyRegularFilesRead();

    void outputsAreWellFormed_data();
    void outputsAreWellFormed();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHostileTemplates::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHostileTemplates::malformedMarkupRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("problem");

    // Main part bodies, each followed by a good last paragraph; and what the
    // message names. The parser itself refuses a name that starts with a digit.
    const QList<std::tuple<const char *, QByteArray, QString>> bodies = {
        {"element name not a name", "<1w:p/>", QString()},
        {"local name not a name", "<w:1p/>", u"«w:1p»"_s},
        {"two colons", "<w:p:x/>", u"«w:p:x»"_s},
        {"empty prefix", "<:p/>", u"«:p»"_s},
        {"declared prefix not a name", "<w:p xmlns:1a=\"urn:x\"/>", u"xmlns:1a"_s},
        {"prefix never declared", "<x:p/>", u"«x»"_s},
        {"attribute prefix never declared", "<w:p x:a=\"1\"/>", u"«x»"_s},
        {"attribute local name not a name", "<w:p w:-a=\"1\"/>", u"«w:-a»"_s},
        {"prefix declared in a sibling only", "<w:p xmlns:x=\"urn:x\"/><x:p/>", u"«x»"_s},
        {"prefix declared empty", "<w:p xmlns:x=\"\"/>", u"xmlns:x"_s},
        {"xmlns prefix declared", "<w:p xmlns:xmlns=\"urn:x\"/>", u"xmlns:xmlns"_s},
        {"attribute twice", "<w:p w:a=\"1\" w:a=\"2\"/>", u"атрибут повторяется"_s},
        {"attribute twice under two prefixes",
         "<w:p xmlns:v=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" w:a=\"1\" "
         "v:a=\"2\"/>",
         u"атрибут повторяется"_s},
        {"control character reference", "<w:p><w:r><w:t>a&#1;b</w:t></w:r></w:p>", u"символ"_s},
        {"invalid UTF-8", "<w:p><w:r><w:t>a\xC0\xAF b</w:t></w:r></w:p>", u"символ"_s},
        {"double hyphen in a comment", "<!-- a -- b -->", u"комментарий"_s},
        {"processing instruction with a prefix", "<?a:b x?>", u"инструкция"_s},
    };
    for (const auto &[name, body, problem] : bodies) {
        QTest::addRow("%s", name) << docx("word/document.xml", wordDocument(body + kLastParagraph))
                                  << u"word/document.xml"_s << problem;
    }
    QTest::addRow("second root element")
        << docx("word/document.xml", wordDocument(kLastParagraph) + "<w:document " + kWordNs + "/>")
        << u"word/document.xml"_s << u"корневой"_s;
    QTest::addRow("declaration after a comment")
        << docx("word/document.xml", "<!-- c -->" + wordDocument(kLastParagraph)) << u"word/document.xml"_s
        << u"объявление XML"_s;
    QTest::addRow("styles") << docx("word/styles.xml", "<w:styles " + kWordNs + "><w:style:x/></w:styles>")
                            << u"word/styles.xml"_s << u"«w:style:x»"_s;
    QTest::addRow("content types")
        << docx("[Content_Types].xml",
                partOf(docxParts(), "[Content_Types].xml").replace("<Default ", "<x:Default "))
        << u"[Content_Types].xml"_s << u"«x»"_s;
    QTest::addRow("package relationships")
        << docx("_rels/.rels",
                partOf(docxParts(), "_rels/.rels").replace("<Relationship ", "<r:Relationship "))
        << u"_rels/.rels"_s << u"«r»"_s;
    QTest::addRow("main part relationships")
        << docx(
               "word/_rels/document.xml.rels",
               partOf(docxParts(), "word/_rels/document.xml.rels").replace(" Id=", " xmlns:1a=\"urn:x\" Id="))
        << u"word/_rels/document.xml.rels"_s << u"xmlns:1a"_s;
    QTest::addRow("odt content") << odt("content.xml",
                                        odfContent("<text:1p>x</text:1p><text:p>Последний</text:p>"))
                                 << u"content.xml"_s << u"«text:1p»"_s;
    QTest::addRow("odt content, prefix not a name")
        << odt("content.xml", odfContent("<text:p xmlns:1a=\"urn:x\">x</text:p>")) << u"content.xml"_s
        << u"xmlns:1a"_s;
    QTest::addRow("odt styles") << odt("styles.xml", "<office:document-styles " + kOdfNs +
                                                         "><a:x/></office:document-styles>")
                                << u"styles.xml"_s << u"«a»"_s;
    QTest::addRow("ott manifest")
        << ott("META-INF/manifest.xml",
               partOf(odtParts(), "META-INF/manifest.xml").replace("<manifest:file-entry", "<m:file-entry"))
        << u"META-INF/manifest.xml"_s << u"«m»"_s;
}

// A part the engine parses and writes back must be namespace-well-formed XML:
// otherwise the document written from it would not be.
void TestHostileTemplates::malformedMarkupRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, part);
    QFETCH(QString, problem);
    const Status status = openBytes(*m_dir, bytes);
    QVERIFY(!status.ok());
    QVERIFY2(status.code() == WordErrors::BrokenXml, qPrintable(status.message()));
    QVERIFY2(status.message().contains(u"ошибка XML в части «"_s + part + u"»"_s),
             qPrintable(status.message()));
    QVERIFY2(status.message().contains(problem), qPrintable(status.message()));
}

void TestHostileTemplates::doctypeRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("part");

    const QList<std::pair<const char *, QByteArray>> doctypes = {
        {"external DTD", "<!DOCTYPE x SYSTEM \"http://example.com/evil.dtd\">"},
        {"external entity", "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"},
        {"billion laughs",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"},
    };
    for (const auto &[kind, doctype] : doctypes) {
        const QByteArray used = QByteArray(kind) == "external DTD" ? QByteArray() : "&xxe;&h;";
        QTest::addRow("docx main, %s", kind)
            << docx("word/document.xml",
                    withDoctype(wordDocument("<w:p><w:r><w:t>" + used + "</w:t></w:r></w:p>"), doctype))
            << u"word/document.xml"_s;
        for (const char *name :
             {"word/styles.xml", "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels"}) {
            QTest::addRow("docx %s, %s", name, kind)
                << docx(name, withDoctype(partOf(docxParts(), name), doctype)) << QString::fromUtf8(name);
        }
        QTest::addRow("odt content, %s", kind)
            << odt("content.xml", withDoctype(odfContent("<text:p>" + used + "</text:p>"), doctype))
            << u"content.xml"_s;
        QTest::addRow("odt styles, %s", kind)
            << odt("styles.xml", withDoctype(partOf(odtParts(), "styles.xml"), doctype)) << u"styles.xml"_s;
    }
}

// No reader of Word or OpenDocument files expects a DOCTYPE, and an issue
// document must not carry one on; nothing in it is ever expanded.
void TestHostileTemplates::doctypeRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, part);
    QElapsedTimer timer;
    timer.start();
    const Status status = openBytes(*m_dir, bytes);
    QVERIFY(!status.ok());
    QVERIFY2(status.code() == WordErrors::DocumentTypeDeclaration, qPrintable(status.message()));
    QVERIFY2(status.message().contains(u"часть «"_s + part + u"» содержит объявление DOCTYPE"_s),
             qPrintable(status.message()));
    QVERIFY(timer.elapsed() < 2000);
}

// A part the engine does not read is written back byte for byte: whatever it
// declares is neither expanded nor changed.
void TestHostileTemplates::unreadPartCopiedAsItIs()
{
    const QByteArray settings =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
        "<w:settings " +
        kWordNs + "><w:x>&xxe;</w:x></w:settings>";
    DocumentAssembler assembler;
    const QString path = m_dir->filePath(u"Шаблон.docx"_s);
    QVERIFY(writeFile(path, docx("word/settings.xml", settings)));
    QVERIFY(assembler.OpenTemplate(path).ok());
    QVERIFY(assembler.AppendParagraph(u"объявление"_s).ok());
    const QString output = m_dir->filePath(u"Выпуск.docx"_s);
    QVERIFY(assembler.SaveDocumentAs(output).ok());
    const QByteArray written = fileBytes(output);
    QCOMPARE(entryData(written, "word/settings.xml"), settings);
    QVERIFY(!entryData(written, "word/document.xml").contains("root:"));
}

void TestHostileTemplates::entryNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code"); // 0: opens
    QTest::addColumn<QString>("hint");

    const auto withEntry = [](const QByteArray &name) {
        QList<RawEntry> parts = docxParts();
        parts.append({name, "x"});
        return rawZip(parts);
    };
    for (const char *name : {"../../x", "word/../../../tmp/evil.txt", "./x", "word/./x", "word/..", "word\\x",
                             "word//x", "/x", "//x", "word/x//"}) {
        QTest::addRow("%s", name) << withEntry(name) << int(WordErrors::DamagedArchive)
                                  << u"недопустимое имя части «"_s + QString::fromUtf8(name) + u"»"_s;
    }
    QTest::addRow("folder entry") << withEntry("word/media/") << 0 << QString();
    QTest::addRow("dots inside a name") << withEntry("word/x..y/.z") << 0 << QString();

    QList<RawEntry> shadowed = docxParts();
    shadowed.append({"WORD/DOCUMENT.XML", wordDocument("<w:p><w:r><w:t>копия</w:t></w:r></w:p>")});
    QTest::addRow("docx main part twice, in other case")
        << rawZip(shadowed) << int(WordErrors::EntryNamesDifferInCase)
        << u"имена частей «word/document.xml» и «WORD/DOCUMENT.XML» различаются только регистром"_s;
    QList<RawEntry> shadowedFirst = docxParts();
    shadowedFirst.prepend({"Word/Document.xml", wordDocument(kLastParagraph)});
    QTest::addRow("docx main part twice, other case first")
        << rawZip(shadowedFirst) << int(WordErrors::EntryNamesDifferInCase) << u"«Word/Document.xml»"_s;
    QList<RawEntry> content = odtParts();
    content.append({"Content.xml", odfContent("<text:p>копия</text:p>")});
    QTest::addRow("odt content twice, in other case")
        << rawZip(content) << int(WordErrors::EntryNamesDifferInCase) << u"«content.xml» и «Content.xml»"_s;
    QList<RawEntry> twice = odtParts();
    twice.append(twice[1]);
    QTest::addRow("odt content twice") << rawZip(twice) << int(WordErrors::DuplicateEntry)
                                       << u"часть «content.xml» встречается в архиве дважды"_s;
}

// Part names are compared without regard to case, as readers find them; a
// name must be a plain relative path.
void TestHostileTemplates::entryNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(QString, hint);
    const Status status = openBytes(*m_dir, bytes);
    if (code == 0) {
        QVERIFY2(status.ok(), qPrintable(status.message()));
        return;
    }
    QVERIFY(!status.ok());
    QVERIFY2(status.code() == WordErrors::Code(code), qPrintable(status.message()));
    QVERIFY2(status.message().contains(hint), qPrintable(status.message()));
}

void TestHostileTemplates::plainNameRule_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("plain");
    QTest::addRow("part") << QByteArray("word/document.xml") << true;
    QTest::addRow("folder") << QByteArray("word/media/") << true;
    QTest::addRow("dots in a segment") << QByteArray("a..b/c.") << true;
    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("slash alone") << QByteArray("/") << false;
    QTest::addRow("absolute") << QByteArray("/word/document.xml") << false;
    QTest::addRow("parent") << QByteArray("../x") << false;
    QTest::addRow("parent at the end") << QByteArray("word/..") << false;
    QTest::addRow("current") << QByteArray("./x") << false;
    QTest::addRow("current folder entry") << QByteArray("word/./") << false;
    QTest::addRow("empty segment") << QByteArray("word//x") << false;
    QTest::addRow("backslash") << QByteArray("word\\x") << false;
    // libzip reads a NUL in a stored name as a blank, so only the rule sees one.
    QTest::addRow("NUL") << QByteArray("word/x\0y", 8) << false;
}

void TestHostileTemplates::plainNameRule()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, plain);
    QCOMPARE(ZipArchive::isPlainName(name), plain);
}

void TestHostileTemplates::capsRefuseJustAboveAndAcceptAtTheCap_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("limit"); // which one is set to the template's own value
    QTest::addColumn<qint64>("atCap");
    QTest::addColumn<QString>("hint");

    QByteArray paragraphs;
    for (int i = 0; i < 2000; ++i)
        paragraphs += "<w:p/>";
    const QByteArray main = wordDocument(paragraphs + kLastParagraph);
    const qint64 markup = main.count('<') + main.count('=');
    QTest::addRow("docx markup") << docx("word/document.xml", main) << QByteArray("markup") << markup
                                 << u"в части «word/document.xml» больше"_s;
    QTest::addRow("docx part size") << docx("word/document.xml", main) << QByteArray("xml size")
                                    << qint64(main.size()) << u"часть «word/document.xml» больше"_s;
    // A main part under another name is not known to hold markup until the
    // package says so: its parser's own cap stops it.
    QList<RawEntry> renamed = docxParts();
    for (RawEntry &part : renamed) {
        part.data.replace("word/document.xml", "word/main.bin");
        if (part.name == "word/document.xml") {
            part.name = "word/main.bin";
            part.data = main;
        }
    }
    renamed.append({"word/_rels/main.bin.rels", partOf(docxParts(), "word/_rels/document.xml.rels")});
    QTest::addRow("docx main part not named .xml")
        << rawZip(renamed) << QByteArray("parsed size") << qint64(main.size())
        << u"часть «word/main.bin» больше"_s;
    const QByteArray content = odfContent(QByteArray(1000000, ' ') + "<text:p>Последний</text:p>");
    QTest::addRow("odt whitespace") << odt("content.xml", content) << QByteArray("xml size")
                                    << qint64(content.size()) << u"часть «content.xml» больше"_s;

    QByteArray deep = "{\\rtf1 ";
    for (int i = 1; i < 300; ++i)
        deep += '{';
    deep += "x" + QByteArray(299, '}') + "\\par}";
    QTest::addRow("rtf depth") << deep << QByteArray("rtf depth") << qint64(300) << u"вложены глубже"_s;
    QByteArray many = "{\\rtf1 ";
    for (int i = 1; i < 5000; ++i)
        many += "{\\b x}";
    many += "\\par}";
    QTest::addRow("rtf groups") << many << QByteArray("rtf groups") << qint64(5000) << u"групп"_s;
    QTest::addRow("file size") << many << QByteArray("file size") << qint64(many.size()) << u"файл больше"_s;
}

// Each cap lets through a template exactly at it and refuses one just above
// (the same template with the cap one lower), before building a tree.
void TestHostileTemplates::capsRefuseJustAboveAndAcceptAtTheCap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, limit);
    QFETCH(qint64, atCap);
    QFETCH(QString, hint);
    const auto limited = [&](qint64 value) {
        TemplateLimits limits;
        if (limit == "markup")
            limits.xml.maxMarkup = value;
        else if (limit == "xml size")
            limits.archive.maxXmlEntrySize = limits.xml.maxPartSize = value;
        else if (limit == "parsed size")
            limits.xml.maxPartSize = value;
        else if (limit == "rtf depth")
            limits.maxRtfDepth = int(value);
        else if (limit == "rtf groups")
            limits.maxRtfGroups = value;
        else
            limits.maxFileSize = value;
        return limits;
    };
    const Status atTheCap = openBytes(*m_dir, bytes, limited(atCap));
    QVERIFY2(atTheCap.ok(), qPrintable(atTheCap.message()));
    const Status above = openBytes(*m_dir, bytes, limited(atCap - 1));
    QVERIFY(!above.ok());
    QVERIFY2(above.code() == WordErrors::TooLarge, qPrintable(above.message()));
    QVERIFY2(above.message().contains(hint), qPrintable(above.message()));
}

void TestHostileTemplates::onlyRegularFilesRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code"); // 0: opens
    QTest::addRow("named pipe") << u"fifo"_s << int(WordErrors::NotARegularFile);
    QTest::addRow("character device") << u"/dev/null"_s << int(WordErrors::NotARegularFile);
    QTest::addRow("link to a device") << u"link to /dev/zero"_s << int(WordErrors::NotARegularFile);
    QTest::addRow("folder") << u"folder"_s << int(WordErrors::NotAFile);
    QTest::addRow("link to a template") << u"link to template.rtf"_s << 0;
}

// A named pipe used to stop the program for good, waiting for a writer; a
// device is read for ever.
void TestHostileTemplates::onlyRegularFilesRead()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QString path = m_dir->filePath(u"Шаблон.doc"_s);
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    else if (kind.startsWith(u"link to /"_s))
        QVERIFY(QFile::link(kind.mid(8), path));
    else if (kind.startsWith(u"link to "_s))
        QVERIFY(QFile::link(fixture(kind.mid(8)), path));
    else
        path = kind;

    QElapsedTimer timer;
    timer.start();
    DocumentAssembler assembler;
    const Status status = assembler.OpenTemplate(path);
    QVERIFY(timer.elapsed() < 2000);
    if (code == 0) {
        QVERIFY2(status.ok(), qPrintable(status.message()));
        return;
    }
    QVERIFY(!status.ok());
    QVERIFY2(status.code() == WordErrors::Code(code), qPrintable(status.message()));
    QVERIFY2(status.message().contains(u"«"_s + path + u"»"_s), qPrintable(status.message()));
}

void TestHostileTemplates::outputsAreWellFormed_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QByteArray>("content"); // written to templatePath when not empty
    QTest::addColumn<QString>("reader");     // an independent reader of the result, or empty

    const QDir fixtures(QStringLiteral(VERMATA_FIXTURES "/word"));
    for (const QString &name : fixtures.entryList(
             {u"*.docx"_s, u"*.dotx"_s, u"*.docm"_s, u"*.odt"_s, u"*.ott"_s}, QDir::Files, QDir::Name)) {
        QTest::addRow("%s", qPrintable(name))
            << fixtures.filePath(name) << QByteArray()
            << (name.endsWith(u".odt"_s) || name.endsWith(u".ott"_s) ? u"odt"_s : u"docx"_s);
    }
    QTest::addRow("example with styles")
        << QStringLiteral(VERMATA_SOURCE_DIR "/examples/Шаблон со стилями.odt") << QByteArray() << u"odt"_s;
    // Prefixes other than the usual ones, which the appended markup must use.
    const QByteArray odfT = "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
    QTest::addRow("odt with other prefixes")
        << u"prefixes.odt"_s
        << withPart(odtParts(), "content.xml",
                    "<o:document-content " + odfT +
                        "><o:body><o:text><t:p>Последний</t:p></o:text></o:body>"
                        "</o:document-content>")
        << QString(); // odfpy finds no text under other prefixes
    QTest::addRow("docx with a default namespace")
        << u"default.docx"_s
        << docx("word/document.xml",
                "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                "<body><p><r><t>Последний</t></r></p></body></document>")
        << u"docx"_s;
    // OpenOffice.org 2 gave its manifests a DOCTYPE; the one part that may hold
    // one loses it, whatever it declares, and nothing in it is expanded. (odfpy
    // reads only the parts a manifest lists, and this small one lists none.)
    const QByteArray manifest = partOf(odtParts(), "META-INF/manifest.xml");
    QTest::addRow("ott with OpenOffice.org 2's manifest")
        << u"old.ott"_s
        << ott("META-INF/manifest.xml",
               withDoctype(manifest, "<!DOCTYPE manifest:manifest PUBLIC \"-//OpenOffice.org//DTD Manifest "
                                     "1.0//EN\" \"Manifest.dtd\">"))
        << QString();
    QTest::addRow("ott with an external entity in its manifest")
        << u"entity.ott"_s
        << ott("META-INF/manifest.xml",
               withDoctype(manifest, "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"))
        << QString();
    QTest::addRow("docx with folder entries and names in other case")
        << u"case.docx"_s
        << rawZip(QList<RawEntry>{{"word/", {}}} + docxParts() + QList<RawEntry>{{"word/Media/X.PNG", "png"}})
        << u"docx"_s;
}

// Whatever template the engine accepts, every XML part of the document it
// writes is namespace-well-formed to expat, and the reader of the format finds
// the appended paragraphs at the end.
void TestHostileTemplates::outputsAreWellFormed()
{
    QFETCH(QString, templatePath);
    QFETCH(QByteArray, content);
    QFETCH(QString, reader);
    if (!content.isEmpty()) {
        templatePath = m_dir->filePath(templatePath);
        QVERIFY(writeFile(templatePath, content));
    }
    const QStringList texts = {u"Продаю  дом\tнедорого"_s, u"  три   пробела <&> \"x\" "_s};
    DocumentAssembler assembler;
    const Status opened = assembler.OpenTemplate(templatePath);
    QVERIFY2(opened.ok(), qPrintable(opened.message()));
    for (const QString &text : texts)
        QVERIFY(assembler.AppendParagraph(text).ok());
    const QString output = m_dir->filePath(u"Выпуск."_s + QFileInfo(templatePath).suffix());
    QVERIFY(assembler.SaveDocumentAs(output).ok());

    QJsonArray problems;
    QString error;
    QVERIFY2(runReader("check_xml.py", {}, output, problems, error), qPrintable(error));
    QVERIFY2(problems.isEmpty(), QJsonDocument(problems).toJson().constData());

    Result<DocumentPtr> again = loadTemplate(output);
    QVERIFY2(again.ok(), qPrintable(again.status().message()));
    QCOMPARE(again.value()->lastParagraphText(), texts.last());
    if (reader.isEmpty())
        return;
    // LibreOffice's templates end in an empty paragraph that the ads go before.
    QStringList paragraphs;
    QVERIFY2(readParagraphs(reader, output, paragraphs, error), qPrintable(error));
    const qsizetype first = paragraphs.lastIndexOf(texts.first());
    QVERIFY(first >= 0);
    QCOMPARE(paragraphs.mid(first, texts.size()), texts);
}

QTEST_GUILESS_MAIN(TestHostileTemplates)
#include "test_word_hostiletemplates.moc"
