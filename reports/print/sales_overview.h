#pragma once

// The sales overviews per relation (TDrukOpbrSelRel, question-window
// function 6), product (TDrukOpbrSelPrd, 7), VBN product
// (TDrukOpbrSelVBNPrd, 8) and registration code (TDrukOpbrSelRegCd, 29):
// the sales of a period, gathered and totalled by TSalesOverviewRun
// (sales_overview_run.h), on the screen, on the printer (form codes
// "OV_V_REL", "OV_V_PROD", "OV_V_VBNP" and "OV_V_RC", layout "ALG") or
// exported into a workbook made from the member's template (INSTEL fields 38
// to 41), saved in the company's import and export folder under the
// template's file name. The export entry is on the menu only when the
// template exists; with package switch 50 "J" the export goes through the
// grid exporter instead.
//
// Print: program values 1 the time of the run, 2 and 3 the period as
// entered, 4 the split, 5 the date kind; per line 6 to 13 (period, name,
// sales method, auction, empty, quantity, price, amount) and section 2;
// section 6 per group (the group's relation, product or VBN product is the
// current record), 7 after a period subtotal, 8 after a group total, 9
// after the grand total, all three with 11 to 13; closing section 5. The
// registration-code overview adds value 14 (the code), sections 10 or 11
// after each subtotal (15 and 16 the figures per square metre) and section
// 12 after the grand total (17 and 18 per square metre of the company's
// surface, 19 that surface).
//
// An export never writes over its own template: with the export folder the
// template's folder the export is refused with a message, and an old
// export that cannot be removed stops the export before anything is
// written.
//
// The product selection is the job's (it goes back to the question window
// when that window has none); the relation selection stays the question
// window's, which outlives the job. Window thread only.

#include "dataforms/excel_exporter.h"
#include "printing/jobs/general_document.h"
#include "reports/print/sales_overview_run.h"

#include <QStringList>

#include <memory>

class TRcSlTb;

class TExpExcelDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TExpExcelDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind, TRcSlTb *relationSelection, std::unique_ptr<TDbfTb> productSelection);
    ~TExpExcelDruk() override;

    void Prepare() override;
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    void DoeAfdruk(int outputKind) override;

    const QString &TemplateFileName() const { return m_templateFile; }
    // The exporter of the last export run (kept until the next one).
    IExcelExporter *Exporter() const { return m_exporter.get(); }
    // The workbook the last export run saved; empty when it saved none.
    const QString &SavedWorkbook() const { return m_savedWorkbook; }
    // Where an export goes when the company has no export folder: the
    // workbook is saved there and opened for the user to save.
    static void SetUnsavedWorkbookFolder(const QString &folder);

protected:
    virtual TSalesOverviewMember Member() const = 0;
    // The INSTEL field of the member's template.
    virtual int TemplateSettingField() const = 0;
    // The title of the export's first row.
    virtual QString ExportTitle() const = 0;
    // The glyph of the two export messages: 3 error, 2 warning.
    virtual int ExportGlyph() const { return 2; }

    std::shared_ptr<IExcelExporter> m_exporter;
    int m_nextRow = 1;
    QString m_templateFile;

private:
    class TPrintOutput;
    class TExportOutput;

    bool PrepareExport(QString &exportFile);
    void FinishExport(const QString &exportFile);
    void PrintHeading();
    void ExportHeading();
    bool TemplateExists() const;

    TRcSlTb *m_relationSelection = nullptr;
    QString m_savedWorkbook;
};

class TDrukOpbrSelRel : public TExpExcelDruk {
    Q_OBJECT
public:
    using TExpExcelDruk::TExpExcelDruk;
    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verkopen per Relatie"); }
    QString GetFormCode() const override { return QStringLiteral("OV_V_REL"); }

protected:
    TSalesOverviewMember Member() const override { return TSalesOverviewMember::Relation; }
    int TemplateSettingField() const override { return 38; }
    QString ExportTitle() const override { return QStringLiteral("Overzicht Verkopen per Relatie"); }
    int ExportGlyph() const override { return 3; }
};

class TDrukOpbrSelPrd : public TExpExcelDruk {
    Q_OBJECT
public:
    using TExpExcelDruk::TExpExcelDruk;
    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verkopen per Product"); }
    QString GetFormCode() const override { return QStringLiteral("OV_V_PROD"); }

protected:
    TSalesOverviewMember Member() const override { return TSalesOverviewMember::Product; }
    int TemplateSettingField() const override { return 39; }
    QString ExportTitle() const override { return QStringLiteral("Overzicht Verkopen per Product"); }
};

class TDrukOpbrSelVBNPrd : public TExpExcelDruk {
    Q_OBJECT
public:
    using TExpExcelDruk::TExpExcelDruk;
    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verkopen per VBN Product"); }
    QString GetFormCode() const override { return QStringLiteral("OV_V_VBNP"); }

protected:
    TSalesOverviewMember Member() const override { return TSalesOverviewMember::VbnProduct; }
    int TemplateSettingField() const override { return 40; }
    QString ExportTitle() const override { return QStringLiteral("Overzicht Verkopen per VBN Product"); }
};

class TDrukOpbrSelRegCd : public TExpExcelDruk {
    Q_OBJECT
public:
    using TExpExcelDruk::TExpExcelDruk;
    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verkopen per Registratiecode"); }
    QString GetFormCode() const override { return QStringLiteral("OV_V_RC"); }

protected:
    TSalesOverviewMember Member() const override { return TSalesOverviewMember::RegistrationCode; }
    int TemplateSettingField() const override { return 41; }
    QString ExportTitle() const override { return QStringLiteral("Overzicht Verkopen per Registratiecode"); }
};

// The message of an export refused because it would replace its template.
QString ExportOverTemplateText();
