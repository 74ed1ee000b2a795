#pragma once

// The writer of the electronic delivery note ("EAB-bericht"): an EDIFACT
// interchange of FLOWAV messages, version 002 release 012, agency "EF",
// built in memory and written as one outbox file per receiving address.
//
// The interchange as written (every line ended by CR LF, Windows-1252):
//
//   [recipient]<address>
//   [subject]<subject>
//   [attextension]att
//   [conttype]application/EDIFACT
//   UNB+UNOA:2+<supplier>:ZZ+<recipient code>:ZZ+<yymmdd>:<hhnn>+<ref>++<application ref>++<ack>++0'
//   per message: UNH+<message ref>+FLOWAV:002:012:EF'  BGM+<document>++<function>'
//                <delivery-note and cart segments>     UNT+<segments>+<message ref>'
//   UNZ+<messages>+<ref>'
//
// <ref> stands as the placeholder "@@@VOLGNR@@@" while the interchange is in
// memory; each file gets its own number (system counter kind 3) in its name
// "AANVBR-<number>.TXT" and in place of the placeholder. Segments are
// composed as text; no "UNA" is written and data values are not escaped:
// CleanText turns ":", "+", "'", "-" and "?" into blanks.
//
// Calling order: Init, BeginInterchange, then per message SetContext (when
// the variant changes), BeginMessage, WriteLetter per delivery note,
// WriteBatches, EndMessage; then EndInterchange and WriteFiles.
//
// Files are written whole: under a temporary name in the send folder and
// renamed, so a mail program never takes half a file. WriteFiles tells how
// many files it wrote; FileName is the last one written and is empty when
// none was, so the caller stamps delivery notes only with a file that
// carries them.
//
// Window thread only.

#include "edi/flowav_content.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

class TFlowavEdiMkr {
public:
    TFlowavEdiMkr();
    virtual ~TFlowavEdiMkr();
    TFlowavEdiMkr(const TFlowavEdiMkr &) = delete;
    TFlowavEdiMkr &operator=(const TFlowavEdiMkr &) = delete;

    // The observers of the written delivery notes (the sales check).
    using TObserver = std::function<void(const TFlowavPartij &letter)>;
    void AddObserver(TObserver observer) { m_observers.push_back(std::move(observer)); }

    // Clears the lines (not the recipients), the codes and the message
    // reference; stores the rest. `busyMill`, when set, is called after each
    // step (the busy window's turning mill). Always true.
    bool Init(QObject *window, const QString &sendFolder, std::function<void()> busyMill,
              const QString &supplierNumber);
    // Takes the address when it has the shape of an e-mail address and is
    // not in the list yet.
    void AddRecipient(const QString &address);
    void AddLine(const QString &text);
    static QString CleanText(const QString &text);

    void BeginInterchange(const QString &auctionCode, const QString &locationLetter, bool acknowledgementRequest,
                          const QString &salesMethod, const QString &subject, const QString &address);
    virtual void SetContext(const TFlowavContext &context);
    virtual void BeginMessage();
    virtual void WriteLetter(TFlowavPartij &letter);
    virtual void WriteBatches(const TKarVerzendInfoList &carts, const QString &letterNumber, bool intermediaryGiven,
                              const QString &reference1, const QString &reference2);
    void EndMessage();
    void EndInterchange();
    // Writes one file per valid recipient and clears the recipients; the
    // number of files written.
    int WriteFiles();

    // The recipient code of the UNB (empty for an auction the table does not
    // know).
    static QString InterchangeRecipientCode(const QString &auctionCode, const QString &locationLetter,
                                            const QString &salesMethod, const QDate &today);

    const QStringList &Lines() const { return m_lines; }
    const QStringList &Recipients() const { return m_recipients; }

    QString SendFolder;
    QString SupplierNumber;
    QString AuctionCode;
    QString LocationLetter;
    QString RecipientCode;
    QString DocumentCode;
    QString FunctionCode;
    QString AbmCode;
    QString MessageReference;
    QString FileNumber;
    QString FileName;
    QString DeliveryDate;
    QString DispatchDate;
    QString DispatchTime;
    int SegmentCount = 0;
    int MessageCount = 0;
    bool LargeBatch = false;
    TFlowavContext Context;
    // Package switch 9: image references are sent.
    bool SendImageReferences = false;

protected:
    // Adds a segment of the current message (counted for UNT).
    void AddSegment(const QString &segment);
    void AdvanceBusyMill();
    QObject *m_window = nullptr;

private:
    QStringList m_lines;
    QStringList m_recipients;
    std::vector<TObserver> m_observers;
    std::function<void()> m_busyMill;
};

// Version 002/012: the delivery-note and cart segments.
class TFlowavEdiMkr212 : public TFlowavEdiMkr {
public:
    void SetContext(const TFlowavContext &context) override;
    void BeginMessage() override;
    void WriteLetter(TFlowavPartij &letter) override;
    void WriteBatches(const TKarVerzendInfoList &carts, const QString &letterNumber, bool intermediaryGiven,
                      const QString &reference1, const QString &reference2) override;

private:
    void WriteVbaBatchGroup(const TFlowavPartij &letter, const QString &shortNumber, const QString &fullNumber);
};

// Creates and owns the writer of a version (every version gets 002/012).
class TFlowavEdiMkrFactory {
public:
    explicit TFlowavEdiMkrFactory(const QString &version) : Version(version) {}
    TFlowavEdiMkr *GetMaker();
    const QString Version;

private:
    std::unique_ptr<TFlowavEdiMkr> m_writer;
};

// The application reference of the UNB: the supplier EDI identification
// (settings) and the program's version "major.minor.release".
QString FlowavApplicationReference();
inline constexpr const char *kFlowavPlaceholder = "@@@VOLGNR@@@";
