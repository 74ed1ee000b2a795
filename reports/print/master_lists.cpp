/*
 * Prints plain lists of master data: products per kind, packaging, employees, and relations by
 * type or by mailing code. TStamLijstDruk::DoeAfdruk is the shared frame: it positions lookup
 * tables, opens the layout, begins the document, fills the program values and then hands over to
 * the subclass's Walk. A walk puts its table on a record before calling PrintRecord, because the
 * layout prints from the shared table set. Packaging and employees follow index 1 directly; the
 * other lists first collect record numbers with a sort key, sort them in memory and go back to
 * each record. The functions at the end open a list as the worker of a window.
 */
#include "reports/print/master_lists.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "printing/engine/mail_printer.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// PROD: number, description, product kind.
constexpr int kProductNumber = 1;
constexpr int kProductKind = 4;
// KEUZE: list name, code, description.
constexpr int kChoiceList = 1;
constexpr int kChoiceCode = 2;
constexpr int kChoiceDescription = 3;
// RELATIE: number, search code, relation type.
constexpr int kRelationNumber = 1;
constexpr int kRelationSearchCode = 2;
constexpr int kRelationType = 18;
// RELMCD: relation number, mailing code.
constexpr int kMailRelation = 1;
constexpr int kMailCode = 2;

// The mill of the relation lists turns a twentieth of a step per record.
constexpr double kRelationMillStep = 0.05;

// A record of a walk, with the text it is ordered by.
struct TOrderedRecord {
    // Built from padded field texts, so that a plain string comparison compares field by field
    // even when the key joins two fields.
    QString key;
    std::uint32_t recno = 0;
};

// Stable, so records with equal keys keep the order in which the walk collected them.
void SortRecords(std::vector<TOrderedRecord> &records)
{
    std::stable_sort(
        records.begin(), records.end(), [](const TOrderedRecord &a, const TOrderedRecord &b) { return a.key < b.key; });
}

// Returns to a record collected earlier; on false the walks leave that record out instead of
// printing whatever the table stands on.
bool StandOn(TDbfTb *table, std::uint32_t recno) { return table->Engine().GoTo(recno); }

// Makes the job, hangs it in the window as its worker and starts it. The QPointer turns null if
// the window is destroyed while Start runs, so the window is not touched afterwards. The caller
// gets the job only when it started and the window still exists and is not closing, otherwise
// nullptr.
template <class Job> TAlgWrkr *OpenInWindow(TAlgChldVen *window, QWidget *maker, int top, const QString &caption)
{
    QPointer<TAlgChldVen> guard(window);
    auto *job = new Job(window, maker, top, caption, QStringList(), 1);
    window->Werker = job;
    const bool started = job->Start();
    return started && guard && !guard->IsClosing() ? job : nullptr;
}

} // namespace

// ---- the frame ----

TStamLijstDruk::TStamLijstDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection))
{
}

// Runs one print from start to finish. A refused output file, layout or document and a caught
// exception all set the abort flag and still reach FinishPrint, which balances StartPrint.
void TStamLijstDruk::DoeAfdruk(int outputKind)
{
    // The processEvents calls during a run can deliver a second print request; it is dropped here,
    // before it could reset the counter or the tables of the running list.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_printed = 0;
    // Output kinds count from 1 and the texts from 0: kind 2 takes the text at index 1. A kind
    // beyond the list yields an empty text.
    ShowText(ShowsProgressText() ? ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName() : QString());
    QCoreApplication::processEvents();
    try {
        PositionTables();
        // The layout is only opened once the output file is ready, since the second half of the
        // condition is skipped when the first fails.
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else if (!FormPrinter()->BeginDocument()) {
            SetAbortRequested(true);
            ShowGlyphMessage(3,
                u"%1 kon niet worden afgedrukt: de printer neemt de opdracht niet aan."_s.arg(DocumentName()),
                QStringList(), 0);
        } else {
            // Must come before Walk, whose sections print these values.
            SetProgramValues();
            Walk();
            FormPrinter()->EndDocument();
            // Only the screen kind shows a preview, and only after EndDocument has completed the
            // document.
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, DocumentName() + u": "_s + QString::fromLocal8Bit(error.what()), QStringList(), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Prints section 2 for the records the tables stand on at this moment, so the caller positions
// them first. The counter starts at zero in each DoeAfdruk.
void TStamLijstDruk::PrintRecord()
{
    FormPrinter()->PrintDetail(2);
    ++m_printed;
}

// Ends the list after the last record. Page number 0 means that no page was begun; an aborted run
// goes through FinishDocument even then.
void TStamLijstDruk::CloseList(bool aborted)
{
    TLayoDrkr &printer = *FormPrinter();
    if (!aborted && printer.PageNumber() == 0) {
        // A list without records still shows that it ended: its closing
        // section alone.
        printer.PrintSection(kSectionClosingFooter);
        return;
    }
    printer.FinishDocument(kSectionClosingFooter, true, aborted);
}

// Puts the table on a record whose leading key fields equal the given parts, or past the end when
// there is none. Callers can therefore test Eof, and a failed lookup does not leave the table on
// the previous or a neighbouring record. It switches the table to index 1; an empty key also ends
// past the end.
void TStamLijstDruk::PositionOrPassEnd(TDbfTb *table, const QStringList &key)
{
    if (table == nullptr) {
        return;
    }
    table->SetIndexNr(1);
    const TKeyFields &map = table->KeyMap();
    // Element 0 of a key map holds the number of parts and the fields start at 1. Key parts beyond
    // what the index has are ignored.
    const int parts = std::min<int>(KeyPartCount(map), int(key.size()));
    std::vector<QString> values;
    bool matches = parts > 0;
    for (int i = 0; i < parts; ++i) {
        const int field = map[std::size_t(i + 1)];
        // Pads or cuts each part to the field's width, the form GetFieldPadded is compared in
        // below: "PRDSOORT" in a field of 10 positions gets two trailing spaces.
        values.push_back(key[i].leftJustified(table->FieldSize(field), QLatin1Char(' '), true));
    }
    // A shortened key map for a search on the first parts only. With two parts it copies elements
    // 0 to 2 and sets element 0 to 2.
    TKeyFields leading(map.begin(), map.begin() + std::min<std::size_t>(map.size(), std::size_t(parts + 1)));
    if (!leading.empty()) {
        leading[0] = std::uint16_t(parts);
    }
    if (matches && table->FindKeyFields(values, leading)) {
        // A successful find is not taken as an exact match: each part is compared with the record
        // found, and one difference sends the table past the end.
        for (int i = 0; i < parts; ++i) {
            if (table->GetFieldPadded(map[std::size_t(i + 1)]) != values[std::size_t(i)]) {
                matches = false;
            }
        }
        if (matches) {
            return;
        }
    }
    table->Last();
    table->Next();
}

// Prints the records of one table in the order of index 1, passing over those with a blank first
// field. An abort is noticed between two records; a table that is not there gives the same closing
// as an empty one.
void TStamLijstDruk::WalkWholeTable(int tableId)
{
    TDbfTb *table = Tables().GetTable(tableId);
    if (table != nullptr) {
        table->SetIndexNr(1);
        table->GoToFirstUsedOfIndex();
        while (!AbortRequested() && !table->Eof()) {
            if (!IsBlank(table->GetFieldText(1))) {
                PrintRecord();
            }
            table->Next();
            TurnMill(1);
            QCoreApplication::processEvents();
        }
    }
    CloseList(AbortRequested());
}

// ---- the products per product kind ----

TProducten::TProducten(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
    quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TStamLijstDruk(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TProducten::DeclareTables() { SetTables({ { TableIdPROD, 0 }, { TableIdKEUZE, 0 } }); }

std::unique_ptr<TFrmlDrkr> TProducten::MakeLayoutPrinter() { return std::make_unique<TMtmlDrkr>(Venster.data()); }

// Gives the chosen product kinds in the order of the selection, each once, so that no kind is
// printed twice. Without a usable selection the list is empty and no kind is printed.
QStringList TProducten::SelectedKinds()
{
    QStringList kinds;
    auto *selection = dynamic_cast<TRcSlTb *>(m_selection.get());
    if (selection == nullptr) {
        return kinds;
    }
    // The selection holds KEUZE's key fields; the code is the one that
    // stands for KEUZE field 2.
    int codeField = 0;
    const TKeyFields &source = selection->SourceKey();
    // Part i of the source key is stored in field i of the selection. If KEUZE's key were fields 1
    // and 2, the code would be read from selection field 2.
    for (int i = 1; i <= KeyPartCount(source); ++i) {
        if (source[std::size_t(i)] == kChoiceCode) {
            codeField = i;
        }
    }
    if (codeField == 0) {
        return kinds;
    }
    selection->SetIndexNr(1);
    std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
    bool more = selection->FirstSelection(key);
    while (more) {
        const QString kind = selection->GetFieldText(codeField).trimmed();
        if (!kind.isEmpty() && !kinds.contains(kind)) {
            kinds << kind;
        }
        selection->Next();
        // A blank first field ends the selection just as the end of the table does.
        more = !selection->Eof() && !IsBlank(selection->GetFieldText(1));
    }
    return kinds;
}

// Reads PROD once, dividing the products over one list per chosen kind, then prints kind by kind.
// An abort is only looked at between kinds, so a kind that has begun is printed to its end. A kind
// without products still gets its heading.
void TProducten::Walk()
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *choices = Tables().GetTable(TableIdKEUZE);
    const QStringList kinds = SelectedKinds();
    // "J" adds section 6 before each kind heading and section 8 after each product.
    const bool extra = Answers().value(15).trimmed().toUpper() == QLatin1String("J");

    // The products of the chosen kinds by kind and number, read once.
    std::vector<std::vector<TOrderedRecord>> perKind(std::size_t(kinds.size()));
    if (products != nullptr) {
        products->SetIndexNr(0);
        for (products->First(); !products->Eof(); products->Next()) {
            if (IsBlank(products->GetFieldText(kProductNumber))) {
                continue;
            }
            // The position in kinds is also the index in perKind; a product of a kind that was not
            // chosen gives -1 and is left out.
            const qsizetype at = kinds.indexOf(products->GetFieldText(kProductKind).trimmed());
            if (at >= 0) {
                perKind[std::size_t(at)].push_back({ products->GetFieldPadded(kProductNumber), products->RecNo() });
            }
        }
    }

    for (qsizetype k = 0; k < kinds.size(); ++k) {
        if (AbortRequested()) {
            break;
        }
        const QString &kind = kinds[k];
        PositionOrPassEnd(choices, { u"PRDSOORT"_s, kind });
        printer.ProgramValues().Put(1, kind);
        // A kind unknown to KEUZE gets an empty description, so the previous kind's text does not
        // remain in the heading.
        printer.ProgramValues().Put(
            2, choices != nullptr && !choices->Eof() ? choices->GetFieldText(kChoiceDescription).trimmed() : QString());
        if (extra) {
            printer.PrintDetail(6);
        }
        printer.PrintDetail(7);
        std::vector<TOrderedRecord> &records = perKind[std::size_t(k)];
        SortRecords(records);
        for (const TOrderedRecord &record : records) {
            // Without a PROD table the lists per kind stay empty, so this is not reached with a
            // null table.
            if (!StandOn(products, record.recno)) {
                continue;
            }
            PrintRecord();
            if (extra) {
                printer.PrintDetail(8);
            }
            TurnMill(1);
            QCoreApplication::processEvents();
        }
        // Section 4 closes a kind that is followed by another, section 5 the last one: with three
        // kinds the sections are 4, 4 and 5.
        printer.FinishDocument(k + 1 < kinds.size() ? 4 : 5, true, false);
    }
    // Broken off between two kinds: the page that is open still gets the
    // closing section (nothing when the last kind was closed already).
    printer.FinishDocument(5, true, false);
}

// ---- packaging and employees ----

TFusten::TFusten(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
    quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TStamLijstDruk(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TFusten::DeclareTables() { SetTables({ { TableIdFUST, 0 } }); }

void TFusten::Walk() { WalkWholeTable(TableIdFUST); }

TMedewerkers::TMedewerkers(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TStamLijstDruk(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TMedewerkers::DeclareTables() { SetTables({ { TableIdMEDE, 0 } }); }

void TMedewerkers::Walk() { WalkWholeTable(TableIdMEDE); }

// ---- relations per relation type ----

TDrukSelRelType::TDrukSelRelType(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TStamLijstDruk(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TDrukSelRelType::DeclareTables() { SetTables({ { TableIdRELATIE, 0 }, { TableIdKEUZE, 0 } }); }

void TDrukSelRelType::PositionTables()
{
    // The trailing space in the list name makes no difference, as PositionOrPassEnd pads to the
    // field width. Walk does not move KEUZE, so it stays on this record for the whole list.
    PositionOrPassEnd(Tables().GetTable(TableIdKEUZE), { u"RELTYPE "_s, Answers().value(23).trimmed() });
}

void TDrukSelRelType::SetProgramValues() { FormPrinter()->ProgramValues().Put(1, DateToText(8, WorkingDate)); }

// Collects the relations of the type in answer 23 and prints them by search code.
void TDrukSelRelType::Walk()
{
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    const QString type = Answers().value(23).trimmed();
    std::vector<TOrderedRecord> records;
    if (relations != nullptr) {
        relations->SetIndexNr(0);
        for (relations->First(); !relations->Eof(); relations->Next()) {
            if (!IsBlank(relations->GetFieldText(kRelationNumber))
                && relations->GetFieldText(kRelationType).trimmed() == type) {
                // The relation number follows the search code to settle the order of relations
                // that share one.
                records.push_back(
                    { relations->GetFieldPadded(kRelationSearchCode) + relations->GetFieldPadded(kRelationNumber),
                        relations->RecNo() });
            }
        }
    }
    SortRecords(records);
    // Esc does not shorten a relation list: it is printed to the end and the
    // menu comes back afterwards.
    for (const TOrderedRecord &record : records) {
        if (StandOn(relations, record.recno)) {
            PrintRecord();
        }
        TurnMill(kRelationMillStep);
        QCoreApplication::processEvents();
    }
    CloseList(false);
}

// ---- relations per mailing code ----

TDrukSelMailCd::TDrukSelMailCd(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TStamLijstDruk(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TDrukSelMailCd::DeclareTables()
{
    SetTables({ { TableIdMAILCD, 0 }, { TableIdRELATIE, 0 }, { TableIdRELMCD, 0 } });
}

void TDrukSelMailCd::PositionTables()
{
    // Walk leaves MAILCD alone, so the mailing code's record stays current while the relations are
    // printed.
    PositionOrPassEnd(Tables().GetTable(TableIdMAILCD), { Answers().value(24).trimmed() });
}

void TDrukSelMailCd::SetProgramValues() { FormPrinter()->ProgramValues().Put(1, DateToText(8, WorkingDate)); }

// Driven by the links in RELMCD, not by RELATIE: it collects the links with the code in answer 24,
// sorts them by relation number and looks up the relation for each. Two links of one relation to
// the same code would print it twice, as nothing removes duplicates.
void TDrukSelMailCd::Walk()
{
    TDbfTb *links = Tables().GetTable(TableIdRELMCD);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    const QString code = Answers().value(24).trimmed();
    std::vector<TOrderedRecord> records;
    if (links != nullptr) {
        links->SetIndexNr(0);
        for (links->First(); !links->Eof(); links->Next()) {
            if (!IsBlank(links->GetFieldText(kMailRelation)) && links->GetFieldText(kMailCode).trimmed() == code) {
                records.push_back({ links->GetFieldPadded(kMailRelation), links->RecNo() });
            }
        }
    }
    SortRecords(records);
    for (const TOrderedRecord &record : records) {
        // The link has to be current first, because the relation number for the lookup is read
        // from it.
        if (StandOn(links, record.recno) && relations != nullptr) {
            // A link whose relation was removed since is passed over.
            PositionOrPassEnd(relations, { links->GetFieldPadded(kMailRelation) });
            if (!relations->Eof()) {
                PrintRecord();
            }
        }
        TurnMill(kRelationMillStep);
        QCoreApplication::processEvents();
    }
    // Passes false whatever the abort flag says, since the loop above runs through all links
    // regardless.
    CloseList(false);
}

// ---- opened by the main window ----

TAlgWrkr *OpenPackagingList(TAlgChldVen *window, QWidget *maker, int top, const QString &caption)
{
    // An empty answer list, as OpenInWindow passes it, is enough here: the walk over the whole
    // table reads no answers.
    return OpenInWindow<TFusten>(window, maker, top, caption);
}

TAlgWrkr *OpenEmployeeList(TAlgChldVen *window, QWidget *maker, int top, const QString &caption)
{
    return OpenInWindow<TMedewerkers>(window, maker, top, caption);
}
