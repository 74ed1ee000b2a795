/*
 * Reads, compares and clears key values by walking a key-field array, and looks for an index by
 * the fields its key starts with. KeyPartCount bounds the walks over key parts, so a count in
 * element 0 that is too high cannot lead past the array. The value functions also stop at the end
 * of the caller's span, which makes a shorter span a search on the leading parts.
 */
#include "core/tables/key_fields.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"

#include <algorithm>

int KeyPartCount(const TKeyFields &keyFields) {
    if (keyFields.empty()) {
        return 0;
    }
    // {5, 1, 3} claims five parts but holds two, so this gives 2.
    return std::min<int>(keyFields[0], int(keyFields.size()) - 1);
}

QString RecordKeyText(const TDbfTb &table, const TKeyFields &keyFields) {
    QString text;
    const int n = KeyPartCount(keyFields);
    for (int k = 1; k <= n; ++k) {
        const int field = keyFields[std::size_t(k)];
        // A part whose field number the table lacks adds nothing, not even padding, so later parts
        // move forward in the text.
        if (field >= 1 && field <= table.FieldCount()) {
            text += PadRight(table.GetFieldPadded(field).toUpper(), std::uint16_t(table.FieldSize(field)),
                             QLatin1Char(' '));
        }
    }
    return text;
}

bool ListKeyValues(const TStrList &list, const TKeyFields &keyFields, std::span<QString> keyValues) {
    const int n = std::min<int>(KeyPartCount(keyFields), int(keyValues.size()));
    bool any = false;
    for (int k = 1; k <= n; ++k) {
        const QString value = list.At(keyFields[std::size_t(k)]).toUpper();
        if (!IsBlank(value)) {
            any = true;
        }
        keyValues[std::size_t(k - 1)] = value;
    }
    return any;
}

bool CompareKeyValues(std::span<const QString> keyValues1, std::span<const QString> keyValues2,
                      const TKeyFields &keyFields) {
    // With no values to compare, m is 0 and the answer is true.
    const std::size_t m = std::min({std::size_t(KeyPartCount(keyFields)), keyValues1.size(), keyValues2.size()});
    for (std::size_t i = 0; i < m; ++i) {
        if (keyValues1[i] != keyValues2[i]) {
            return false;
        }
    }
    return true;
}

bool KeyValuesBlank(std::span<const QString> keyValues, const TKeyFields &keyFields) {
    const std::size_t m = std::min(std::size_t(KeyPartCount(keyFields)), keyValues.size());
    for (std::size_t i = 0; i < m; ++i) {
        if (!IsBlank(keyValues[i])) {
            return false;
        }
    }
    return true;
}

void ClearKeyValues(std::span<QString> keyValues, const TKeyFields &keyFields) {
    const std::size_t m = std::min(std::size_t(KeyPartCount(keyFields)), keyValues.size());
    for (std::size_t i = 0; i < m; ++i) {
        keyValues[i].clear();
    }
}


int IndexNumberWithLeadingFields(TDbfTb &table, std::initializer_list<int> fields) {
    if (!table.Active() || fields.size() == 0) {
        return 0;
    }
    // SetIndexNr hands back the number selected before, which is kept for the restore below.
    const int previous = table.SetIndexNr(1);
    int found = 0;
    for (int k = 1; k <= table.IndexCount() && found == 0; ++k) {
        table.SetIndexNr(k);
        const TKeyFields &key = table.KeyMap();
        // This check keeps the reads of key below within the array.
        if (KeyPartCount(key) < int(fields.size())) {
            continue;
        }
        bool leads = true;
        int part = 1;
        for (int field : fields) {
            // Fields {3, 1} match key {3, 3, 1, 2} but not {2, 1, 3}. After a mismatch the &&
            // skips part++, which is harmless because leads stays false.
            leads = leads && key[std::size_t(part++)] == field;
        }
        if (leads) {
            found = k;
        }
    }
    table.SetIndexNr(previous);
    return found;
}
