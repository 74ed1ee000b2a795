/*
 * Looks up list items by a linear search with exact comparison, so the first of two equal keys
 * wins, and a lookup answers empty both for a missing key and for an empty value.
 */
#include "edi/auction_message_records.h"

int TVeilPrdKnmList::IndexOf(const QString &code) const
{
    for (int i = 0; i < Count(); ++i) {
        if (At(i).Code == code)
            return i;
    }
    return -1;
}

QString TVeilPrdKnmList::ValueOf(const QString &code) const
{
    const int i = IndexOf(code);
    return i >= 0 ? At(i).Value : QString();
}

int TVeilNadGegList::IndexOf(const QString &qualifier) const
{
    for (int i = 0; i < Count(); ++i) {
        if (At(i).Qualifier == qualifier)
            return i;
    }
    return -1;
}

int TVeilNadGegList::FindOrAdd(const QString &qualifier)
{
    int i = IndexOf(qualifier);
    if (i < 0) {
        i = Add();
        // Set at once, so the next search finds this item.
        Items(i).Qualifier = qualifier;
    }
    return i;
}

QString TVeilNadGegList::PartyIdOf(const QString &qualifier) const
{
    const int i = IndexOf(qualifier);
    return i >= 0 ? At(i).PartyId : QString();
}
