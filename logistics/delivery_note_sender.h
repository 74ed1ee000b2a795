#pragma once

// TAvbrfVerzender: turns the printed delivery notes of a print run into
// electronic delivery notes. Per auction (VEILING in key order) it groups the
// letters of each request into FLOWAV interchanges (edi/flowav_writer.h),
// written as outbox files into the company's EDI send folder; it stamps the
// sent letters, their carts and order lines "K" with the time and the file
// that carries them, then writes the Decorum files (edi/decorum_file.h) and
// hands each sent order to the central-mailbox export. In a delete mode (4,
// 6, 12) it writes delete messages (BGM function "3", the "Pending" subfolder
// with package switch 61) and gives the letters their blank status back;
// mode 13 writes only the Decorum files, as deletions.
//
// An interchange normally spans one request; it stays open across requests
// while a direct-sales request ends on a line of kind "P". An interchange
// still open at the end of an auction is closed and written then, so no
// letter is left in an interchange that never reaches a file. Letters are
// stamped only once the file that carries them has been written; a request
// whose file could not be written keeps its status and gets a line in the
// message log.
//
// A send run ends with a line in the message log that says how many letters
// it queued for the mail program, also when that is none, so a clerk who
// queued an order knows whether anything will leave.
//
// The sender does all its work in its constructor, on the window thread.

#include "edi/flowav_content.h"
#include "logistics/delivery_note_photos.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDbList;
class TDbfTb;
class TFlowavEdiMkr;

// One delivery note or order to send.
struct TAvbrfVerzendInfo {
    QString companyNumber;  // ORDER 1, 3 characters
    QString orderNumber;    // ORDER 2, 6 characters right-aligned
    QString letterNumber;   // 6 characters; empty in mode 13
    QString letterSequence; // KARBEL 10; only in the delete requests of modes 4 and 6
    QString auctionKey;     // ORDER 13: auction code (6) + location letter
    QString OrderKey() const { return companyNumber + orderNumber; }
};
using TAvbrfVerzendInfoList = std::vector<TAvbrfVerzendInfo>;

// One letter of a request.
struct TBriefVerzendInfo {
    QString letterNumber;   // KARBEL 9
    QString letterSequence; // KARBEL 10
    int packageCount = 0;
};

// What the sender leaves to other parts of the program.
struct TAvbrfSenderServices {
    // The central-mailbox export of a sent order; nothing without one.
    std::function<void(const QString &companyNumber, const QString &orderNumber)> exportToCentralMailbox;
    // Sends the photo of a letter to the auction's image service (a letter
    // with an image reference, references sent): true when the service has
    // it, now or from before. The letter carries the reference only then;
    // without a service no letter carries one.
    std::function<bool(const TLetterPhoto &photo)> sendPhoto;
    // The busy window's turning mill.
    std::function<void()> busyMill;
    // Observers of the written delivery notes (the sales check).
    std::function<void(const TFlowavPartij &letter)> letterObserver;
};

// The services a sender takes where its caller gave none (installed once at
// start-up: the central-mailbox export, the photo service, the sales check's
// observer of the written letters).
TAvbrfSenderServices &DefaultAvbrfSenderServices();

class TAvbrfVerzender {
public:
    TAvbrfVerzender(QObject *window, const TAvbrfVerzendInfoList &requests, int mode,
                    TAvbrfSenderServices services = {});
    ~TAvbrfVerzender();
    TAvbrfVerzender(const TAvbrfVerzender &) = delete;
    TAvbrfVerzender &operator=(const TAvbrfVerzender &) = delete;

    static bool IsDeleteMode(int mode) { return mode == 4 || mode == 6 || mode == 12; }
    // The files written by the run, in order.
    const QStringList &WrittenFiles() const { return m_writtenFiles; }
    // True when Esc stopped the run before its last request.
    bool Stopped() const { return m_stopped; }
    // The letters the run stamped "K" (queued for the mail program); a
    // delete run counts none.
    int QueuedLetters() const { return m_queuedLetters; }

private:
    struct TPendingStamp;

    bool OpenTables();
    void Run(const TAvbrfVerzendInfoList &requests);
    QString GetSendFolder();
    bool GetAuctionAddressAndSubject(const QString &salesMethod, const QString &auctionCode,
                                     const QString &locationLetter, QString &subject, QString &address);
    void ProcessRequest(TFlowavEdiMkr &writer, const TAvbrfVerzendInfo &request, const QString &auctionCode,
                        const QString &locationLetter);
    bool IsCartToSend(TDbfTb &carts, const TAvbrfVerzendInfo &request) const;
    void FinishInterchange(TFlowavEdiMkr &writer);
    void StampLetters(const TPendingStamp &stamp, const QString &fileName);
    void SendDecorumMessages(const TAvbrfVerzendInfoList &requests, bool asDeletion);
    void ExportToCentralMailbox(const TAvbrfVerzendInfoList &requests);
    void ReportQueuedLetters();

    QObject *m_window = nullptr;
    int m_mode = 0;
    TAvbrfSenderServices m_services;
    std::unique_ptr<TDbList> m_tables;
    QString m_sendFolder;
    QString m_mutationKind;
    // Run flags: they span the requests of an auction.
    bool m_interchangeOpen = false;
    bool m_contextSet = false;
    bool m_messageOpen = false;
    bool m_notePending = false;
    QString m_aceReference;
    QString m_rememberedPLetter;
    // The letters written into the open interchange, waiting for its file.
    std::vector<TPendingStamp> m_pendingStamps;
    // Per request.
    std::vector<TBriefVerzendInfo> m_letters;
    TKarVerzendInfoList m_carts;
    TFlowavCartRows m_cartRows;
    QStringList m_writtenFiles;
    bool m_stopped = false;
    int m_queuedLetters = 0;
};
