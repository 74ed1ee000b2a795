/*
 * Mails the confirmation of one web-shop order and stamps the order as answered once the mail has
 * gone out. SendIbsOrderConfirmation, reached through the order-response hook, checks that the
 * order exists, then retries in a window still open for that order or starts a TIBSDruk job in a
 * new one. DoeAfdruk does the work in that job: it looks up both addresses and the text, builds
 * the document line by line, sends it and sets the stamp. Both sides share the list of open jobs,
 * in which an order is recognised by answers 2 to 4.
 */
#include "florecom/ui/webshop_confirmation.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/florecom_order_queries.h"
#include "florecom/order_response.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "printing/engine/mail_printer.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The grower must be able to find why a web-shop order stays unanswered,
// without a window popping up in the middle of a processing pass.
void LogOnly(const QString &text)
{
    // The logger is optional; without one the text still reaches the log file.
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text);
    WriteMessageToLogFile(text);
}

// The confirmation jobs whose window is still open (after a failed send).
QList<QPointer<TIBSDruk>> &OpenConfirmations()
{
    // One list serves the whole program. A QPointer turns null when its job is destroyed, so
    // clearing the nulls on each call replaces any signing off by the jobs.
    static QList<QPointer<TIBSDruk>> jobs;
    jobs.removeAll(QPointer<TIBSDruk>());
    return jobs;
}

} // namespace

TIBSDruk::TIBSDruk(
    TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers, quint16 kind)
    : TDrukAlgemeen(owner, maker, top, title, answers, kind)
{
    // Registration happens at construction, so a job that is still sending is found too and its
    // order does not get a second window.
    OpenConfirmations() << QPointer<TIBSDruk>(this);
}

void TIBSDruk::DeclareTables()
{
    // DoeAfdruk asks Tables() for these four; a table it newly needs has to be added here.
    SetTables({ { TableIdBEDRF, 0 }, { TableIdBDRMEMO, 0 }, { TableIdRELATIE, 0 }, { TableIdFEORD, 0 } });
}

// DoeAfdruk casts FormPrinter() to TMtmlDrkr without a check, so this type and that cast have to
// change together.
std::unique_ptr<TFrmlDrkr> TIBSDruk::MakeLayoutPrinter() { return std::make_unique<TMtmlDrkr>(Venster.data()); }

void TIBSDruk::DoeAfdruk(int outputKind)
{
    // The line loop below processes events, so this method can be called again while the job is
    // still printing; such a call does nothing.
    if (State() == Printing)
        return;
    StartPrint(outputKind);
    m_sent = false;
    const QString relation = Answers().value(1);
    const QString company = Answers().value(2);
    const QString orderId = Answers().value(3);
    const QString buyerGln = Answers().value(4);
    bool error = false;
    try {
        TDbfTb *companies = Tables().GetTable(TableIdBEDRF);
        // The sender address and the mail text go by the current company, while the order and the
        // name in the subject go by the company in the answers.
        const QString sender = TrimRightSpaces(GetCompanyEmail(companies, CurrentCompanyNumber));
        const QString recipient = GetRelationIbsEmail(Tables().GetTable(TableIdRELATIE), relation);
        QStringList lines;
        if (sender.isEmpty()) {
            ShowGlyphMessage(3, u"E-mail adres bij bedrijfsgegevens staat niet ingesteld"_s, QStringList(), 0);
            error = true;
        } else if (recipient.isEmpty()) {
            ShowGlyphMessage(3, u"IBS E-mail adres bij relatie "_s + TrimLeftSpaces(relation) + u" niet ingevuld"_s,
                QStringList(), 0);
            error = true;
        } else {
            TDbfTb *memos = Tables().GetTable(TableIdBDRMEMO);
            memos->SetIndexNr(1);
            const QString key[1] = { CurrentCompanyNumber };
            if (memos->FindKeyFields(key, TKeyFields { 1, 1 })) {
                QString text = memos->GetFieldText(2);
                // With the line ends reduced to one character the split leaves no stray carriage
                // returns. Empty lines inside the text stay and those at the end go: "A", "", "B",
                // "", "" becomes "A", "", "B". A text of line ends alone becomes an empty list and
                // counts as no text.
                text.replace(u"\r\n"_s, u"\n"_s);
                lines = text.split(u'\n');
                while (!lines.isEmpty() && lines.last().isEmpty())
                    lines.removeLast();
            }
            // A missing text is no error: the job ends normally, unsent and with the order
            // unstamped.
            if (lines.isEmpty()) {
                LogOnly(u"IBS order "_s + table_use::TrimBoth(orderId)
                    + u": geen bevestigingsmail verstuurd, want er staat geen IBS-tekst bij de bedrijfsgegevens van "
                      u"bedrijf "_s
                    + CurrentCompanyNumber + u"; de order blijft onbeantwoord"_s);
            }
        }
        if (!error && !lines.isEmpty()) {
            auto *printer = static_cast<TMtmlDrkr *>(FormPrinter());
            printer->SetSender(sender);
            if (!printer->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                error = true;
            } else {
                printer->KeepScriptCopy();
                printer->BeginDocument();
                printer->MarkScriptPosition();
                for (const QString &line : lines) {
                    // An abort only leaves the loop. FinishDocument is still called and told of
                    // the abort, the sending is skipped, and EndDocument closes what was begun.
                    if (AbortRequested())
                        break;
                    printer->ProgramValues().Put(1, line);
                    printer->PrintDetail(2);
                    TurnMill(1);
                    QCoreApplication::processEvents();
                }
                printer->FinishDocument(5, false, AbortRequested());
                // With another output kind the same document is made, but nothing is mailed or
                // stamped.
                if (outputKind == TMtmlDrkr::kMailOutputKind && !AbortRequested()) {
                    TDbfTb *orders = Tables().GetTable(TableIdFEORD);
                    QString remark;
                    GetFeOrderRemark(orders, company, orderId, remark, buyerGln);
                    const QString subject
                        = LookupCompanyName(company) + u" - IBS order referentie "_s + TrimRightSpaces(remark);
                    if (printer->SendDocument(QString(), recipient, AbortFlag(), true, QString(), subject)) {
                        m_sent = true;
                        SetFeOrderStamps(orders, company, orderId, QString(), u"J"_s, buyerGln);
                    } else {
                        error = true;
                    }
                }
                printer->EndDocument();
            }
        }
    } catch (const std::exception &failure) {
        LogOnly(u"Emailen IBS order bevestiging: "_s + QString::fromUtf8(failure.what()));
        error = true;
    }
    // On an error the window stays for another try when someone is there to
    // see it; an unattended pass tries again at its next run.
    SetAbortRequested(error && !MessagesToLogFile());
    // Counterpart of StartPrint; because the catch above keeps a std::exception inside, this line
    // is reached after such a failure too.
    FinishPrint();
}

void SendIbsOrderConfirmation(
    QObject *owner, TDbfTb *orders, const QString &company, const QString &orderId, const QString &buyerGln)
{
    try {
        TStrList record;
        const bool stop = false;
        if (!ReadFeOrderRecord(orders, company, orderId, stop, record, buyerGln))
            return;
        // A window left open by a failed send makes the new try itself, so
        // that every processing pass does not add a window of its own.
        for (const QPointer<TIBSDruk> &open : OpenConfirmations()) {
            // Answers 2 to 4 identify the order; the relation in answer 1 plays no part. A job
            // that is busy is left alone. The return directly after DoeAfdruk matters: that call
            // processes events, during which the list can change, so the loop must not go on after
            // it.
            if (open && open->Answers().mid(2, 3) == QStringList { company, orderId, buyerGln }) {
                if (open->State() != TAlgDruk::Printing)
                    open->DoeAfdruk(TMtmlDrkr::kMailOutputKind);
                return;
            }
        }
        const QString relation = FindRelationByEan(nullptr, record.Get(6));
        QStringList answers;
        // Five places are filled so that the positions match those DoeAfdruk reads; place 0 stays
        // empty.
        for (int i = 0; i <= 4; ++i)
            answers << QString();
        answers[1] = relation;
        answers[2] = company;
        answers[3] = orderId;
        answers[4] = buyerGln;
        auto *ownerWidget = qobject_cast<QWidget *>(owner);
        auto *window = new TAlgChldVen(ownerWidget);
        QPointer<TAlgChldVen> guard(window);
        // An owner that is no widget gives a window without a parent and -1 as top; an owner 600
        // high gives 300.
        const int top = ownerWidget != nullptr ? ownerWidget->height() / 2 : -1;
        auto *job = new TIBSDruk(window, ownerWidget, top, u"Verzenden IBS bevestigingsmail"_s, answers, 0);
        window->Werker = job;
        job->Start();
    } catch (const std::exception &failure) {
        LogOnly(u"Verzenden IBS bevestigingsmail: "_s + QString::fromUtf8(failure.what()));
    } catch (...) {
        LogOnly(u"Verzenden IBS bevestigingsmail: onbekende fout"_s);
    }
}

// A repeated call stores the same function again and changes nothing.
void InstallIbsOrderConfirmation() { FeOrderResponseHooks().sendIbsOrderConfirmation = SendIbsOrderConfirmation; }
