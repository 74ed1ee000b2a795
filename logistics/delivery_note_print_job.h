#pragma once

// TAvbrfDruk: the one job behind every action on auction delivery notes. By
// its mode it prints numbered letters for a selection of orders (to the
// printer, the screen or a PDF file), reprints copies, or hands printed
// letters, delete messages and Decorum deletions to the sender
// (TAvbrfVerzender).
//
// A print run walks the company's locations (BEDRFLOC) and the selected
// orders; per order it checks the order and the auction settings, takes the
// print lock "AVBRF:" + auction for printer output (retrying for 60 seconds),
// checks the stock of letter numbers (fetching a series for FH and VRM), and
// builds the order's letters from its carts (BuildLettersOfOrder). The
// letter numbers are final once taken; the carts, order lines and the order
// are stamped only at the end, after "Zijn alle brieven goed afgedrukt?"
// ("Nee" stamps nothing and says so in the processing log). A copy run takes
// no numbers and stamps nothing; a screen run takes no lock, no numbers and
// stamps nothing.
//
// The job is logic only: the window that shows its output menu and preview
// calls DoeAfdruk with the chosen kind. Window thread only.

#include "core/lists.h"
#include "logistics/delivery_note.h"
#include "logistics/delivery_note_assembly.h"
#include "logistics/delivery_note_sender.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class TDbList;
class TDbfTb;
class TFrmlDrkr;
struct TDeliveryNotePrintRun;

// The job's modes.
namespace avbrf_mode {
inline constexpr int kMenu = 1;
inline constexpr int kQueue = 3;
inline constexpr int kDeleteOne = 4;
inline constexpr int kDeleteList = 6;
inline constexpr int kPrintNow = 10;
inline constexpr int kImportPrint = 11;
inline constexpr int kImportDelete = 12;
inline constexpr int kImportDecorumDelete = 13;
inline constexpr int kPreviewNow = 15;
inline constexpr int kExitCheckPrint = 16;
inline constexpr int kQueueOrder = 17;
inline constexpr int kImportPrintNoSend = 18;
} // namespace avbrf_mode

// Output kinds of DoeAfdruk.
inline constexpr int kAvbrfScreen = 1;
inline constexpr int kAvbrfPrinter = 2;
inline constexpr int kAvbrfCopy = 3;

// What the job asks of its surroundings; tests replace the clock and the
// sender.
struct TAvbrfDrukServices {
    // The lock routine (mode 1 take, 2 release); LockWorkstationItem with
    // the job's own window id when empty.
    std::function<bool(const QString &item, int mode)> lock;
    // Waits (processing messages); WaitSeconds when empty.
    std::function<void(double seconds)> wait;
    // Milliseconds on a monotonic clock; QElapsedTimer when empty.
    std::function<qint64()> clockMs;
    // The busy window's mill.
    std::function<void(double step)> turnMill;
    // Runs the sender over the list; TAvbrfVerzender when empty.
    std::function<void(const TAvbrfVerzendInfoList &list, int mode)> send;
    // The window's Esc: polled between orders and carts; true stops the run.
    std::function<bool()> abortRequested;
    // How long the print lock is retried.
    int lockTimeoutSeconds = 60;
};

// The EKT message (the FlorEcom clock message) of an order whose delivery
// notes were sent: kind 1 after a print, 2 after queueing (mode 17). The
// FlorEcom part installs it; empty when that part is not in this build.
using TDeliveryNoteEktHook =
    std::function<void(QObject *owner, int kind, const QString &companyNumber, const QString &orderNumber)>;
TDeliveryNoteEktHook &DeliveryNoteEktHook();

// The numbers a run of `carts` carts needs: carts x 1.5, halves to even.
int DeliveryNoteNumbersNeeded(int carts);

// The print lock item of an auction.
QString DeliveryNotePrintLockItem(const QString &auctionCode);

class TAvbrfDruk {
public:
    // orderKeys: company number (3) + order number (6), in the order of
    // selection; cartFilter: KARBEL cart numbers, empty for all carts;
    // answers: item 60 "J" queues the printed letters, item 99 "J" shows
    // printed batches on a preview, items 1-3 and the whole list for the
    // delete modes.
    TAvbrfDruk(QObject *window, const QString &printerText, const QStringList &cartFilter,
               const QStringList &orderKeys, int mode, const TStrList &answers, const QString &caption,
               TAvbrfDrukServices services = {});
    ~TAvbrfDruk();
    TAvbrfDruk(const TAvbrfDruk &) = delete;
    TAvbrfDruk &operator=(const TAvbrfDruk &) = delete;

    // What the constructor of the window does after building: a send mode
    // sends; modes 10, 11, 16, 18 print on the printer and 15 on the screen.
    // False when the tables could not be opened, and when the mode's work
    // did not happen: a send that was stopped or wrote none of the letters
    // it was given, a print run that printed (or showed) no letter, was
    // cancelled, or whose letters were not stamped, sent or exported as the
    // mode asks (RunSucceeded). A mode that shows the output menu answers
    // true once the menu is up.
    bool Start();
    // The part of Start before any run: the tables, and for the print modes
    // the layout printer. False when the tables could not be opened.
    bool Prepare();
    // The kind the mode prints at once with (2 printer, 1 screen), 0 for a
    // mode that shows the output menu or sends.
    int ImmediateOutputKind() const;
    static bool IsSendMode(int mode);
    // The modes that show the output menu first.
    bool ShowsOutputMenu() const;

    // The print step: 1 screen, 2 printer, 3 copy on the printer.
    void DoeAfdruk(int kind);
    // A printer run goes into this PDF file instead of a printer.
    void SetPdfFile(const QString &fileName);
    // Stops a busy run at its next check.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }

    bool CheckNumberStock(const QString &auctionCode, const QString &letterTypeCode, int carts,
                          const QString &companyNumber);
    void CheckMinimumStock(const QString &auctionCode, const QString &letterTypeCode, const QString &companyNumber);
    void BuildSendList(TAvbrfVerzendInfoList &list);
    // False when the sender was stopped, or was given letters and wrote no
    // file for them.
    bool SendLetters();
    // Whether the last DoeAfdruk did its whole work: letters printed (or
    // shown) and not cancelled; for a printer run that is not a copy also
    // every line and cart stamped, the letters sent when the run sends, and
    // the export file written when the company has an export folder.
    bool RunSucceeded() const;

    // The letters of one order: walks its carts (KARBEL on cart number),
    // places each cart that takes part and prints every finished letter,
    // appending its commit lines.
    void BuildLettersOfOrder(const QStringList &orderRecord, bool copyRun, bool firstPass,
                             const QString &passLocation, const QString &letterTypeCode,
                             const QString &locationLetter, const QString &auctionCode);

    // ---- state, for the window and tests ----
    int Mode() const { return m_mode; }
    int OutputKind() const { return m_outputKind; }
    bool CopyPrint() const { return m_copyPrint; }
    bool Busy() const { return m_busy; }
    // The letters printed (or shown) by the last run.
    int LettersPrinted() const { return m_lettersPrinted; }
    // The selected orders that got no letter in the last run, each as
    // "Order 7: " and why, also when others did.
    QStringList NotPrinted() const;
    const TStrList &CommitList() const { return m_commitList; }
    const TStrList &Answers() const { return m_answers; }
    TFrmlDrkr *Printer() const { return m_printer.get(); }
    // The script file of the last screen run (the preview's).
    QString ScriptFileName() const;

private:
    bool OpenTables();
    TDbfTb *Table(int id) const;
    void ReadOrderHeader(const QStringList &orderRecord, const QString &locationLetter, const QString &auctionCode);
    bool TakePrintLock(const QString &item);
    void PrintOrder(const QStringList &orderRecord, bool firstPass, const QString &passLocation, bool &warned);
    void Commit();
    void CommitCartLine(TDbfTb &carts, const QString &line);
    // False, with the line left as it was, when its record could not be put
    // in edit state (another workstation holds it beyond the retries).
    bool CommitOrderLine(TDbfTb &carts, const QString &line);
    void FlushLetter(bool final, bool decided);
    void GlyphMessage(bool firstPass, int kind, const QString &text);
    // Keeps why an order gave no letter, for the message of a run that
    // printed none.
    void NoteNotPrinted(const QString &orderNumber, const QString &reason);
    // Keeps the first reason an order of the selection gave no letter.
    void NoteReason(const QString &orderKey, const QString &reason);
    // A refusal of the order checks: the message of the first pass, and the
    // reason.
    void RefuseOrder(bool firstPass, const QString &orderKey, const QString &text);
    // Takes over the window's Esc; true when the run is to stop.
    bool Stopped();

    QObject *m_window = nullptr;
    QString m_printerText;
    QStringList m_cartFilter;
    QStringList m_orderKeys;
    int m_mode = 0;
    TStrList m_answers;
    QString m_caption;
    TAvbrfDrukServices m_services;
    int m_lockWindowId = 0;
    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TFrmlDrkr> m_printer;
    std::unique_ptr<TDeliveryNotePrintRun> m_run;
    QString m_pdfFile;

    int m_outputKind = kAvbrfScreen;
    bool m_copyPrint = false;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_runFlag = true;
    bool m_printNotLocal = false;
    int m_lettersPrinted = 0;
    // The commit of the last run wrote every stamp and did the sending and
    // the export its mode asks.
    bool m_committed = false;
    QStringList m_notPrinted;
    // Per order key of the last run: the first reason it gave no letter,
    // and the orders that got one.
    QHash<QString, QString> m_orderReasons;
    QStringList m_ordersWithLetters;
    TStrList m_commitList;

    // The order being printed.
    QString m_companyNumber;
    QString m_orderNumber;
    QString m_orderKey;
    QString m_supplierRelation;
    QString m_adminNumber;
    QString m_layoutCode;
    QString m_letterTypeCode;
    QString m_printerNumber;
    QString m_auctionCode;
    QString m_locationLetter;
    QString m_filterCartNumber;
    TAanvoerbrief m_letter;
    TLetterAssembly m_assembly;
    TCartDecision m_lastDecision = TCartDecision::None;
};

// Installs the job where the order routines and the order lines window
// start it: the print, preview and queue actions of the order lines window
// (modes 10, 15, 17), the delete messages of the order routines (4, 6) and
// of the sales-order import (12, 13), the printing and queueing of the
// orders the receive pass imported (11, 18, 3; imported_orders_print.h), and
// the LOCBLOC look-up of the delivery-note overview.
// The preview needs a window: `openPreview` (the window part's) opens the
// job in one; without it the preview says that it is not available here.
// `openPrint` (the window part's) runs the print at once in a busy window of
// its own, with the printer selection as printer text; without it the print
// runs without a window.
using TOpenDeliveryNotePreview
    = std::function<bool(QObject *owner, const QStringList &orderKeys, const TStrList &answers, const QString &caption)>;
using TOpenDeliveryNotePrint = std::function<bool(QObject *owner, const QStringList &orderKeys, const TStrList &answers,
                                                  const QString &caption, const QString &printerText)>;
void InstallDeliveryNoteJobs(TOpenDeliveryNotePreview openPreview = {}, TOpenDeliveryNotePrint openPrint = {});
