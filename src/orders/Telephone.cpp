// The names of the payment forms and the telephone key of advertisers.

#include "orders/OrderBook.h"

using namespace Qt::StringLiterals;

QString paymentFormName(PaymentForm form)
{
    switch (form) {
    case PaymentForm::Cash:
        return u"наличные"_s;
    case PaymentForm::Card:
        return u"карта"_s;
    case PaymentForm::Invoice:
        return u"счёт"_s;
    }
    // Reached only for a value outside the three enumerators; it yields an empty name.
    return {};
}

std::optional<PaymentForm> paymentFormFromName(QStringView name)
{
    for (PaymentForm form : {PaymentForm::Cash, PaymentForm::Card, PaymentForm::Invoice})
        if (name == paymentFormName(form))
            return form;
    // The spelling with "е" for "ё" is also accepted as an invoice.
    if (name == u"счет")
        return PaymentForm::Invoice;
    return std::nullopt;
}

QString normalizedTelephone(QStringView typed)
{
    QString digits;
    for (QChar c : typed)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Fewer than five digits gives an empty string, meaning no telephone key.
    if (digits.size() < 5)
        return {};
    // For example, "8 (912) 345-67-89" gives "89123456789" and becomes "79123456789". Ten digits
    // gain a leading 7, and other lengths stay as typed.
    if (digits.size() == 11 && digits.front() == u'8')
        digits[0] = u'7';
    else if (digits.size() == 10)
        digits.prepend(u'7');
    return digits;
}
