#pragma once

#include "data/AdList.h"
#include "files/Status.h"

#include <QString>
#include <QStringView>

#include <optional>

// An ad as the operator composed it. Runs is absent while no count of
// insertions is chosen (the ad being changed then keeps its count).
struct ComposedAd
{
    std::optional<QString> runs;
    QString text;
    QString rubric;
};

// What a field of the ads file can hold and give back the same: no "|" (the
// field separator, which has no escape), no line break, no Ctrl+Z (1Ah) at its
// start (where a line begins, it ends the file: Runs begins the ads file's
// line, Text a bucket file's, a rubric name the rubric list's), and nothing
// that Windows-1251 lacks. The ads file, the rubric list and the build all
// apply this one rule.
namespace AdFields {

// Success, or a failure whose message names the first offending character and
// where it is; where reads like "в тексте объявления".
Status checkStorable(QStringView text, const QString &where);

// Checks the three fields of a composed ad (Runs only when present).
Status checkStorable(const ComposedAd &ad);

// An ad's text as typed in a box of several lines, as the list stores it: a
// final line break dropped, each other hard line break a blank.
QString joinedLines(QString typed);

// The rule's part for the ads file, on a field's bytes as the list holds them:
// whether the field, written in column of its line, reads back as exactly
// these bytes. Every list loaded from bytes passes it, and so does every field
// that checkStorable accepted.
bool readsBack(QByteArrayView bytes, AdList::Column column);

} // namespace AdFields
