#pragma once

// The invoice action of the order window ("Factuur Afdrukken", button kind
// 12): the invoice print TFactDruk of the window's order in a child window
// of its own. While that print window lives the action brings it to the
// front. The invoice number the print hands back goes into field 27 of the
// order window, but only while the window still shows that order and only a
// real number: a print that numbered nothing leaves the field as it is, so a
// later save cannot wipe a stored number.
//
// Window thread only.

class QWidget;
class TAlgChldVen;
class TOrdkMut;
class TStrList;

// Starts the invoice of the order in the header list (item 1 company,
// item 2 order number); false when it could not be started.
bool StartOrderHeaderInvoice(TOrdkMut &worker, const TStrList &header);

// Fills the order window's invoice hook; BindOrderWindowClasses calls it.
void BindOrderHeaderInvoice();
