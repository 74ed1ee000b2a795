#pragma once

// Markers: the live parts of a layout.
//
// Definition line n of a layout becomes marker n (TDrkMrkrList index n - 1);
// every reference to marker n in a layout line prints the marker's current
// value there. The layout printer evaluates all markers in number order
// before each section it prints; a marker that reads other markers (ALS,
// PLAK, KNIP, SOM, PRODUKT, DELING, TOTAAL, SUBTOTAAL, TRIM) therefore sees
// this round's values of lower numbers and the previous round's of higher
// ones. Every base printing adds the printed value as a number to the
// marker's running total, which TOTAAL and SUBTOTAAL show.
//
// Markers draw through the layout printer's output stage and read its state
// (page number, position offsets, control codes, program values, pictures,
// the print job's tables) through a TMarkerContext that the layout printer
// owns and keeps alive as long as its markers.
//
// Window thread only.

#include "core/lists.h"
#include "printing/engine/layout_text.h"

#include <QChar>
#include <QColor>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TDbList;
class TDbfTb;
class TDrkMrkrList;
class TDrkrOutput;

// The program values a print job gives its layout (PROGWAARDE n).
class TPrgWrds {
public:
    // Entry n; empty beyond the end or for a negative n.
    QString Get(int n) const;
    // Appends empty entries until entry n exists; nothing for a negative n.
    void Put(int n, const QString &text);
    int Count() const { return m_values.Count(); }
    void Clear() { m_values.Clear(); }

private:
    TStrList m_values;
};

// What markers see of their layout printer.
struct TMarkerContext {
    TDrkrOutput *Output = nullptr;
    TDbList *JobTables = nullptr;
    TPrgWrds *ProgramValues = nullptr;
    TPictList *Pictures = nullptr;
    const int *PageNumber = nullptr;
    const QString *ControlCodes = nullptr;
    double *XOffset = nullptr;
    double *YOffset = nullptr;
    // The build of the layout language the definitions are read in.
    TLayoutDialect Dialect = TLayoutDialect::Kweker;
};

class TDrMrkr {
public:
    explicit TDrMrkr(TMarkerContext &context);
    virtual ~TDrMrkr();
    TDrMrkr(const TDrMrkr &) = delete;
    TDrMrkr &operator=(const TDrMrkr &) = delete;

    virtual void Evaluate() { }
    // Depth counts the markers printing other markers (ALS); the layout
    // printer calls with 0.
    virtual void Print(int depth, double x, double y);
    // The widest value the marker can produce: sets the value to it and
    // returns its width in character cells.
    virtual int SampleWidth(int depth);

    QString Value;
    // ' ' left, 'N' right, 'C' centre.
    QChar Alignment = QLatin1Char(' ');
    double RunningTotal = 0;
    // Inches; -1 when not given.
    double MaximumWidth = -1;
    int Length = -1;
    int Decimals = -1;
    // Kalvor32's "S:=" flags: zero values of PROGWAARDE, SOM, PRODUKT,
    // TOTAAL and SUBTOTAAL shown as digits, and a value that file output
    // writes as a number.
    bool ZeroAsDigits = false;
    bool NumberForFile = false;

    // The options a keyword honours: L and D, S (alignment), B (maximum
    // width in millimetres).
    void TakeLengthAndDecimals(const MarkerDefinition &definition);
    void TakeAlignment(const MarkerDefinition &definition);
    void TakeMaximumWidth(const MarkerDefinition &definition);

protected:
    // Sends the value with the alignment's anchor and adds it to the total.
    void BasePrint(double x, double y);
    // Cut to L without D; FormatFixedBlankZero in L with D.
    QString Formatted(const QString &value) const;
    // The value in L with D decimals: blank for zero, or digits when the
    // marker shows zero values.
    QString FixedNumber(double value) const;

    TMarkerContext &m_context;
};

class TTxtMrkr : public TDrMrkr {
public:
    TTxtMrkr(TMarkerContext &context, const QString &text);
    int SampleWidth(int depth) override;
    QString Text;
};

// A faulty definition: its references print the warning.
class TWrnMrkr : public TTxtMrkr {
public:
    TWrnMrkr(TMarkerContext &context, const QString &warning);
    int SampleWidth(int depth) override;
};

class TDbvMrkr : public TDrMrkr {
public:
    TDbvMrkr(TMarkerContext &context, TDbfTb *table, int field);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    int FieldWidthOf() const;
    TDbfTb *m_table;
    int m_field;
};

class TPrwMrkr : public TDrMrkr {
public:
    TPrwMrkr(TMarkerContext &context, int valueNumber);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    int m_valueNumber;
};

// A marker that reads other markers of its list.
class TListMrkr : public TDrMrkr {
public:
    TListMrkr(TMarkerContext &context, TDrkMrkrList &list);

protected:
    // The marker at a 0-based index; none when the index is invalid.
    TDrMrkr *At(int index) const;
    TDrkMrkrList &m_list;
};

class TTrmMrkr : public TListMrkr {
public:
    TTrmMrkr(TMarkerContext &context, TDrkMrkrList &list, const QString &letters, int index);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    QString Padded(QString value, int rememberedLength) const;
    int m_index;
    bool m_trimLeft = false;
    bool m_trimRight = false;
};

class TPlkMrkr : public TListMrkr {
public:
    TPlkMrkr(TMarkerContext &context, TDrkMrkrList &list, const std::array<int, 4> &indexes);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    std::array<int, 4> m_indexes;
};

class TKnpMrkr : public TListMrkr {
public:
    TKnpMrkr(TMarkerContext &context, TDrkMrkrList &list, int index, int start, int count);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    int m_index;
    int m_start;
    int m_count;
};

class TAlsMrkr : public TListMrkr {
public:
    enum class Condition { None, Leeg, Gelijk, Minder };
    TAlsMrkr(TMarkerContext &context, TDrkMrkrList &list, const QString &condition,
             const std::array<int, 4> &numbers);
    void Evaluate() override;
    void Print(int depth, double x, double y) override;
    int SampleWidth(int depth) override;

private:
    Condition m_condition = Condition::None;
    // Marker numbers as written (0 not given).
    std::array<int, 4> m_numbers;
    int m_chosen = -1;
};

class TRknMrkr : public TListMrkr {
public:
    enum class Operation { Som, Produkt, Deling };
    TRknMrkr(TMarkerContext &context, TDrkMrkrList &list, Operation operation, const std::array<int, 5> &indexes);
    void Evaluate() override;
    int SampleWidth(int depth) override;

private:
    Operation m_operation;
    std::array<int, 5> m_indexes;
    double m_lastDivisor = 0;
};

class TTotMrkr : public TListMrkr {
public:
    TTotMrkr(TMarkerContext &context, TDrkMrkrList &list, int index);
    void Evaluate() override;
    int SampleWidth(int depth) override;

protected:
    int m_index;
};

class TSttMrkr : public TTotMrkr {
public:
    using TTotMrkr::TTotMrkr;
    void Print(int depth, double x, double y) override;
};

class TBldMrkr : public TDrMrkr {
public:
    explicit TBldMrkr(TMarkerContext &context);
    void Evaluate() override;
    int SampleWidth(int depth) override;
};

class TFntMrkr : public TDrMrkr {
public:
    TFntMrkr(TMarkerContext &context, const MarkerDefinition &definition);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    int m_fontIndex = -1;
    QString m_description;
};

class TBakMrkr : public TDrMrkr {
public:
    TBakMrkr(TMarkerContext &context, int bin);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    int m_bin;
};

class TTknMrkr : public TDrMrkr {
public:
    enum class Shape { None, Line, DottedLine, Box, Picture };
    TTknMrkr(TMarkerContext &context, const MarkerDefinition &definition);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

    Shape ShapeKind() const { return m_shape; }
    int PictureNumber() const { return m_picture; }
    // A picture stretched over its box (not one that keeps its ratio).
    bool IsStretchedPicture() const;
    // The frame of a stretched picture, inches.
    void SetFrame(double xOffset, double yOffset, double width, double height);

private:
    Shape m_shape = Shape::None;
    double m_penWidth = 0;
    double m_secondLine = 0;
    double m_xOffset = 0;
    double m_yOffset = 0;
    double m_width = 0;
    double m_height = 0;
    int m_picture = -1;
    QString m_ratioWord;
    double m_firstX = 0;
    double m_firstY = 0;
    double m_firstRefX = 0;
    double m_firstRefY = 0;
};

class TCodMrkr : public TDrMrkr {
public:
    explicit TCodMrkr(TMarkerContext &context);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }
};

// Kalvor32's CODE: "M,n" sends the value of marker n, any other first
// argument program value n, unchanged to the printer (only while printing
// and when there is something to send): through the driver's raw-data
// escape when it answers to it, else through its pass-through escape.
class TKlvCodMrkr : public TListMrkr {
public:
    TKlvCodMrkr(TMarkerContext &context, TDrkMrkrList &list, bool fromMarker, int number);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    bool m_fromMarker;
    int m_number;
};

class TF2PMrkr : public TDrMrkr {
public:
    TF2PMrkr(TMarkerContext &context, const QString &fileName);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    QString m_fileName;
};

class TOffstMrkr : public TDrMrkr {
public:
    TOffstMrkr(TMarkerContext &context, bool relative, double x, double y);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    bool m_relative;
    double m_x;
    double m_y;
};

// Kalvor32's KLEUR: "ACHTERGROND,AAN,r,g,b" puts a solid background of that
// colour behind the printer's texts from here on; "ACHTERGROND" with any
// other second argument takes it away. Only while printing to a printer.
class TKlrMrkr : public TDrMrkr {
public:
    TKlrMrkr(TMarkerContext &context, const MarkerDefinition &definition);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    bool m_acts = false;
    QColor m_colour;
};

class THideMrkr : public TDrMrkr {
public:
    THideMrkr(TMarkerContext &context, int mode);
    void Print(int depth, double x, double y) override;
    int SampleWidth(int) override { return 0; }

private:
    int m_mode;
};

// The markers of a layout; index = marker number - 1. Owns them.
class TDrkMrkrList {
public:
    int Add(std::unique_ptr<TDrMrkr> marker);
    int Count() const { return int(m_markers.size()); }
    // None for an invalid index.
    TDrMrkr *Get(int index) const;
    // Replaces the marker at the index (appending when it is the count).
    void Put(int index, std::unique_ptr<TDrMrkr> marker);
    void EvaluateAll();
    void Clear() { m_markers.clear(); }
    // Frees the markers from index n on.
    void TruncateTo(int n);

private:
    std::vector<std::unique_ptr<TDrMrkr>> m_markers;
};

// Builds marker n (1-based) from its definition line. Warnings are shown
// for 4 seconds as they are made.
std::unique_ptr<TDrMrkr> BuildMarker(const QString &line, int n, TMarkerContext &context, TDrkMrkrList &list);

// Sends a byte buffer through the driver's pass-through escape: a 16-bit
// little-endian count, then the bytes.
void SendPassThrough(TDrkrOutput &output, int escape, const QByteArray &bytes);
