#pragma once

// The criteria of a selection run: the TSelKrit family and its factory.
//
// Every criteria record of a selection becomes one criterion that tests one
// field of the current record of a table. A criterion compares the field's
// padded text, upper-cased in the letters a to z only, with its Value in
// plain Windows-1252 byte order; Value itself is never case-converted (so a
// stored value in lower case never matches). The criteria of one run are
// linked into an OR of AND groups: AndNext is tested when a criterion holds,
// OrNext when the result so far is false, and the run asks only the first.
//
// The family: TSelKrit (always true) and TFalseKrit (always false), and one
// class per operator (Isgl "=", Isgr ">", Grgl ">=", Iskl "<", Klgl "<=",
// Ongl "<>") and value form: whole field, Wc01 ends with, Wc02 begins with,
// Wc03 contains (only "=" and "<>"), and Wc10, Wc11, Wc12, Wc13 the same
// forms with "?" placeholders. TSelKritList owns the criteria of one run;
// the links own nothing. The table is not owned and must outlive the
// criteria. Window thread only.

#include <QString>

#include <memory>
#include <vector>

class TDbfTb;

class TSelKrit {
public:
    TSelKrit(TDbfTb *table, int fieldNo, int width, const QString &value);
    virtual ~TSelKrit();
    TSelKrit(const TSelKrit &) = delete;
    TSelKrit &operator=(const TSelKrit &) = delete;

    // Tests the current record of Table: the own test, then AndNext when it
    // holds, then OrNext when the result is false.
    virtual bool Matches() const;

    TDbfTb *Table = nullptr;
    TSelKrit *AndNext = nullptr;
    TSelKrit *OrNext = nullptr;
    QString Value;
    int FieldNo = 0;
    int Width = 0;
    // Set by the selection run for a joined table: while it says true the
    // table has no record for the current key, and the field reads as
    // blanks instead of whatever record the table stands on.
    const bool *RecordMissing = nullptr;

protected:
    virtual bool OwnResult() const { return true; }
    // Field FieldNo as the table layer pads it, upper-cased a to z only.
    QString FieldText() const;
};

class TFalseKrit : public TSelKrit {
public:
    using TSelKrit::TSelKrit;

protected:
    bool OwnResult() const override { return false; }
};

enum class KritOp { Isgl, Isgr, Grgl, Iskl, Klgl, Ongl };
enum class KritForm { Whole, Wc01, Wc02, Wc03, Wc10, Wc11, Wc12, Wc13 };

// Plain byte order of two texts as Windows-1252 stores them: negative, zero
// or positive.
int CompareKritText(const QString &a, const QString &b);

template <KritOp Op, KritForm Form>
class TKrit : public TSelKrit {
    static_assert(!(Form == KritForm::Wc03 || Form == KritForm::Wc13) || Op == KritOp::Isgl || Op == KritOp::Ongl,
        "the contains forms know only = and <>");

public:
    TKrit(TDbfTb *table, int fieldNo, int width, const QString &value)
        : TSelKrit(table, fieldNo, width, value)
    {
        if constexpr (Form == KritForm::Wc01 || Form == KritForm::Wc11) {
            CompareLen = int(Value.size());
            StartPos = Width - CompareLen + 1;
        } else if constexpr (Form == KritForm::Wc02 || Form == KritForm::Wc12) {
            StartPos = 1;
            CompareLen = int(Value.size());
        }
    }

    int StartPos = 0;
    int CompareLen = 0;
    mutable QString WorkText;

protected:
    bool OwnResult() const override;
};

using TIsglKrit = TKrit<KritOp::Isgl, KritForm::Whole>;
using TIsgrKrit = TKrit<KritOp::Isgr, KritForm::Whole>;
using TGrglKrit = TKrit<KritOp::Grgl, KritForm::Whole>;
using TIsklKrit = TKrit<KritOp::Iskl, KritForm::Whole>;
using TKlglKrit = TKrit<KritOp::Klgl, KritForm::Whole>;
using TOnglKrit = TKrit<KritOp::Ongl, KritForm::Whole>;
using TIsglWc01Krit = TKrit<KritOp::Isgl, KritForm::Wc01>;
using TIsgrWc01Krit = TKrit<KritOp::Isgr, KritForm::Wc01>;
using TGrglWc01Krit = TKrit<KritOp::Grgl, KritForm::Wc01>;
using TIsklWc01Krit = TKrit<KritOp::Iskl, KritForm::Wc01>;
using TKlglWc01Krit = TKrit<KritOp::Klgl, KritForm::Wc01>;
using TOnglWc01Krit = TKrit<KritOp::Ongl, KritForm::Wc01>;
using TIsglWc02Krit = TKrit<KritOp::Isgl, KritForm::Wc02>;
using TIsgrWc02Krit = TKrit<KritOp::Isgr, KritForm::Wc02>;
using TGrglWc02Krit = TKrit<KritOp::Grgl, KritForm::Wc02>;
using TIsklWc02Krit = TKrit<KritOp::Iskl, KritForm::Wc02>;
using TKlglWc02Krit = TKrit<KritOp::Klgl, KritForm::Wc02>;
using TOnglWc02Krit = TKrit<KritOp::Ongl, KritForm::Wc02>;
using TIsglWc03Krit = TKrit<KritOp::Isgl, KritForm::Wc03>;
using TOnglWc03Krit = TKrit<KritOp::Ongl, KritForm::Wc03>;
using TIsglWc10Krit = TKrit<KritOp::Isgl, KritForm::Wc10>;
using TIsgrWc10Krit = TKrit<KritOp::Isgr, KritForm::Wc10>;
using TGrglWc10Krit = TKrit<KritOp::Grgl, KritForm::Wc10>;
using TIsklWc10Krit = TKrit<KritOp::Iskl, KritForm::Wc10>;
using TKlglWc10Krit = TKrit<KritOp::Klgl, KritForm::Wc10>;
using TOnglWc10Krit = TKrit<KritOp::Ongl, KritForm::Wc10>;
using TIsglWc11Krit = TKrit<KritOp::Isgl, KritForm::Wc11>;
using TIsgrWc11Krit = TKrit<KritOp::Isgr, KritForm::Wc11>;
using TGrglWc11Krit = TKrit<KritOp::Grgl, KritForm::Wc11>;
using TIsklWc11Krit = TKrit<KritOp::Iskl, KritForm::Wc11>;
using TKlglWc11Krit = TKrit<KritOp::Klgl, KritForm::Wc11>;
using TOnglWc11Krit = TKrit<KritOp::Ongl, KritForm::Wc11>;
using TIsglWc12Krit = TKrit<KritOp::Isgl, KritForm::Wc12>;
using TIsgrWc12Krit = TKrit<KritOp::Isgr, KritForm::Wc12>;
using TGrglWc12Krit = TKrit<KritOp::Grgl, KritForm::Wc12>;
using TIsklWc12Krit = TKrit<KritOp::Iskl, KritForm::Wc12>;
using TKlglWc12Krit = TKrit<KritOp::Klgl, KritForm::Wc12>;
using TOnglWc12Krit = TKrit<KritOp::Ongl, KritForm::Wc12>;
using TIsglWc13Krit = TKrit<KritOp::Isgl, KritForm::Wc13>;
using TOnglWc13Krit = TKrit<KritOp::Ongl, KritForm::Wc13>;

// The factory the selection run calls per criteria record: the operator text
// as read (trimmed), the stored value or the run-time answer, Width the
// field's compare width. None for an operator other than the six.
std::unique_ptr<TSelKrit> CreateCriterion(TDbfTb *table, int fieldNo, int width, const QString &operatorText,
    const QString &valueText);

// The criteria of one run, owned, linked in record order: a criterion whose
// connector is "EN" joins the group of the one added before it; any other
// connector starts a new group, linked as OrNext of the current group's
// first criterion.
class TSelKritList {
public:
    // Takes the criterion and links it; a null criterion (an operator the
    // factory rejected) adds nothing.
    void Add(std::unique_ptr<TSelKrit> criterion, const QString &connector);
    // A run without any criterion takes every record: one always-true
    // criterion on field 1, width 1.
    void EnsureOne(TDbfTb *table);
    // The entry point; none before anything was added.
    TSelKrit *First() const { return m_criteria.empty() ? nullptr : m_criteria.front().get(); }
    bool Matches() const { return First() == nullptr || First()->Matches(); }
    int Count() const { return int(m_criteria.size()); }
    void Clear();

private:
    std::vector<std::unique_ptr<TSelKrit>> m_criteria;
    TSelKrit *m_groupFirst = nullptr;
};
