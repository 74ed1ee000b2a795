#pragma once

// The sticker print run TRaapAflvKarStickDruk ("Raap-, Aflever-, Kar- en of
// Transportstickers"): the pick, delivery, cart and transport stickers of
// the carts of a set of orders, one sticker per cart and kind with a line
// per cart part, in the order of the entry lists (orders/sticker_lists.h).
//
// The stickers of each registration code of REGCD go to the printer, or the
// external fax number, of the company location the code belongs to; the
// entries with a blank first registration code print in the first pass
// (the blank code). Output kinds: 1 screen (one preview of everything), 2
// printer (one print job per kind and registration code, on the location's
// sticker printer at a location that is not a production one), 3 fax: by
// the fax command (one fax per kind and registration code), by printing to
// the fax printer with the number in value 15 ("QPF"), or by mail through
// the fax gateway ("EFX"): each sticker one workbook and outbox message
// (orders/sticker_fax_workbook.h). A location without an external fax
// number gets the stickers on the layout's printer instead.
//
// Answers: 63, 64, 65 and 84 "J" choose pick, delivery, cart and transport
// stickers; 86 the reprint rule (orders/sticker_print_rules.h); 92 the sort
// mode; 100 "N" skips the first transport entry of a pass.
//
// After a run to paper or fax the printed quantities are written (ORDREG 62
// pick, 64 delivery, 63 cart, ORDER 67 transport); the screen writes
// nothing. A sticker faxed by mail has its quantities written only once its
// workbook and envelope stand in the send folder: a fax that could not be
// put ready leaves its lines to be printed again.
//
// Window thread only; the job's window owns the job.

#include "orders/sticker_fax_workbook.h"
#include "orders/sticker_lists.h"
#include "orders/sticker_print_rules.h"
#include "printing/jobs/general_document.h"

#include <memory>
#include <vector>

class TRaapAflvKarStickDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    // done: the order-lines window's notification, called when the job goes.
    TRaapAflvKarStickDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                          const QStringList &answers, std::unique_ptr<TDbfTb> selection, TDoneCallback done = {});
    ~TRaapAflvKarStickDruk() override;

    static constexpr int kScreenKind = 1;
    static constexpr int kPrinterKind = 2;
    static constexpr int kFaxKind = 3;

    void DeclareTables() override;
    QString GetTitle() const override;
    QString GetFormCode() const override { return QStringLiteral("RAKSTICKER"); }
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    void DoeAfdruk(int outputKind) override;

    // The order-lines window forgets itself when it goes first.
    void ClearOrderLinesCallback() { m_done = {}; }

    // The lists of the last run (tests).
    const stickers::TStickerLists &Lists() const { return m_lists; }
    // Outbox messages put ready in the last run.
    int FaxesPutReady() const { return m_faxesReady; }

private:
    // A printed quantity to write once its sticker counts as sent.
    struct TQuantityWrite {
        bool order = false; // ORDER 67, else an ORDREG field
        QString key1;
        QString key2;
        int field = 0;
        double value = 0;
    };

    void RegistrationCodePass(const QString &code);
    void KindPass(stickers::TStickerKind kind, const QString &code);
    bool OpenStickerOutput(const QString &layoutCode);
    void CloseSticker();
    void CloseKindOutput();
    void EndOutput();
    void SetStickerValues(const stickers::TStickerEntryParts &entry, stickers::TStickerKind kind, const QString &code);
    void PrintPick(const stickers::TStickerEntryParts &entry);
    void PrintDeliveryOrCart(const stickers::TStickerEntryParts &entry, stickers::TStickerKind kind);
    void PrintTransport(const stickers::TStickerEntryParts &entry);
    void PickLineRows(bool dRegel);
    void MutationRows();
    void StartStickerCount();
    // REGCD field 3 of the entry's code, blank when the code has no record.
    QString CodeDescription() const;

    bool FindEntryLine(const stickers::TStickerEntryParts &entry);
    void PositionLine(const QString &orderKey, const QString &lineNumber);
    void PositionEntryRecords(const stickers::TStickerEntryParts &entry, const QString &code);
    void NoteQuantity(const TQuantityWrite &write);
    void WriteQuantity(const TQuantityWrite &write);
    void WritePendingQuantities();

    bool FaxWorkbookMode() const { return m_workbookMode; }
    bool PrepareWorkbook();
    bool SendWorkbook();
    void ShowFailure(const QString &text, const QString &reason, double seconds);

    bool ToPaperOrFax() const { return OutputKind() >= kPrinterKind; }

    stickers::TStickerLists m_lists;
    std::unique_ptr<TFilterLstSplitter> m_splitter;
    stickers::TStickerFaxWorkbook m_workbook;
    std::vector<TQuantityWrite> m_pendingWrites;
    QStringList m_codes;
    QString m_faxMethod;
    QString m_resolution;
    QString m_printer; // P of the pass
    QString m_faxNumber; // F of the pass
    QString m_openFormCode;
    QString m_openLayoutCode;
    QString m_remarks;
    QString m_stickerLine; // the line the sticker counter counts
    stickers::TPreviousEntry m_previous;
    QString m_previousOrderKey;
    QString m_previousLine;
    QString m_currentOrderKey;
    QString m_currentLine;
    int m_mode = 3;
    int m_stickerCounter = 1;
    int m_transportCounter = 0;
    int m_faxesReady = 0;
    bool m_workbookMode = false;
    bool m_outputOpen = false;
    bool m_startPending = true;
    bool m_codeChange = false;
    bool m_skipFirstTransport = false;
    bool m_atProduction = false;
    bool m_codeFound = false;
};

// Starts the sticker run over the selected orders in a job window of its
// own; none when it could not start.
TAlgChldVen *StartStickerPrintRun(QObject *opener, const QString &caption, const QStringList &answers,
                          std::unique_ptr<TDbfTb> selection, TDrukAlgemeen::TDoneCallback done = {});

// The order lines window's "stickers": the run over the window's order with
// the answers of the sticker preferences (a blank reprint rule is "A"); the
// window's notification is called when the run goes, and the window is told
// the run's job window. Installed as the order lines' sticker job; other jobs go to the hook
// installed before it.
void InstallOrderStickerJob();
