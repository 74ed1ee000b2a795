#include "windows/header_lines.h"

#include "core/tables/dbf_table.h"
#include "windows/record_edit_model.h"

#include <algorithm>
#include <vector>

namespace header_lines {

namespace {

// The leading parts of index 1 of the lines table that the header key
// covers; empty when the index has fewer parts or the key is blank.
TKeyFields LeadingKeyFields(TDbfTb &lines, std::span<const QString> headerKey)
{
    const TKeyFields &map = lines.KeyMap();
    const int parts = int(headerKey.size());
    if (parts == 0 || KeyPartCount(map) < parts)
        return {};
    TKeyFields fields { std::uint16_t(parts) };
    fields.insert(fields.end(), map.begin() + 1, map.begin() + 1 + parts);
    if (KeyValuesBlank(headerKey, fields))
        return {};
    return fields;
}

bool BelongsToHeader(
    const TDbfTb &lines, const TKeyFields &fields, std::span<const QString> headerKey)
{
    if (lines.Eof())
        return false;
    for (int k = 1; k <= KeyPartCount(fields); ++k) {
        const QString stored = lines.GetFieldPadded(fields[std::size_t(k)]).toUpper();
        if (stored.trimmed() != headerKey[std::size_t(k - 1)].toUpper().trimmed())
            return false;
    }
    return true;
}

} // namespace

QString LinesCaption(const QString &headerCaption)
{
    return headerCaption + QStringLiteral(" - Regels");
}

bool HeaderKeyFromValues(const TStrList &headerValues, const TKeyFields &keyFields, TSltlArr &key)
{
    for (QString &value : key)
        value.clear();
    if (KeyPartCount(keyFields) == 0)
        return false;
    return ListKeyValues(headerValues, keyFields, key);
}

THeaderDelete DeleteHeaderOfLines(record_edit::TRecordEditModel &model,
    const TStrList &headerValues,
    const std::function<void(std::span<const QString>, const TKeyFields &)> &beforeDelete)
{
    TSltlArr key;
    if (!HeaderKeyFromValues(headerValues, model.KeyFields(), key))
        return THeaderDelete::NoKey;
    if (!model.LocateRecord(key))
        return THeaderDelete::NotStored;
    if (model.DeleteStoredRecord(key, beforeDelete, true))
        return THeaderDelete::Deleted;
    // The delete routine answers false both when it refused and when the
    // record went meanwhile; only a header that is still there was kept.
    return model.LocateRecord(key) ? THeaderDelete::Refused : THeaderDelete::NotStored;
}

int DeleteLinesOfHeader(TDbfTb &lines, int indexNr, std::span<const QString> headerKey)
{
    TIndexScope scope(lines, indexNr);
    const TKeyFields fields = LeadingKeyFields(lines, headerKey);
    if (fields.empty())
        return 0;
    int deleted = 0;
    // Blanking a line moves it out of the header's key range, so the search
    // starts again after each one.
    while (true) {
        lines.FindKeyFields(headerKey, fields);
        if (!BelongsToHeader(lines, fields, headerKey))
            break;
        lines.BlankRecord(lines.FieldCount());
        ++deleted;
    }
    return deleted;
}

int CountLinesOfHeader(TDbfTb &lines, int indexNr, std::span<const QString> headerKey)
{
    TIndexScope scope(lines, indexNr);
    const TKeyFields fields = LeadingKeyFields(lines, headerKey);
    if (fields.empty())
        return 0;
    int count = 0;
    lines.FindKeyFields(headerKey, fields);
    while (BelongsToHeader(lines, fields, headerKey)) {
        ++count;
        lines.Next();
    }
    return count;
}

} // namespace header_lines
