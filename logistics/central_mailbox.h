#pragma once

// The central mailbox: whole sales orders (header, lines with their sorting
// characteristics, carts) carried from one installation to another through
// the EDI mail transport.
//
// The sending side writes an order as "QZTXMLORDER-<counter>.TXT" into the
// company's EDI send folder: the outbox header lines (recipient the
// central-mailbox address of company field 45, subject "QZTXMLORDER;WQK")
// followed by the order packet, an XML data packet in which every field is a
// string attribute:
//
//   <DATAPACKET Version="2.0">
//     <METADATA><FIELDS><FIELD attrname=".." fieldtype="string" WIDTH=".."/>
//       .. <FIELD attrname="qryOrdreg" fieldtype="nested"><FIELDS>..</FIELDS></FIELD>
//     </FIELDS></METADATA>
//     <ROWDATA><ROW OBDRNR=".." ..>
//       <qryOrdreg><ROWqryOrdreg ORBDOR=".." ..>
//         <qryOrdsort><ROWqryOrdsort .. /></qryOrdsort>
//       </ROWqryOrdreg></qryOrdreg>
//       <qryKarbel><ROWqryKarbel .. /></qryKarbel>
//     </ROW></ROWDATA>
//   </DATAPACKET>
//
// The receiving side finds the files (first line "<?xml") in its EDI
// receive folder and stores each order as one of its own: a new order
// number from the order's company counter "ORD" (or the number of the order
// an earlier packet of the same sender order and site made), the buyer and
// supplier looked up again by their auction administration numbers, every
// line's product looked up again (or made) from the VBN code and its four
// auction characteristics.
//
// A received packet is outside input: it is read without DTDs or entity
// references, checked whole before anything is stored (its companies must
// be companies of this installation, its line, sorting and cart numbers
// unique), and an order's lines, sorting rows and carts are replaced only
// when the new ones are ready; when writing fails midway the order is put
// back as it was. An imported file goes to "Verwerkt", a refused one to
// "Ongeldig" of the receive folder.
//
// An order that is stored already is replaced only under the locks its
// windows take ("ORDER:" of the cart window, "ORDERS:" of the lines
// window). While a window here or elsewhere holds one, nothing of the
// packet is stored: the file stays in the receive folder for the next
// import, and the log says so.
//
// Window thread only.

#include "core/lists.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

// One row of a data set: values by upper-case field name, in the order
// given.
struct TMailboxRow {
    QStringList names;
    QHash<QString, QString> values;
    // The field types the packet declares for the row's data set (upper-case
    // name -> "fieldtype", e.g. "string", "i4", "r8", "boolean", "date").
    // A declared field without attribute in the row is null. Empty when the
    // packet declares nothing.
    QHash<QString, QString> types;
    QString Value(const QString &name) const { return values.value(name.toUpper()); }
    void Set(const QString &name, const QString &value);
};

struct TMailboxLine {
    TMailboxRow row;
    std::vector<TMailboxRow> sortings;
};

struct TMailboxOrder {
    TMailboxRow row;
    std::vector<TMailboxLine> lines;
    std::vector<TMailboxRow> carts;
};

// Copies the packet field `name` of the row into item `targetField` of a
// record list, converted by the field's declared type: strings as text,
// integers as integer, "boolean" as "T" or "F", floats and fixed-point as
// number, dates and date-times as "yyyymmdd", any other type as its text.
// A null field (declared, without value) clears the item. Nothing happens
// when the row neither declares nor holds the field, or when the table
// lacks it (targetField 0).
void CopyFieldValue(const TMailboxRow &source, const QString &name, TStrList &target, int targetField);

// The data sets of the packet and their fields (name, width).
struct TMailboxField {
    const char *name;
    int width;
};
const std::vector<TMailboxField> &MailboxOrderFields();
const std::vector<TMailboxField> &MailboxLineFields();
const std::vector<TMailboxField> &MailboxSortingFields();
const std::vector<TMailboxField> &MailboxCartFields();

// The packet of the orders (UTF-8 XML, indented, one element per line).
QByteArray WriteMailboxPacket(const std::vector<TMailboxOrder> &orders);
// Reads a packet; fields are found by name without regard to case, in any
// order, unknown ones kept but never stored. False with the Dutch reason
// when the text is no well-formed packet, or holds a DTD or an entity
// reference.
bool ReadMailboxPacket(const QByteArray &xml, std::vector<TMailboxOrder> &orders, QString *error);

// The order of the company and number (as stored: 3 characters, 6
// right-aligned) with its lines, their sorting rows and its carts, read
// from the tables. False when there is no such order.
bool ReadMailboxOrder(const QString &company, const QString &orderNumber, TMailboxOrder &order);

// What storing the orders of a packet did.
struct TMailboxStoreResult {
    bool ok = false;
    QString error;                // Dutch, when not ok
    bool busy = false;            // an order was open in a window: nothing stored
    QStringList orderKeys;        // company + order number of each stored order
};
// Checks the orders whole and stores them (see above). Nothing of an order
// stays half-written: a failure puts it back as it was. Orders of the
// packet stored before a failing one stay stored.
TMailboxStoreResult StoreMailboxOrders(QObject *owner, const std::vector<TMailboxOrder> &orders);

// Tests: the next stores write only the first `afterLines` lines of an
// order and then fail as a table error would (-1: off).
void SetMailboxLineWriteFailureForTest(int afterLines);

// The file name of a counter number: "QZTXMLORDER-" + the number with its
// leading blanks turned into "0" + ".TXT".
QString MailboxFileName(const QString &counterNumber);

// The engine of the central mailbox for one company (the current one).
// A hidden engine (the delivery-note sender's, the receive pass's) asks
// nothing and exports an order at most once in its life.
class TCentralMailbox {
public:
    TCentralMailbox(QObject *owner, const QString &company, bool hidden);

    const QString &MailAddress() const { return m_mailAddress; }
    const QString &SendFolder() const { return m_sendFolder; }
    const QString &ReceiveFolder() const { return m_receiveFolder; }
    bool Hidden() const { return m_hidden; }

    // Writes the order as a file into the send folder. True when the file is
    // there (or a hidden engine exported the order before); false with the
    // reason (empty when the address or the folder is not set).
    bool ExportOrder(const QString &company, const QString &orderNumber, QString *error = nullptr);

    // "Verzenden" over the selected orders (company + order number each):
    // the error box when the address is blank, the question, each export;
    // the success text only when every order was written, else the failed
    // ones and their count. The number of orders not written.
    struct TUserInterface {
        std::function<int(const QString &question)> ask; // kChoiceFirst goes on
        std::function<void(const QString &text)> inform;
        std::function<void(const QString &text)> error;
        std::function<void(const QString &text, double seconds)> log;
        // The busy display of "Verzenden": begun after the question, one
        // step per order, ended after the last.
        std::function<void(int total)> begin;
        std::function<void(int done, int total)> progress;
        std::function<void()> end;
    };
    int ExportSelected(const QStringList &orderKeys, const TUserInterface &ui);

    // "Ontvangen" and the receive pass: every order file of the receive
    // folder imported in name order; the others left alone.
    struct TImportResult {
        int files = 0;    // order files found
        int imported = 0; // moved to "Verwerkt"
        int refused = 0;  // moved to "Ongeldig" (or not imported)
        int deferred = 0; // left in the receive folder: an order of it was in use
        bool asked = false;
    };
    // A visible engine asks first (ui.ask) and tells the outcome: the
    // success text only when every file was imported, else the count of
    // the refused ones and of those left for later. Messages go to ui.log.
    TImportResult ImportReceived(const TUserInterface &ui);

private:
    // False with the reason; `later` tells a file left for the next import
    // (an order of it held by a window) from a refused one.
    bool ImportFile(const QString &path, QString *error, bool *later);

    QObject *m_owner = nullptr;
    QString m_company;
    bool m_hidden = true;
    QString m_mailAddress;
    QString m_sendFolder;
    QString m_receiveFolder;
    QStringList m_exported;
};

// Puts the hidden import of the current company into the receive pass
// (before the other imports), and the export of each sent order into the
// delivery-note sender.
void InstallCentralMailboxServices();
