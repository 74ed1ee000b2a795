#pragma once

// What the report jobs of this folder share for their layouts: the current
// record a section prints from.
//
// Window thread only.

#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"

#include <QString>

#include <vector>

namespace print_reports {

// Stands the table, on the given index, on the record of the key; when
// there is none, on an empty record, so that the layout prints blanks and
// never the fields of a neighbour. The empty record is the table layer's
// free record (the layer adds a blank one when the table has none), held in
// edit state for as long as this lives and then let go unchanged.
class TLayoutRecord {
public:
    TLayoutRecord(TDbfTb *table, int index, std::vector<QString> key, const TKeyFields &keyFields)
        : m_table(table)
    {
        if (table == nullptr) {
            return;
        }
        table->SetIndexNr(index);
        bool blank = true;
        for (const QString &value : key) {
            blank = blank && value.trimmed().isEmpty();
        }
        m_found = !blank && table->FindKeyFields(key, keyFields);
        if (!m_found) {
            std::vector<QString> none(key.size());
            for (std::size_t i = 0; i < none.size() && i + 1 < keyFields.size(); ++i) {
                none[i] = QString(table->FieldSize(keyFields[i + 1]), QLatin1Char(' '));
            }
            table->FindOrPrepareRecordFields(none, keyFields);
            m_prepared = table->State() != plonix::dbase::CursorState::Browse;
        }
    }
    ~TLayoutRecord()
    {
        if (m_prepared) {
            try {
                m_table->Cancel();
            } catch (...) {
            }
        }
    }
    TLayoutRecord(const TLayoutRecord &) = delete;
    TLayoutRecord &operator=(const TLayoutRecord &) = delete;

    bool Found() const { return m_found; }

private:
    TDbfTb *m_table;
    bool m_found = false;
    bool m_prepared = false;
};

// A number key in the stored form of field 1 of the table (right-aligned).
inline QString NumberKey(const TDbfTb &table, const QString &value)
{
    return value.trimmed().rightJustified(table.FieldSize(1), QLatin1Char(' '), true);
}

} // namespace print_reports
