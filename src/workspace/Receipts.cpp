/*
 * Makes the receipt of one counter order. It looks for the receipt template beside the ads file
 * and fills its placeholders with the order's fields into a document named after the order number,
 * in the receipts folder. It then converts that document to PDF when an office program is set and
 * usable. A missing template, a receipts folder that cannot be made, or a failed fill is a
 * failure. A failed conversion only sets pdfNotice, and the saved document is still returned.
 */
#include "workspace/Workspace.h"

#include "issue/PdfExport.h"
#include "orders/OrderReports.h"
#include "pricing/MoneyInWords.h"
#include "word/Placeholders.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// Receipts of the counter's orders, from the receipt template of the working folder.

Result<Workspace::Receipt> Workspace::makeReceipt(const Order &order,
                                                  const std::function<bool()> &whileWaiting)
{
    const QDir folder = QFileInfo(m_adsPath).absoluteDir();
    QString templatePath;
    // Extensions are tried in this order and the first match wins; isFile passes over a folder of
    // that name.
    for (const QString &extension : {u"docx"_s, u"odt"_s, u"rtf"_s}) {
        const QString candidate = folder.filePath(kReceiptTemplateName + u'.' + extension);
        if (QFileInfo(candidate).isFile()) {
            templatePath = candidate;
            break;
        }
    }
    if (templatePath.isEmpty())
        return Status::failure(
            u"В папке «%1» нет шаблона квитанции: нужен файл «%2.docx», «%2.odt» или «%2.rtf»"_s.arg(
                QDir::toNativeSeparators(folder.absolutePath()), kReceiptTemplateName));

    const QString receipts = folder.filePath(kReceiptFolderName);
    // mkpath also succeeds when the folder already exists, so only a failure to make it stops
    // here.
    if (!QDir().mkpath(receipts))
        return Status::failure(
            u"Папка квитанций «%1» не создаётся"_s.arg(QDir::toNativeSeparators(receipts)));
    Receipt receipt;
    // The document keeps the template's suffix. For example, order 123 with an .odt template gives
    // 123.odt in the receipts folder; another receipt for the same number takes the same path.
    receipt.document = QDir(receipts).filePath(order.number + u'.' + QFileInfo(templatePath).suffix());
    // «сумма прописью» spells out the amount paid, not the price.
    const PlaceholderValues values{
        {u"номер"_s, order.number},
        {u"дата"_s, order.at.toString(u"dd.MM.yyyy"_s)},
        {u"рекламодатель"_s, order.advertiser.name},
        {u"телефон"_s, OrderReports::displayTelephone(order.advertiser.telephone)},
        {u"текст"_s, order.text},
        {u"рубрика"_s, order.rubric},
        {u"выходы"_s, QString::number(order.runs)},
        {u"цена"_s, order.price.toDisplayString()},
        {u"оплачено"_s, order.paid.toDisplayString()},
        {u"сумма прописью"_s, moneyInWords(order.paid)},
        {u"кассир"_s, order.clerk},
    };
    if (Status filled = fillTemplateFile(templatePath, receipt.document, values); !filled)
        return Status::failure(
            u"Квитанция к заказу № %1 не сохранена: %2"_s.arg(order.number, filled.message()), filled.code());

    PdfExport::Options options;
    options.whileWaiting = whileWaiting;
    // With no office program in the default options, or one that is unavailable, no PDF is
    // attempted and no notice is set.
    if (!options.office.isEmpty() && PdfExport::unavailableReason(options.office).isEmpty()) {
        if (const Result<QString> pdf = PdfExport::convert(receipt.document, options); pdf)
            receipt.pdf = pdf.value();
        else
            receipt.pdfNotice = pdf.status().message();
    }
    return receipt;
}
