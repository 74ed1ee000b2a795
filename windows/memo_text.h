#pragma once

// The parts of the memo worker (TAlgMmo) that need no widget: the search in
// the text, the caret position as the position panel shows it, the size and
// place of the window, and the form in which a memo's text is stored.
//
// Texts are plain text with "\n" between lines, positions are offsets into
// that text. The stored form is the memo field's: each line ended by CR LF,
// in Windows-1252 (converted by the table layer).

#include <QString>

#include <optional>

// The memo's modes (the worker's kind word): 1 read only with word wrap, 2
// editable with word wrap, 3 or more editable without word wrap.
inline bool MemoEditable(int mode)
{
    return mode != 1;
}
inline bool MemoWordWrap(int mode)
{
    return mode < 3;
}

// "Rgl" with the line (from 1) right-aligned in 4 characters, "    Pos" and
// the column (from 0) right-aligned in 3.
QString MemoPositionText(int line, int column);

struct TMemoFindRequest {
    QString needle;
    bool matchCase = false;
    // A start offset, or negative to start at the caret (past the selection
    // when it holds the needle, so that a repeated search finds the next).
    int startAt = -1;
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

// The offset of the occurrence found at or after the start, line by line
// from the start line on; none when the text holds no more. A blank needle
// counts as found at the start and selects nothing.
std::optional<int> MemoFindText(const QString &text, const TMemoFindRequest &request);

// The text of the message when a search found nothing:
// "De Tekst  '" + needle + "'  is  NIET  Gevonden".
QString MemoNotFoundText(const QString &needle);

// The stored form: every line followed by CR LF (no text: empty).
QString MemoTextForStorage(const QString &plainText);
// The memo's text of a stored form: CR LF and lone CR become line breaks;
// the break that ends the last line is dropped, so that a text read and
// stored again stays as it was.
QString MemoTextFromStorage(const QString &stored);

// ---- the window's size and place (Initialise) ----

struct TMemoPlacementInput {
    int areaWidth = 0;
    int areaHeight = 0;
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int workPanelWidth = 0;
    int workPanelHeight = 0;
    int lineHeight = 0;
    int charWidthK = 0;
    int lines = 0;
    int columns = 0;
    // The least width: the right end of "Bewaar" + the row height + the
    // position panel's width, so that the button bar fits.
    int minimumWidth = 0;
    // A top or left in the area, or negative for the window's current one.
    int top = -1;
    int left = -1;
};

struct TMemoPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Room for the lines and columns within the area, the window moved up and
// left so that it ends inside the area. The window takes width and height
// less 4.
TMemoPlacement MemoPlacement(const TMemoPlacementInput &in);
