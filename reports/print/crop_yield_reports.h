#pragma once

// The two reports of what the grower sold against the area it was grown on,
// both over a range of year-weeks (answers 3 and 4, "yyyy-ww": from the
// Monday of the first week up to and including the Sunday of the last) and
// both counting the invoice orders (ORDER with sales method "FAC" and their
// lines) and the auction day statements (DAGPTY with DAGBUY and DAGTLT):
//
// - TDrukOpbrTltM2, "Overzicht teeltopbrengst per m2" (form "OVZTM2"):
//   stems and amount per product (answer 6 "P"), buyer ("K") or crop ("T"),
//   with answer 7 "J" per sale date, with shares of the total, the average
//   price and the figures per m2. Section 2 a key (values 1-8, 13-17, 20),
//   6 a new sale date (21), 7 a date's group total (22-26), 5 the closing
//   section; values 9-12, 18 and 19 are answers 1-6.
// - TDrukOpbrTltM2WeekTot, "Teelt weektotalen overzicht per m2" (form
//   "OVZTM2WT"): stems and amount per year-week of the chosen crops and
//   products within the sort-value ranges (answers 9-16), with running
//   totals and the figures per m2. Section 2 a week (values 6-16), 5 the
//   closing section; values 1-4 are answers 1-4.
//
// The locations: answers 1 and 2 a range of the company's location codes
// (BEDRFLOC field 2, compared by numeric value; a blank end is open), whose
// areas (field 15) add up to the total area and each of which counts its own
// orders (ORDER field 75) and consignments (DAGPTY field 53). Both blank:
// every sale of the company, over the company's total area (the sum over all
// its locations).
//
// Crops without a code count as "*" in the width of DAGTLT field 2. For
// crops, unless answer 5 is "J", each sale is divided by the area of the
// crop's cultivation phase at the sale date instead. A sale over an area of
// 0 counts its stems and amount but adds nothing per m2. Figures are
// right-aligned in their width; divisions by zero stay empty.
//
// Started from the per-m2 selection window with its field texts as answers
// (item N = field N). Output kinds 1 screen, 2 printer. Nothing is written
// to the database. Window thread only.

#include "printing/jobs/general_document.h"

#include <QString>

#include <map>

class TRcSlTb;

// What both reports share: the period, the locations and the walks over the
// sales; a report counts what the walks hand it.
class TDrukOpbrTltM2Basis : public TDrukAlgemeen {
    Q_OBJECT
public:
    TDrukOpbrTltM2Basis(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind);

    void DeclareTables() override;
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    void DoeAfdruk(int outputKind) override;

    double TotalArea() const { return m_totalArea; }
    // The first and last sale date ("yyyymmdd") of the last run.
    const QString &PeriodFrom() const { return m_from; }
    const QString &PeriodTo() const { return m_to; }

protected:
    struct TSale {
        QString saleYmd;
        QString shownDate;
        double area = 0;
    };
    virtual void ClearGathered() = 0;
    virtual void CountOrderLine(TDbfTb &order, TDbfTb &line, const TSale &sale) = 0;
    virtual void CountConsignment(TDbfTb &consignment, const TSale &sale) = 0;
    virtual void PrintGathered() = 0;
    // A blank crop code as the reports count it.
    QString CropKey(const QString &crop);

    QString m_company;

private:
    void Gather();
    void GatherLocation(const QString &locationCode, double area, bool allLocations);

    QString m_from;
    QString m_to;
    double m_totalArea = 0;
};

class TDrukOpbrTltM2 : public TDrukOpbrTltM2Basis {
    Q_OBJECT
public:
    TDrukOpbrTltM2(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1);

    QString GetTitle() const override { return QStringLiteral("Overzicht teeltopbrengst per m2"); }
    QString GetFormCode() const override { return QStringLiteral("OVZTM2"); }

    struct TSums {
        double stems = 0;
        double amount = 0;
        double stemsPerM2 = 0;
        double amountPerM2 = 0;
    };
    // The gathered figures by key, as printed.
    const std::map<QString, TSums> &Gathered() const { return m_sums; }
    double TotalStems() const { return m_totalStems; }
    double TotalAmount() const { return m_totalAmount; }

protected:
    void ClearGathered() override;
    void CountOrderLine(TDbfTb &order, TDbfTb &line, const TSale &sale) override;
    void CountConsignment(TDbfTb &consignment, const TSale &sale) override;
    void PrintGathered() override;

private:
    void Add(const QString &key, double stems, double amount, double area, const TSale &sale);
    double CropArea(const QString &crop, const TSale &sale);
    void PrintDateGroup(const TSums &group);

    std::map<QString, TSums> m_sums;
    double m_totalStems = 0;
    double m_totalAmount = 0;
};

class TDrukOpbrTltM2WeekTot : public TDrukOpbrTltM2Basis {
    Q_OBJECT
public:
    // The selections stay the selection window's; empty or none means all.
    TDrukOpbrTltM2WeekTot(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
        const QStringList &answers, TRcSlTb *products, TRcSlTb *crops, quint16 kind = 1);

    QString GetTitle() const override { return QStringLiteral("Teelt weektotalen overzicht per m2"); }
    QString GetFormCode() const override { return QStringLiteral("OVZTM2WT"); }

    struct TWeek {
        double stems = 0;
        double amount = 0;
    };
    const std::map<QString, TWeek> &Gathered() const { return m_weeks; }

protected:
    void ClearGathered() override;
    void CountOrderLine(TDbfTb &order, TDbfTb &line, const TSale &sale) override;
    void CountConsignment(TDbfTb &consignment, const TSale &sale) override;
    void PrintGathered() override;

private:
    bool SortValuesPass(TDbfTb &table, int firstField) const;
    bool Selected(TRcSlTb *selection, const QString &key) const;

    TRcSlTb *m_products = nullptr;
    TRcSlTb *m_crops = nullptr;
    std::map<QString, TWeek> m_weeks;
};

// Whether a sort value lies within a range typed in the selection window:
// compared without leading blanks and zeros, as numbers when both are
// whole numbers ("005" and "   0000005" are one value), else as text; a
// blank end is open.
bool SortValueInRange(const QString &value, const QString &from, const QString &to);
