#pragma once

// The QUOTES offer message: one offer sent to one relation as a FlorEcom
// QUOTES interchange (EDIFACT D02A, message version DF0131 or DF0132),
// written whole as an outbox file (edi/outbox_file.h) into the company's
// send folder:
//
//   [recipient]<the relation's FlorEcom address>
//   [subject]QUOTES;<supplier EDI identification>   (the line at most 46)
//   [attextension]att
//   [conttype]application/EDIFACT
//   UNB+UNOA:2+<company GLN>:14+<relation GLN>:14+<yymmdd>:<hhnn>+<ref>++<9 or 310>[++1]'
//   UNH+<ref>+QUOTES:D:02A:UN:DF0131'                       (or DF0132)
//   BGM+<app>:42:6+<company><offer, 6 digits>:<send count>'
//   DTM+137:<yyyymmddhhnn>:203'
//   per line to send: LIN, PIA, [IMD], QTY..., DTM x3, [FTX], CCI/CAV per
//     characteristic, PRI/RNG/CUX, PRI/RNG/CUX per price band, PAC/MEA per
//     packaging group, NAD SE, [RFF IRN], RFF AAG, RFF ACD, NAD DS/GX/BY,
//     [NAD FI x2]; then the composition sub-lines of its product
//   UNS+S'  UNT+<segments UNH..UNT>+<ref>'  UNZ+1+<ref>'
//
// Only the lines to send go in (IsOfferLineToSend, offers/offer_tables.h):
// new ones with action "1", changed ones "3", withdrawn ones "2". The writer
// changes no line; the acknowledgement booking moves the lines on. Every
// message that passed its checks raises the offer's send count (AANB field
// 17; from 999 on the offer is refused) and the relation's counter (field
// 24, the interchange reference); neither is given back when a later step
// fails. The file is named "FEANBD-" + relation + "-" + the counter's next
// value, one above the reference inside. Nothing half-written ever reaches
// the send folder.
//
// Values are written as the segment writer writes them: upper-cased, the
// characters ' + : ? released with "?"; the free texts of the offer
// (description, remark, composition texts) lose every character outside
// the UNOA set the buyers' systems read (a blank in its place).
//
// Messages go through the message service (kind 2 warnings, kind 3 errors).
// Window thread only.

#include "core/tables/table_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

class QObject;
class TStrList;

class TEdiFEAnbd {
public:
    virtual ~TEdiFEAnbd();
    // Opens the tables and gathers the company's and the relation's data;
    // true when a message can be built for the relation. False without a
    // message of its own when a table or a value is missing (the caller
    // lists the reasons), with one when the send folder does not exist.
    // `step` is called as the work goes on (the busy window); may be empty.
    virtual bool Prepare(QObject *owner, std::function<void()> step, const QString &relation, const QString &company,
                         const QString &sendFolder);
    // Builds and places the message of the offer for the relation of
    // Prepare; an empty file name means the generated one. True when the
    // file was placed.
    virtual bool CreateMessage(const QString &fileName, const QString &offerNumber);
};

// DF0131; TEdiFEAnbd32 writes DF0132 with the second item number, the
// photo reference and upload and the "MB"/"BM" packaging marks.
class TEdiFEAnbd31 : public TEdiFEAnbd {
public:
    TEdiFEAnbd31();
    ~TEdiFEAnbd31() override;
    bool Prepare(QObject *owner, std::function<void()> step, const QString &relation, const QString &company,
                 const QString &sendFolder) override;
    bool CreateMessage(const QString &fileName, const QString &offerNumber) override;

    // The path of the last file placed.
    const QString &PlacedFile() const { return m_placed; }

protected:
    explicit TEdiFEAnbd31(bool df0132);

private:
    bool Build(const QString &fileName, const QString &offerNumber);
    void WriteHeader(const TStrList &header);
    bool WriteLine(const TStrList &header, const TStrList &line);
    void WriteSortCharacteristic(const QString &code, const QString &value);
    void WritePriceBand(const TStrList &band);
    bool WritePackaging(const QString &product, const QString &packaging, const QString &cartType,
                        const QString &unit, double unitsPerPackage, double packagesPerLayer, double layersPerCart,
                        double stemsPerBunch, bool ownGroup);
    void WriteCompositionLines(const TStrList &header, const TStrList &line, const QString &action, int parent);
    void WriteTrailer();
    void WriteCountedSegment();
    void Step();
    QString VbnCodeOf(const QString &product);

    bool m_df0132 = false;
    QObject *m_owner = nullptr;
    std::function<void()> m_step;
    TDbList m_tables;
    QString m_sendFolder;
    QString m_relation;
    QString m_company;
    QString m_companyGln;
    QString m_relationGln;
    QString m_naaldwijkGln;
    QString m_aalsmeerGln;
    QString m_recipient;
    QString m_homeCurrency;
    QString m_priceCondition;
    QString m_labelRelation;
    bool m_isLabelRelation = false;
    bool m_prepared = false;
    QString m_offerCurrency;
    double m_priceFactor = 1.0;
    QString m_reference;
    QString m_placed;
    QByteArray m_payload;
    int m_segmentCount = 0;
    int m_lineCounter = 0;
    QString m_packagingMessage;
    std::set<QString> m_groups;
    class TSegment;
    std::unique_ptr<TSegment> m_segment;
};

class TEdiFEAnbd32 : public TEdiFEAnbd31 {
public:
    TEdiFEAnbd32();
};

// "132" or blank: DF0132, any other version DF0131.
std::unique_ptr<TEdiFEAnbd> CreateQuotesWriter(const QString &version);

// The send of one offer to one relation that the offer list per relation
// runs for "Via FlorEcom Verzenden": the busy window "Aanmaken FlorEcom
// Aanbieding EDI-berichten", the company's send folder (blank or missing:
// "Geen of ongeldige edi-verzendmap ingesteld in de bedrijfsgegevens" in the
// message log), the writer of the QUOTES version of the system settings,
// Prepare and CreateMessage; when Prepare fails the error with the seven
// reasons it may have had. True when a message was placed.
bool SendFlorEcomOffer(QObject *owner, const QString &company, const QString &offerNumber, const QString &relation);

