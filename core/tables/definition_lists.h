#pragma once

// The definition lists of a table read by its name (core/tables/dictionary.h
// reads them by table id). A window that opened on a slot id keeps the name
// it opened with: the slot may be given to another table meanwhile.
// Window thread only.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>

bool LoadTableDefinitionLists(const QString &tableName, TStrList &descriptions, TStrList &captions,
                              TStrList &protections, TStrList &referencePairs, bool &loadIndex,
                              TKeyFields &keyFields, int &fieldCount, TStrList &kindCodes);
