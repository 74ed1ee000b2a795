#pragma once

// The record browser's lines: the free-field grid over any table that the
// data dictionary describes, storing every changed cell at once.
//
// Columns follow the current index's field order; with an index current the
// columns after the shown ones hold, per line, the upper-cased key of index 1
// of the line's record, and a stored cell finds its record again by that key.
// Without an index (natural order) a line's record is found by its number,
// and a cell typed into the first empty line appends a record.
//
// The runs over all records (aligning a text field, multiplying a numeric
// text) edit record by record through the table layer's edit with retries,
// show progress through the message service and stop when it is cancelled;
// records already changed keep their new values.
//
// Messages through the table layer's messages and the message service.
// Window thread only.

#include "apps/kalvor32/table_grid_lines.h"

#include <QString>

class TDbvrTblLines : public TFreeGridLines {
public:
    bool DefineColumns() override;
    bool LeaveCell(int column, int row, int &nextColumn, int &nextRow) override;

    // The three header texts: label 2's right part and label 3.
    QString RecordCountText();
    QString IndexHeaderText() const;

    // Finds the record of a line as a memo or blob action does: by the hidden
    // key columns with an index (false, after "Geen Record-Sleutel !", for a
    // blank key), by number in natural order.
    bool FindLineRecord(int row, bool reportBlankKey);
    // Back to the first shown record in the current index.
    void RestorePosition();

    // Aligns the text of a column's field in every record (right: trailing
    // blanks moved to the left). Asks first; false when declined or the
    // field is no text field.
    bool AlignField(int column, bool right, const QString &hint);
    // Multiplies the numeric text of a column's field in every record; the
    // answers of the recalculation dialog. Asks first; false when stopped,
    // and false with a message, no record changed, when a result does not
    // fit the field.
    bool RecalculateField(
        int column, const QString &factor, const QString &decimals, const QString &blankZero, const QString &hint);

    // The field text after multiplying: the value times the factor rounded
    // half away from zero to `decimals` by the fixed formatting, right-aligned
    // in `width`; blanks for a result that rounds to zero unless blankZero is
    // off ("N"). NotANumber (nothing to write) when the text does not start
    // like a number; TooWide, with the whole result, when it needs more than
    // `width` characters.
    enum class TMultiplied { NotANumber, Fits, TooWide };
    static TMultiplied MultipliedText(
        const QString &text, double factor, int decimals, int width, bool blankZero, QString *result);
    static QString AlignedText(const QString &text, bool right, int width);

private:
    bool IsTextField(int field) const;
    void SetField(int field, const QString &text);
    bool IsKeyField(int field) const;
    // The hidden key columns of a line as key values of index 1.
    std::vector<QString> LineKey(int row) const;
    bool KeyBlank(const std::vector<QString> &key) const;
    void CreateRecordFromLine(int row);

    bool m_indexesLoaded = false;
    int m_hiddenStart = 0;
};
