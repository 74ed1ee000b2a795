#pragma once

// TOvztmMut: the selection window of the per-m2 reports, on the single
// record of OVZTM2, opened by the main window's "&Koper- en
// teeltopbrengst per m2" (kind 1) and "&Teelt weektotalen overzicht per m2"
// (kind 2). "Verder" checks every field, stores the record and starts the
// report of the kind with the field texts as answers: kind 1
// TDrukOpbrTltM2, kind 2 TDrukOpbrTltM2WeekTot with the crop and product
// selections of fields 8 and 17 (none selected: all). A second "Verder"
// while that report's window is open brings it to the front. The stored
// record is not read back: every window starts from the defaults. The rules
// of the fields are in reports/analysis/per_m2_selection.h.
//
// Window thread only. The worker is owned by its window; it owns the two
// selection tables, which the weekly report it started borrows.

#include "windows/ui/record_edit.h"

#include <QPointer>

#include <memory>

class TRcSlTb;

class TOvztmMut : public TAlgMut {
    Q_OBJECT
public:
    TOvztmMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int kind, const QString &caption);
    ~TOvztmMut() override;

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void EnterField(int field) override;
    bool WriteRecord() override;
    void Save() override;

    // Starts the report of the window's kind, or brings the one started
    // before to the front; false when it could not be made.
    bool StartPerM2Report();

    int Kind() const { return m_kind; }
    bool LocationAreaOpen() const { return m_field5Open; }
    TAlgChldVen *ReportWindow() const { return m_reportWindow.data(); }
    TRcSlTb *CropSelection() const { return m_crops.get(); }
    TRcSlTb *ProductSelection() const { return m_products.get(); }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, const QString &caption);
    TRcSlTb *Selection(int field);
    void SetLocationAreaOpen(bool open);
    QStringList FieldTexts();

    int m_kind = 1;
    bool m_field5Open = false;
    std::unique_ptr<TRcSlTb> m_crops;
    std::unique_ptr<TRcSlTb> m_products;
    QPointer<TAlgChldVen> m_reportWindow;
};
