#pragma once

// The revenue overview jobs "Overzicht Opbrengst uit selectie": the current
// one, TDrukOpbrSelVenNw (archive, day statements and invoice orders), and
// the older one, TDrukOpbrSelVen (archive and the order compiler), which
// package switch 38 "J" chooses. Both run the one engine of
// reports/analysis/revenue_overview.h; they differ in their sources, the
// work-field widths, the crop line of the description, the workstation copy
// of output kind 4 and the text shown when no workbook can be made.
//
// Output menu: 1 "Overzicht op Scherm", 2 "Afdrukken " + title, and, when
// the layout's Excel template exists, 3 the workbook saved in the company's
// export folder under the selection's description and 4 the workbook left
// for the user to save. Printed output follows the layout "OVZSAMENST" with
// the selection's layout code: sections 10 (each description line), 4
// (column heading), 2 (group header, or a group shown as one line), 6
// (detail and comparison-only lines), 8 (continuation), 9 (end of a group
// of one line), 7 (group total), 11 (subtotal) and 5 (grand total, closing
// section), with the program values of each as the engine's figures.
//
// StartRevenueOverview is what the overview selection editor calls after a
// save: it reads the OVERZK record and opens the job in a child window of
// the main window.
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"
#include "reports/analysis/revenue_overview.h"

#include <QPointer>

#include <memory>

class IExcelExporter;
class TAlgChldVen;

class TRevenueOverviewJob : public TDrukAlgemeen {
    Q_OBJECT
public:
    TRevenueOverviewJob(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                        revenue_overview::TRevenueSources sources);
    ~TRevenueOverviewJob() override;

    void DoeAfdruk(int outputKind) override;
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht Opbrengst uit selectie"); }
    void Prepare() override;
    QString GetFormCode() const override { return QStringLiteral("OVZSAMENST"); }
    QString GetLayoutCode() const override { return Answers().value(24).left(3); }

    // The Excel template of the layout (trimmed INSTEL text; empty for
    // "ORC") and whether it exists (as named or as its .xlsx).
    const QString &TemplateFile() const { return m_template; }
    bool TemplateExists() const;
    // The workbook saved by the last run of kind 3 or 4 (tests).
    const QString &SavedWorkbook() const { return m_savedWorkbook; }
    // The exporter a run of kind 3 or 4 writes to; tests hand one in.
    void SetExporterForTest(std::shared_ptr<IExcelExporter> exporter) { m_testExporter = std::move(exporter); }

protected:
    revenue_overview::TRevenueTables JobTables() const;
    bool IsOlder() const { return m_sources == revenue_overview::TRevenueSources::Older; }

private:
    bool SetUpExporter(int outputKind, const revenue_overview::TRevenueOverviewRun &run);
    void SaveWorkbook(int outputKind);

    revenue_overview::TRevenueSources m_sources;
    QString m_template;
    QString m_savedWorkbook;
    std::shared_ptr<IExcelExporter> m_exporter;
    std::shared_ptr<IExcelExporter> m_testExporter;
};

class TDrukOpbrSelVenNw : public TRevenueOverviewJob {
    Q_OBJECT
public:
    TDrukOpbrSelVenNw(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers);

    void CollectDayStatementRevenue(const revenue_overview::TStep &step, const TStrList &selection, TDbfTb &work,
                                    revenue_overview::TRevenueLists &lists);
    void CollectOrderRevenue(const revenue_overview::TStep &step, const TStrList &selection, TDbfTb &work,
                             revenue_overview::TRevenueLists &lists);
};

class TDrukOpbrSelVen : public TRevenueOverviewJob {
    Q_OBJECT
public:
    TDrukOpbrSelVen(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers);
};

// Opens the revenue overview of the OVERZK record with that overview number
// in a new child window of mainWindow: the older job when package switch
// 38 is "J". While the window of an earlier call for the same editor
// (maker) still lives, it is brought to the front instead. Null, with a
// message, when the record is not there.
TAlgChldVen *StartRevenueOverview(QWidget *mainWindow, const QString &overviewNumber, QWidget *maker = nullptr,
                                  const QString &caption = QString(), int top = -1);
