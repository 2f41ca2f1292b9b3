/*
 * Checks text against the rule for fields of the ads file, in a fixed order: separator, line
 * break, Ctrl+Z at the start, then Windows-1251. The first failed test decides the message.
 * readsBack applies the byte side of the same rule to fields already held as bytes, and
 * joinedLines turns typed text of several lines into one line.
 */
#include "data/AdFields.h"

#include "files/Cp1251.h"
#include "files/TextFile.h"

namespace AdFields {

Status checkStorable(QStringView text, const QString &where)
{
    if (text.contains(u'|')) {
        return Status::failure(QStringLiteral("Символ «|» нельзя использовать ") + where +
                               QStringLiteral(": он разделяет поля в файле объявлений"));
    }
    if (text.contains(u'\n') || text.contains(u'\r')) {
        return Status::failure(QStringLiteral("Перевод строки нельзя использовать ") + where +
                               QStringLiteral(": он разделяет объявления в файле объявлений"));
    }
    if (text.startsWith(QChar(char16_t(TextFile::kEndMark)))) {
        return Status::failure(QStringLiteral("Символ Ctrl+Z (1Ah) не может стоять первым ") + where +
                               QStringLiteral(": в начале строки файла он означает конец файла"));
    }
    if (const std::optional<char32_t> bad = Cp1251::firstUnencodable(text)) {
        // The code point as at least four upper-case hex digits, e.g. 0x2116 gives 2116 and 0x41
        // gives 0041.
        const QString code = QString::number(uint(*bad), 16).toUpper().rightJustified(4, u'0');
        return Status::failure(QStringLiteral("Символ «") + QString::fromUcs4(&*bad, 1) +
                               QStringLiteral("» (U+") + code + QStringLiteral(") ") + where +
                               QStringLiteral(" нельзя сохранить в кодировке Windows-1251"));
    }
    return {};
}

Status checkStorable(const ComposedAd &ad)
{
    // Absent runs are not checked, since writeAd then leaves that field unchanged.
    if (ad.runs) {
        if (Status s = checkStorable(*ad.runs, QStringLiteral("в поле «Другое:»")); !s)
            return s;
    }
    if (Status s = checkStorable(ad.text, QStringLiteral("в тексте объявления")); !s)
        return s;
    return checkStorable(ad.rubric, QStringLiteral("в рубрике"));
}

bool readsBack(QByteArrayView bytes, AdList::Column column)
{
    if (bytes.contains('|'))
        return false;
    // Runs begins a line of the ads file, so TextFile's own line test decides it; the other
    // columns need only have no line break.
    if (column == AdList::Runs)
        return TextFile::readsBackAsLine(bytes);
    return !bytes.contains('\r') && !bytes.contains('\n');
}

QString joinedLines(QString typed)
{
    // Only one final break is dropped: "a\nb\n" becomes "a b", and "a\n\n" becomes "a ".
    if (typed.endsWith(u'\n'))
        typed.chop(1);
    typed.replace(u'\n', u' ');
    return typed;
}

} // namespace AdFields
