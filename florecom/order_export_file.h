#pragma once

// TFEOrderExportToFile: with package option 62 "J" the received FlorEcom
// orders are handed to another program instead of being converted here: at
// the end of every processing pass each order not yet exported (FEORD 38
// "N") of the current company is appended to three fixed-width files in the
// company's import/export folder, and marked exported ("J"):
//
//   VERKOOPORDERS.TXT    one sales-order record per group of lines with the
//                        same auction (FEORDR 82), date (91) and time (79)
//                        and seller, numbered from the company counter "FXO"
//   ORDERREGELS.TXT      one record per received line
//   SORTEERKENMERKEN.TXT one record per characteristic of a line
//
// The widths of every field are in order_export_file.cpp beside the code
// that writes them; each record is one line ended by CR LF (Windows-1252).
// The files are appended to through TFileVVLen, which keeps them out of
// sight under a work name while the export writes and puts them back whole.
// The records of all orders are made first and written together; the orders
// are marked only when all three files are written and back in place. A
// failed write (a full disk) puts the three files back as they were and
// marks nothing: "Export mislukt. Exportbestanden konden niet worden
// geschreven." in the message log. The three go back all or none: when one
// cannot be put back (a folder of its name in the export folder), the others
// go back as they were, nothing is marked and the message log has "Export
// mislukt. Exportbestanden konden niet worden teruggezet.".
// Every line of every unexported order is written, whatever its status. A
// number that does not fit its field is written as 0.
//
// Window thread only; runs inside the processor's pass.

#include "core/invisible_busy_task.h"
#include "core/tables/table_list.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QObject;
class TFileVVLen;

class TFEOrderExportToFile : public TInvisibleBzg {
public:
    // Opens BEDRF, FEORD, FEORDR, FEORDS, FEORDRC, RELATIE and PROD; throws
    // std::runtime_error with the Dutch text when they cannot be opened.
    TFEOrderExportToFile(QObject *owner, bool *stopFlag, int kind, const QString &caption);
    ~TFEOrderExportToFile() override;

    // Exports the current company's unexported orders.
    void Run();

    // Auction code (6) and location (1) of a line's auction identity.
    static QString MapAuctionIdentity(const QString &identity);

private:
    struct TFiles;
    struct TRecord;
    void ExportOrder(TFiles &files);
    void WriteSalesOrderRecord(TFiles &files, const TRecord &record);
    void WriteOrderLineRecord(TFiles &files, const TRecord &record, int lineNumber, const QStringList &codes,
                              const QStringList &values);
    void WriteCharacteristicRecord(TFiles &files, const TRecord &record, int lineNumber);
    int FindExportIndex();
    TDbfTb *Table(int id) const;

    QObject *m_owner = nullptr;
    bool *m_stopFlag = nullptr;
    TDbList m_tables;
    QString m_company;
};

// Installs the export as the pass step that runs after every pass when
// package option 62 is "J".
void InstallFeOrderFileExport();
