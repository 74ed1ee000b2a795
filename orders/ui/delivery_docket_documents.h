#pragma once

// TAfBonDruk: the delivery docket ("Afleverbon", form "AFBON", layout "PDF"
// for PDF and "ALG" otherwise) that goes with the goods: per selected order
// its product lines with totals of carts, layers, packages and pieces, or as
// an incremental docket (mode 2) its loaded carts. Mode 1 splits an order
// per trip when answer 105 is "J", mode 10 (the order window) always.
// Outputs: 1 screen, 2 printer (the company's number of copies), 3 fax, 4
// e-mail (each contact with the docket flag, then the buyer), 5 PDF.
//
// The last copy of a docket on paper, fax or PDF that was not cancelled is
// kept in the docket history ARCBON; a mailed docket is kept before it is
// sent. Answer 128 "J" marks the carts of an incremental docket as on a
// docket, but only once the docket went to paper and was not cancelled: a
// preview, a PDF, a fax or a mail marks nothing.
//
// BindDeliveryDocketPrint installs the order window's "Afleverbon" action.
//
// Window thread only; the job's window owns the job.

#include "orders/delivery_dockets.h"
#include "printing/jobs/general_document.h"

#include <vector>

class TAfBonDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TAfBonDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
               int mode, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {},
               const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Afleverbon"); }
    void Prepare() override;
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    QString GetFormCode() const override { return QStringLiteral("AFBON"); }
    bool SupportsPdf() const override { return true; }
    QString GetLayoutCode() const override;
    void DoeAfdruk(int outputKind) override;

    static constexpr int kPrinterKind = 2;
    static constexpr int kFaxKind = 3;
    static constexpr int kMailKind = 4;
    static constexpr int kPdfKind = 5;

    int Mode() const { return m_mode; }
    bool PerTrip() const { return m_perTrip; }

    // Writes the ARCBON record of the docket just printed (the print-script
    // lines since the last mark; the mark stays).
    void ArchiveDeliveryDocket();

private:
    // One copy of the current order's docket; false when it printed nothing.
    bool PrintCopy(std::vector<delivery_dockets::TDocketCart> &carts);
    void PrintIncrementalCarts(std::vector<delivery_dockets::TDocketCart> &carts, bool &printed);
    void PrintLines(bool &printed);
    void AddLineTotals(double carts, double layers, double third, double packages, double pieces);
    bool LineOnThisLocation() const;

    delivery_dockets::TDocketArchiveTexts m_archive;
    QString m_orderKey;
    double m_carts = 0;
    double m_layers = 0;
    double m_third = 0;
    double m_packages = 0;
    double m_pieces = 0;
    int m_mode = 1;
    bool m_perTrip = false;
};

void BindDeliveryDocketPrint();
