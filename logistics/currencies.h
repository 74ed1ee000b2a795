#pragma once

// The currencies (VALUTA) and their dated exchange rates (KOERS): the rate
// of a currency on a date, the description and export code of a currency,
// and the rate lines of one currency as the currency window edits them.
//
// A rate record is keyed by the currency code (KOERS field 1) and the sort
// date "yyyymmdd" (field 2, made from the typed date of field 5); index 1
// orders by that key. Every routine takes the caller's open table or none
// (the table is then opened for the call); the caller's index is given back.
// Window thread only.

#include <QString>

#include <vector>

class TDbfTb;

namespace currency_fields {
inline constexpr int kCode = 1;
inline constexpr int kDescription = 2;
inline constexpr int kExportCode = 3;
inline constexpr int kRatesTab = 5; // no value: the place of the rates tab
} // namespace currency_fields

namespace rate_fields {
inline constexpr int kCurrency = 1;
inline constexpr int kSortDate = 2; // "yyyymmdd"
inline constexpr int kRate = 3;     // 8 decimals
inline constexpr int kRate2 = 4;
inline constexpr int kDateText = 5; // as typed: "dd-mm-yy" or "dd-mm-yyyy"
} // namespace rate_fields

// The latest rates of the currency dated on or before dateYmd; 1.0 and 1.0
// when the currency has none by then. A blank currency leaves both outputs
// as they are.
void GetExchangeRate(TDbfTb *table, double &rate, double &rate2, const QString &dateYmd,
    const QString &currency);
// VALUTA field 2 and 3 of the currency; empty when it is unknown.
void CurrencyDescription(TDbfTb *table, const QString &currency, QString &text);
void CurrencyExportCode(TDbfTb *table, const QString &currency, QString &text);

// The references that keep a currency from being deleted: table, field.
QString CurrencyReferenceList();

// One rate line of the currency window: the typed date and the two rates
// as their cells show them; sortDate is the key of the loaded record (empty
// for a new line).
struct TRateLine {
    QString dateText;
    QString rate;
    QString rate2;
    QString sortDate;
};

// The rate lines of one currency: loaded from the highest sort date down,
// saved as a whole (lines with rate and date written, every loaded record
// whose line is gone deleted).
class TCurrencyRates {
public:
    explicit TCurrencyRates(QString currency);

    const QString &Currency() const { return m_currency; }
    std::vector<TRateLine> Load(TDbfTb *table);
    // Writes the lines that have both a rate and a date (an existing record
    // of the same date is updated) and deletes the loaded records no line
    // holds any more. The lines' sort dates are set to what was written.
    void Save(TDbfTb *table, std::vector<TRateLine> &lines);
    // Every rate record of the currency is deleted.
    void DeleteAll(TDbfTb *table);
    const std::vector<QString> &LoadedSortDates() const { return m_loaded; }

private:
    QString m_currency;
    std::vector<QString> m_loaded;
};

// A rate cell as it is stored: the number with 8 decimals, right-aligned in
// the width (a decimal comma reads as the point); a blank text stays blank.
QString RateCellText(const QString &text, int width);
// A typed date of the rate lines: normalised to "dd-mm-yyyy" or "dd-mm-yy"
// by its length; a text that is no date becomes the working date in the
// form of the width. Blank stays blank.
QString RateDateCellText(const QString &text, int width);
