#pragma once

#include "data/AdList.h"
#include "files/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Whom to call about renewing an ad: the ads that the next issue prints for
// the last time, and the ads that the last issue used up, each with the
// advertiser's telephone and name where they are known.
namespace Renewal {

// Where an entry's telephone came from.
enum class Contact
{
    None,      // nowhere: the ad has no telephone the program could find
    OrderBook, // the advertiser of the order the ad was taken with
    AdText,    // a telephone number written in the ad's text
};

struct Entry
{
    QString text;
    QString rubric;
    QString telephone;
    QString name;
    Contact contact = Contact::None;
};

// The advertiser of an ad, found elsewhere (the order book); nothing when
// the ad matches no order.
struct Advertiser
{
    QString telephone;
    QString name;
};
// For each ad (text and rubric), its advertiser, in the same order.
using AdvertiserLookup = std::function<QList<std::optional<Advertiser>>(const QList<Entry> &ads)>;

// The first telephone number written in an ad's text, as written ("8-912-345-67-89",
// "+7 (912) 345 67 89", "тел. 22-33-44"); empty when there is none. A number
// counts as a telephone when it has 5 to 15 digits and either follows "тел"
// (any case, "т." too), starts with "+", is written with hyphens or brackets,
// or is 10 or 11 digits in one piece. Prices and sizes ("2 500 000 руб.",
// "45 м2") are not telephones.
QString telephoneInText(QStringView text);

// The ads whose insertion in the next issue is their last (their count of
// insertions is 1), in list order; one pass over the list.
QList<Entry> lastInsertion(const AdList &ads);

// The ads the last issue still standing in the archive beside adsPath used up,
// in the order of the list it was built from; none without such an issue.
Result<QList<Entry>> ranOut(const QString &adsPath);

// Fills each entry's telephone and name: from lookup where it knows the ad,
// otherwise from the ad's text; lookup may be empty.
void findContacts(QList<Entry> &entries, const AdvertiserLookup &lookup);

// The entries as a table for spreadsheets (files/Csv): a header row
// "Телефон;Имя;Текст;Рубрика;Откуда телефон", one row an entry.
QByteArray toCsv(const QList<Entry> &entries);

// Writes toCsv(entries) to path through AtomicFile.
Status writeCsv(const QString &path, const QList<Entry> &entries);

// How an entry's Contact reads in the table and on screen: "книга заказов",
// "текст объявления", "".
QString contactName(Contact contact);

} // namespace Renewal
