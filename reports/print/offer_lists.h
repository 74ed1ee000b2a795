#pragma once

// The offer lists: the grower's offers (AANB with its lines AANBR, their
// prices AANBRPR and sort characteristics AANBRS) sent to buyers on the
// screen, the printer, by fax, by e-mail, and per relation also as FlorEcom
// QUOTES messages.
//
// TAnbdMcDruk "Aanbiedingen (mailingcode)": every offer of the selection
// (AANB keys) for every relation that has the mailing code of answer 24
// (RELMCD). TAnbdRlDruk "Aanbiedingen (geselecteerde relaties)": the one
// offer of answer 33 of the current company for every relation of the
// selection (RELATIE keys). Each relation gets its own part of the
// document, ended by the closing section 5.
//
// Layout: form "AANB", layout "ALG" (a fax takes the printer of form
// "AANB_FX"). Sections: 11 the product photo (picture 2, 30 x 30 mm), 2 an
// offer line, 7 a price row, 6 the remark of a line without price rows, 8 a
// row of sort characteristics, 12 the end of a line, 9 the heading of the
// price conditions, 10 one condition, 5 the close of a relation's part.
// Program values: 1 the line price and 3 the row price, both times the
// exchange factor of the offer's currency on the offer date, 2 decimals in
// 8 positions; 2 the line's remark on its first price row; 4 a row of sort
// characteristics (description "=" value, each at its field width, never
// more than 81 characters: a piece that would pass that starts the next
// row); 5 and 6 the fax-driver codes of the relation when the fax method
// of the settings is neither "WFX" nor blank. Picture 1 is the company logo
// (BEDRF 40, 41 x 42 mm) when BEDRF 62 is "J".
//
// A fax is one document per relation through the configured fax command
// (core/fax); a mail is the relation's part as "AFDmail.htm" through the
// mail printer, sender the company's address (BEDRF 8), subject
// "Aanbiedingen" (per mailing code) or "Aanbieding" (per relation; also to
// every contact whose second mail switch is "J"). A relation without a
// usable fax number or e-mail address is left out of that run and named in
// the message log; the run goes on with the next one. Nothing is ever
// mailed to an empty address.
//
// "Via FlorEcom Verzenden" (TAnbdRlDruk, output kind 5) prints nothing: it
// writes the QUOTES message of the offer for each selected relation
// (SendFlorEcomOffer, offers/offer_quotes_message.h).
//
// The selection taken over from the question window goes back to it when
// the report ends while the question window has none (general_document.h).
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

#include <QString>
#include <QStringList>

class TDbfTb;

class TAnbdDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    static constexpr int kScreenKind = 1;
    static constexpr int kPrinterKind = 2;
    static constexpr int kFaxKind = 3;
    static constexpr int kMailKind = 4;
    static constexpr int kFlorEcomKind = 5;
    // The widest row of sort characteristics.
    static constexpr int kSortRowWidth = 81;

    TAnbdDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind, std::unique_ptr<TDbfTb> selection);

    void DeclareTables() override;
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    QString GetFormCode() const override { return QStringLiteral("AANB"); }
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    void DoeAfdruk(int outputKind) override;

    // What the last run did: the relation parts it finished (section 5),
    // and the addresses it mailed and the numbers it faxed, in order.
    int FinishedParts() const { return m_parts; }
    const QStringList &MailedAddresses() const { return m_mailed; }
    const QStringList &FaxedNumbers() const { return m_faxed; }

    // The rows of sort characteristics the pieces make (program value 4).
    static QStringList SortRows(const QStringList &pieces);

protected:
    // One relation's part of an offer: the relation number as stored and
    // whether this part collects the price conditions.
    struct TPart {
        QString relation;
        bool collectConditions = false;
    };

    virtual bool HasFlorEcomEntry() const { return false; }
    virtual QString MailSubject() const = 0;
    virtual QString FaxDriverSubject() const = 0;
    virtual void ExtraTables(std::vector<TArrayOfTableIDs> &tables) const = 0;
    // Walks the offers and relations of the run, calling PrintPart on each;
    // stops when the run is aborted.
    virtual void WalkParts() = 0;
    // Every contact of the relation who gets the mail besides the relation
    // itself.
    virtual QStringList ContactAddresses(const QString &relation)
    {
        (void)relation;
        return {};
    }

    // Puts AANB on the offer; false when there is none.
    bool PositionOffer(const QString &company, const QString &number);
    // Starts the price conditions of an offer with the company's standard
    // one.
    void StartConditions();
    // The part of the offer AANB stands on for the relation; false when the
    // run is to stop.
    bool PrintPart(const TPart &part);
    // Output kind 5: the messages instead of a document.
    virtual void RunFlorEcom() { }

    TDbfTb *Table(int tableId) { return Tables().GetTable(tableId); }
    // The table on the record whose index fields are exactly the values; not
    // there: a blank record under the layout's fields, never a neighbour.
    bool Position(int tableId, int index, const QStringList &values);
    // The table without the blank record Position may have left, for the
    // routines that read it themselves.
    TDbfTb *Released(int tableId);

private:
    bool PrepareRelation(const QString &name, QStringList &recipients);
    bool OpenFaxDocument(const QString &number, const QString &name);
    void PrintLines(const QString &offerKey, double factor, bool collectConditions);
    void PrintSortCharacteristics(const QString &offerKey, const QString &line);
    void PrintConditions();
    // The part just finished to each recipient; the last send moves the
    // mark.
    void SendMail(const QString &name, const QStringList &recipients);
    double ExchangeFactor(const QString &relation);
    void PlaceLogo();
    void ReleaseBlankRecords();

    bool m_faxRun = false;
    bool m_mailRun = false;
    bool m_faxDriver = false;
    QString m_resolution;
    QString m_companyAddress;
    QStringList m_conditions;
    QVariant m_logo;
    double m_logoWidth = 0;
    double m_logoHeight = 0;
    int m_parts = 0;
    QStringList m_mailed;
    QStringList m_faxed;
};

class TAnbdMcDruk : public TAnbdDruk {
    Q_OBJECT
public:
    using TAnbdDruk::TAnbdDruk;
    QString GetTitle() const override { return QStringLiteral("Aanbiedingen (mailingcode)"); }

protected:
    QString MailSubject() const override { return QStringLiteral("Aanbiedingen"); }
    QString FaxDriverSubject() const override { return QStringLiteral("Aanbiedingen (mailingcode)"); }
    void ExtraTables(std::vector<TArrayOfTableIDs> &tables) const override;
    void WalkParts() override;
};

class TAnbdRlDruk : public TAnbdDruk {
    Q_OBJECT
public:
    using TAnbdDruk::TAnbdDruk;
    QString GetTitle() const override { return QStringLiteral("Aanbiedingen (geselecteerde relaties)"); }

protected:
    bool HasFlorEcomEntry() const override { return true; }
    QString MailSubject() const override { return QStringLiteral("Aanbieding"); }
    QString FaxDriverSubject() const override { return QStringLiteral("Aanbiedingen (geselecteerde relaties)"); }
    void ExtraTables(std::vector<TArrayOfTableIDs> &tables) const override;
    void WalkParts() override;
    QStringList ContactAddresses(const QString &relation) override;
    void RunFlorEcom() override;

public:
    // The QUOTES message of the offer for one relation.
    bool SendFlorEcomOffer(const QString &company, const QString &offerNumber, const QString &relation);
};
