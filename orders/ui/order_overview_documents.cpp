#include "orders/ui/order_overview_documents.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "masters/relation.h"
#include "orders/delivery_dockets.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/ui/document_lookups.h"
#include "printing/engine/layout_printer.h"

#include <QCoreApplication>

#include <exception>
#include <vector>

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

using order_documents::Position;

bool Blank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// ---- TDrukOrdOvz ----

void TDrukOrdOvz::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 },
        { TableIdRLCONT, 0 }, { TableIdAFLOC, 0 } });
}

void TDrukOrdOvz::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + S(" ") + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            TLayoDrkr &printer = *FormPrinter();
            printer.BeginDocument();
            printer.ProgramValues().Put(1, Answers().value(12));
            printer.ProgramValues().Put(2, Answers().value(13));
            Position(Tables().GetTable(TableIdBEDRF), { CurrentCompanyNumber });
            const QString from = DateTextToYmd(Answers().value(12));
            const QString to = DateTextToYmd(Answers().value(13));
            TDbfTb *orders = Tables().GetTable(TableIdORDER);
            const QString company = CurrentCompanyNumber;
            orders->SetIndexNr(order_indexes::kByDeliveryDate);
            const QString key[2] = { company, from };
            orders->FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kDeliveryDateYmd });
            for (; !orders->Eof() && !AbortRequested(); orders->Next()) {
                if (orders->GetFieldPadded(of::kCompany) != company
                    || orders->GetFieldPadded(of::kDeliveryDateYmd) > to) {
                    break;
                }
                TurnMill(1);
                QCoreApplication::processEvents();
                if (orders->GetFieldPadded(of::kDeliveryDateYmd) < from
                    || orders->GetFieldPadded(of::kPaymentStatus).trimmed() == QLatin1String("B")) {
                    continue;
                }
                PrintOrder(orders->GetFieldPadded(of::kCompany) + orders->GetFieldPadded(of::kOrderNumber));
            }
            printer.FinishDocument(5, true, AbortRequested());
            printer.EndDocument();
            if (outputKind <= 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(S("Overzicht Orders: ") + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}

bool TDrukOrdOvz::PrintOrder(const QString &orderKey)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    const bool contactFound = Position(contacts, { buyer, orders->GetFieldPadded(of::kContact) });
    printer.ProgramValues().Put(3, contactFound ? contacts->GetFieldText(3).trimmed() : QString());
    const QString transporter = orders->GetFieldPadded(of::kTransporter1);
    printer.ProgramValues().Put(
        4, Blank(transporter) || relations == nullptr
            ? QString()
            : GetRelationSearchCode(relations, transporter.trimmed().rightJustified(relations->FieldSize(1)))
                  .trimmed());
    Position(Tables().GetTable(TableIdAFLOC), { buyer, orders->GetFieldPadded(of::kDeliveryLocation) });
    Position(relations, { buyer });

    lines->SetIndexNr(order_line_indexes::kKey);
    const QString key[1] = { orderKey };
    lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    bool printed = false;
    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey && !AbortRequested(); lines->Next()) {
        const QString paid = lines->GetFieldPadded(lf::kPaymentStatus).trimmed();
        if (paid == QLatin1String("B") || paid == QLatin1String("G")
            || lines->GetFieldPadded(lf::kKind).trimmed() == QLatin1String("D")) {
            continue;
        }
        if (!printed) {
            printer.PrintDetail(2);
            if (!Blank(orders->GetFieldPadded(of::kReference))) {
                printer.PrintDetail(7);
            }
            if (!Blank(orders->GetFieldPadded(of::kInvoiceNumber)) || !Blank(orders->GetFieldPadded(of::kPaymentDate))
                || !Blank(orders->GetFieldPadded(of::kPaymentRemark))) {
                printer.PrintDetail(6);
            }
            printed = true;
        }
        printer.PrintDetail(8);
    }
    return printed;
}

// ---- TArchiefAfleverbDruk ----

void TArchiefAfleverbDruk::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 }, { TableIdARCBON, 0 } });
}

void TArchiefAfleverbDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + S(" ") + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            Position(Tables().GetTable(TableIdBEDRF), { CurrentCompanyNumber });
            FormPrinter()->BeginDocument();
            TDbfTb *archive = Tables().GetTable(TableIdARCBON);
            if (archive != nullptr) {
                namespace af = docket_archive_fields;
                archive->SetIndexNr(1);
                const QString number = Answers().value(96).trimmed().rightJustified(of::kOrderNumberWidth, QLatin1Char(' '));
                const QString key[3] = { S(delivery_dockets::kDocketKind), CurrentCompanyNumber, number };
                if (archive->FindKeyFields(key, TKeyFields { 3, af::kKind, af::kCompany, af::kOrderNumber })) {
                    const QStringList script = archive->GetFieldText(af::kScript).split(S("\r\n"), Qt::SkipEmptyParts);
                    for (const QString &line : script) {
                        if (AbortRequested()) {
                            break;
                        }
                        FormPrinter()->ReplayScriptLine(line);
                    }
                }
            }
            FormPrinter()->EndDocument();
            if (outputKind <= 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(S("Archief-Afleverbon: ") + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}
