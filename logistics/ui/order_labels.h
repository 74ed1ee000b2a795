#pragma once

// The two label jobs on the label printer (ETIKS layouts), each with the
// output menu "Overzicht op Scherm", "Afdrukken <title>" and "PDF <title>"
// (a PDF file: SetPdfFile, else asked for, or the temporary folder in a
// batch run). Kind 1 previews, the others print.
//
// TEEGPlPaspEtikDruk ("EEG plantenpaspoort", label "EEGPLPASP"): answer 48
// labels (one on the screen) with values 1 to 3 the answers 45 to 47 and 4
// the company's plant-passport registration (BEDRF field 63).
//
// TOrdProdEtikDruk ("Order-productetiketten", label "PRODETIKET"): the
// product labels of the lines of order answer 49, each line on the label
// layout of its ORDREG field 59 (a blank code prints nothing). Answer 50
// "F" one label per package, "S" one per piece, else one per line; answer
// 86 "N" only what was not labelled yet (ORDREG field 61), and a line with
// nothing left is passed over. A run to the printer or a PDF records the
// line's whole quantity as labelled (field 61 := field 13); the screen
// records nothing. Values: 1 the count text and 2 the EAN barcode text on
// layout "ALG" only, 3 the line's sort characteristic "S01" (each blank
// when the line has none); the country layouts get picture 1 (the country
// picture) and 2 to 5 the digits of the delivery year and week
// ("PICTURES/<digit>.bmp" under the data directory); a picture file that
// does not exist is passed over.
//
// The question window starts them; the order-lines window starts the
// second with its refresh as done callback. Window thread only; the job's
// window owns the job.

#include "printing/jobs/print_job.h"

#include <functional>
#include <map>
#include <vector>

class QWidget;

class TLabelJob : public TAlgDruk {
    Q_OBJECT
public:
    TLabelJob(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption, const QStringList &answers,
              quint16 kind);
    ~TLabelJob() override;

    // Opens the tables, makes the label printer and shows the menu; false
    // when the window closed (a table could not be opened).
    bool Start();
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    void SetPdfFile(const QString &fileName) { m_pdfFile = fileName; }

protected:
    virtual QString Title() const = 0;
    virtual std::vector<int> TableIds() const = 0;
    // Brackets a run: busy state, output file and layout; false when the
    // run cannot start (the menu comes back).
    bool BeginRun(int outputKind, const QString &labelCode);
    void EndRun();

    QString m_pdfFile;
};

class TEEGPlPaspEtikDruk : public TLabelJob {
    Q_OBJECT
public:
    TEEGPlPaspEtikDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                       const QStringList &answers, quint16 kind = 1);
    void DoeAfdruk(int outputKind) override;

protected:
    QString Title() const override { return QStringLiteral("EEG plantenpaspoort"); }
    std::vector<int> TableIds() const override;
};

class TOrdProdEtikDruk : public TLabelJob {
    Q_OBJECT
public:
    using TDone = std::function<void(QWidget *orderLinesWindow)>;

    TOrdProdEtikDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                     const QStringList &answers, quint16 kind = 1, TDone done = {},
                     QWidget *orderLinesWindow = nullptr);
    ~TOrdProdEtikDruk() override;
    void DoeAfdruk(int outputKind) override;
    // The order-lines window closed first: no call back to it.
    void ClearOrderReference();

    // Labels printed per line in the last run (line number -> count).
    const std::map<QString, int> &LabelCounts() const { return m_counts; }

protected:
    QString Title() const override { return QStringLiteral("Order-productetiketten"); }
    std::vector<int> TableIds() const override;

private:
    void LoadPictures(const QString &layoutCode, const QString &deliveryYmd);

    TDone m_done;
    QWidget *m_orderLinesWindow = nullptr;
    std::map<QString, int> m_counts;
};

// The label count of an order line, and the count text of layout "ALG":
// mode "F" per package, "S" per piece, else one per line; onlyRemaining
// (answer 86 "N") counts what is not labelled yet. Halves round away from
// zero.
struct TProductLabelCount {
    int count = 0;
    QString text;
};
TProductLabelCount ProductLabelCount(const QString &mode, bool onlyRemaining, double piecesPerPackage,
                                     const QString &piecesPerPackageText, double packages,
                                     const QString &packagesText, double totalPieces, double labelled);

// The product labels of an order after the order lines' stickers: with the
// sticker preference 133 "J" the job for the order (answer 49 the order
// number, 50 the preference 132, 86 the preference 134) in a job window of
// its own, done called with the order-lines window when the job goes;
// otherwise done at once. The job's window, none when none started.
TAlgChldVen *StartOrderProductLabels(QWidget *orderLinesWindow, const QString &orderNumber, const QString &caption,
                                     TOrdProdEtikDruk::TDone done);

// Installs StartOrderProductLabels as the order lines window's product-label
// job (OrderNeighbourServices, orders/order_neighbours.h), with the window's
// going first making the job forget it (ClearOrderReference).
void InstallOrderLinesProductLabels();
