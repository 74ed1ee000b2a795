#include "products/vbn_products.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_registry.h"
#include "products/table_use_p.h"

using namespace products_internal;

namespace {

constexpr int kVbnNumberWidth = 6;

QString VbnField(TDbfTb *table, const QString &vbnNumber, int field)
{
    if (IsBlank(vbnNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdVBNPROD);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, vbnNumber);
    if (key.isEmpty() || !use->FindKeyValues(std::array{key})) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

} // namespace

QString GetVbnProductDescription(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 3); }
QString GetVbnProductGroup(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 2); }
QString GetVbnProductApplicationCode(TDbfTb *table, const QString &vbnNumber)
{
    return VbnField(table, vbnNumber, 8);
}
QString GetVbnProductVatTariff(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 11); }

bool VbnProductExists(TDbfTb *table, const QString &vbnNumber) { return !VbnField(table, vbnNumber, 1).isEmpty(); }

QString StoredVbnNumber(const QString &text)
{
    QString number = TrimLeadingText(TrimBoth(text), QStringLiteral("0"));
    number = TrimBoth(number);
    if (number.isEmpty() || number.size() > kVbnNumberWidth) {
        return QString();
    }
    return PadLeft(number, kVbnNumberWidth, QLatin1Char(' '));
}

bool GetVbnProductSortCodes8(QObject *owner, TDbfTb *table, const QString &vbnNumber, TVbnSortCodes &codes)
{
    codes = TVbnSortCodes();
    if (IsBlank(vbnNumber)) {
        return false;
    }
    TTableUse use(owner, table, TableIdVBNSCD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, vbnNumber);
    if (key.isEmpty()) {
        return false;
    }
    const QStringList leading{key};
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        ++codes.entries;
        const int position = int(RoundToInteger(TextToFloat(PaddedField(t, 4))));
        if (position > 4) {
            ++codes.entriesAbove4;
        }
        if (position >= 1 && position <= 8) {
            codes.codes[std::size_t(position - 1)] = PaddedField(t, 2);
            codes.mandatory[std::size_t(position - 1)] = TrimBoth(PaddedField(t, 3)) == QStringLiteral("1");
        }
    }
    return codes.entries > 0;
}
