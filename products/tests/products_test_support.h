#pragma once

// The data directory of the product tests: the master-data test directory
// (the repository's dictionary, the registry filled, every message recorded)
// with helpers that add products, loads and VBN records by field.

#include "core/general/text_functions.h"
#include "masters/tests/masters_test_support.h"
#include "products/product.h"

#include <map>

namespace products_test {

class ProductsTest : public masters_test::MastersTest {
protected:
    // A product with its number right-aligned, active ("J" in field 39)
    // unless the fields say otherwise.
    void AddProduct(const QString &number, std::map<int, QString> fields = {})
    {
        fields[1] = StoredProductNumber(number);
        if (!fields.contains(39)) {
            fields[39] = QStringLiteral("J");
        }
        AddRecord(QStringLiteral("PROD"), fields);
    }

    QString ProductText(const QString &number, int field)
    {
        auto table = OpenTable(QStringLiteral("PROD"));
        const QString key = StoredProductNumber(number);
        if (!table->FindKeyValues(std::array{key})) {
            return QStringLiteral("<no product>");
        }
        return TrimBoth(table->GetFieldPadded(field));
    }

    static QString TrimBoth(const QString &text) { return TrimLeftSpaces(TrimRightSpaces(text)); }
    static QString Vbn(const char *number) { return PadLeft(QString::fromUtf8(number), 6, QLatin1Char(' ')); }
    static QString Nr(const char *number) { return StoredProductNumber(QString::fromUtf8(number)); }

    int CountRecords(const QString &name, int field, const QString &value)
    {
        auto table = OpenTable(name);
        table->SetIndexNr(0);
        int count = 0;
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(field) == PadRight(value, std::uint16_t(table->FieldSize(field)), QLatin1Char(' '))) {
                ++count;
            }
        }
        return count;
    }
};

} // namespace products_test
