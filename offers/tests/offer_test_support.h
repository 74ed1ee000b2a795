#pragma once

// The data directory of the offer tests: the pass-step test directory
// (company "001" with its EDI folders, the company services and the pass
// steps installed, a fixed clock, every message recorded) with helpers for
// offers, their lines and the records they read.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/tables/key_fields.h"
#include "offers/offer_tables.h"

#include <QStringList>

namespace offers_test {

class OfferTest : public edi_cycle_test::CycleTest {
protected:
    // An offer of company 001; the fields as given, the number right-aligned.
    void AddOffer(const QString &number, std::map<int, QString> fields = {})
    {
        fields[offer_header_f::kCompany] = QStringLiteral("001");
        fields[offer_header_f::kNumber] = PadLeft(number, 6, QLatin1Char(' '));
        Add(QStringLiteral("AANB"), fields);
    }
    // A line of offer `number` of company 001.
    void AddLine(const QString &number, const QString &line, std::map<int, QString> fields = {})
    {
        fields[offer_line_f::kOfferKey] = OfferKey(number);
        fields[offer_line_f::kLineNumber] = PadLeft(line, 4, QLatin1Char(' '));
        Add(QStringLiteral("AANBR"), fields);
    }
    static QString OfferKey(const QString &number) { return QStringLiteral("001") + PadLeft(number, 6, QLatin1Char(' ')); }

    // The record of a table found on its first index, as a field list;
    // empty when there is none.
    TStrList Record(const QString &table, const QStringList &key)
    {
        TStrList list;
        auto t = Open(table);
        t->SetIndexNr(1);
        TKeyFields fields{std::uint16_t(key.size())};
        for (int i = 1; i <= key.size(); ++i)
            fields.push_back(std::uint16_t(i));
        const std::vector<QString> values(key.begin(), key.end());
        if (t->FindKeyFields(values, fields) && RecordKeyText(*t, fields) == key.join(QString()).toUpper())
            t->ReadRecordToList(list, t->FieldCount());
        return list;
    }
    TStrList OfferRecord(const QString &number) { return Record(QStringLiteral("AANB"), {QStringLiteral("001"), PadLeft(number, 6, QLatin1Char(' '))}); }
    TStrList LineRecord(const QString &number, const QString &line)
    {
        return Record(QStringLiteral("AANBR"), {OfferKey(number), PadLeft(line, 4, QLatin1Char(' '))});
    }
    // Field n of every live line of the offer, in line order.
    QStringList LineFields(const QString &number, int n)
    {
        QStringList values;
        auto t = Open(QStringLiteral("AANBR"));
        t->SetIndexNr(1);
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(offer_line_f::kOfferKey) == OfferKey(number))
                values << t->GetFieldText(n).trimmed();
        }
        return values;
    }
    // The texts of every message window and question the logic showed.
    QStringList Shown() { return m_interaction->Get().MessageTexts(); }
};

} // namespace offers_test
