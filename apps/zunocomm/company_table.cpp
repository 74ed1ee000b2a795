#include "apps/zunocomm/company_table.h"

#include "apps/zunocomm/zunocomm_tables.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"

#include <cmath>
#include <exception>

namespace zunocomm {

namespace {

// The table list is the caller's: its table stands on the company's record
// when the answer is true.
bool FindCompany(QObject *owner, TDbList &list, const QString &company)
{
    const QString key = company.trimmed();
    if (key.isEmpty() || !OpenDbfTbls(owner, {TTableSpec(int(kTableBEDRF))}, false, list))
        return false;
    TDbfTb *table = list.GetTable(kTableBEDRF);
    table->SetIndexNr(1);
    const QString keys[] = {key};
    return table->FindKeyFields(keys, TKeyFields{1, kBedrfNumber}) &&
           table->GetFieldText(kBedrfNumber).trimmed() == key;
}

}  // namespace

QString NextFileNumber(QObject *owner, const QString &company, const QString &minimum, int mode, const QString &kind)
{
    Q_UNUSED(kind);  // "TXT" is the only counter of the table
    TDbList list;
    if (!FindCompany(owner, list, company))
        return QString();
    TDbfTb *table = list.GetTable(kTableBEDRF);
    const double least = minimum.trimmed().isEmpty() ? 0 : minimum.trimmed().toDouble();
    try {
        if (mode == 2)
            table->EditWithRetry(10000);
        double value = std::round(table->GetFieldNumber(kBedrfFileCounter));
        if (value < 1)
            value = 1;
        if (value < least)
            value = least;
        const QString result = QString::number(qint64(value)).rightJustified(int(minimum.size()), QLatin1Char(' '));
        if (mode == 2) {
            const int width = table->FieldWidth(kBedrfFileCounter);
            table->SetFieldText(kBedrfFileCounter, QString::number(qint64(value) + 1).rightJustified(width, QLatin1Char(' ')));
            table->Post();
        }
        return result;
    } catch (const std::exception &) {
        // A record that stays locked gives no number: the caller must not
        // store a file under a number another workstation may take.
        if (table->Active())
            table->Cancel();
        return QString();
    }
}

QString ReadCompanyName(const QString &company)
{
    TDbList list;
    if (!FindCompany(nullptr, list, company))
        return QString();
    return list.GetTable(kTableBEDRF)->GetFieldText(kBedrfName);
}

}  // namespace zunocomm
