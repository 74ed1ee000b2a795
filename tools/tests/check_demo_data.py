#!/usr/bin/env python3
"""Reads the demo data directory's tables with dbfread (independent of the
program's own table layer) and checks what a new user is to find there."""
import os
import subprocess
import sys

import dbfread

DATA = sys.argv[1]
ROOT = os.path.normpath(os.path.join(DATA, "..", ".."))


def table(name):
    for entry in os.listdir(DATA):
        if entry.upper() == name + ".DBF":
            path = os.path.join(DATA, entry)
            return [r for r in dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict")
                    if str(next(iter(r.values()))).strip()]
    raise SystemExit("table %s missing" % name)


failures = []


def check(what, condition):
    if not condition:
        failures.append(what)


company = table("BEDRF")
check("one company 001", [r["BDNR"] for r in company] == ["001"])
check("company name", company[0]["BDNAAM"].strip() == "Kwekerij De Vier Seizoenen")
check("one location", [(r["DBLBDR"], r["DBLCD"].strip()) for r in table("BEDRFLOC")] == [("001", "1")])
check("auction centre", [(r["LCVEILING"].strip(), r["LCLOC"]) for r in table("LOCATIE")] == [("FH", "N")])
check("letter type", len(table("BRFTYPE")) == 1 and len(table("LOCBDRBR")) == 1)
check("number series", len(table("BRFREEKS")) == 1)

relations = {r["RLNR"].strip(): r for r in table("RELATIE")}
check("20 relations", len(relations) == 20)
buyers = [r for r in relations.values() if r["RLTKO"] == "J"]
check("17 buyers", len(buyers) == 17)
check("a carrier", sum(r["RLTTR"] == "J" for r in relations.values()) == 2)
check("an auction", sum(r["RLTLV"] == "J" for r in relations.values()) == 1)
# Every column of the fixed-width file lands in its own field.
first = relations["100"]
check("relation address", (first["RLADRES"].strip(), first["RLPOSTC"].strip(), first["RLPLTS"].strip())
      == ("Handelsweg 12", "1431 GP", "Aalsmeer"))
check("relation phone and mail", (first["RLTEL1"].strip(), first["RLEMAIL"].strip())
      == ("0297-341200", "inkoop@deroos.example"))
check("relation auction number", first["RLADMFH"].strip() == "4101")
check("foreign buyer", relations["107"]["RLLANDNR"] == "276")

products = table("PROD")
check("30 products", len(products) == 30)
# Every product grows in the greenhouse of company location 1: a line typed
# in the order window takes its cultivation location from there.
places = {r["RGCCODE"].strip(): r["RGCBDLOC"] for r in table("REGCD")}
check("products grow at location 1", all(places.get(p["PRREGCODE"].strip()) == "001    1" for p in products))
# The layouts of the documents the order window starts.
layouts = {(r["FRMCODE"].rstrip(), r["FRMLAYCD"].rstrip()) for r in table("FORMLR")}
for form in (("AVBRF", "A4F"), ("AFBON", "ALG"), ("AFBON", "PDF"), ("FACTUUR", "ALG"), ("FACTUUR", "PDF")):
    check("layout %s %s" % form, form in layouts)
# The layouts of the lists, overviews, day statements and offer lists the
# menu's reports print.
for form in ("OV_V_REL", "OV_V_PROD", "OV_V_VBNP", "OV_PROD", "OV_FUSTEN", "OV_MEDW", "RELRELTP", "RELMCD",
             "OV_V_RC", "VERKOVZ", "VOORRD", "OVZTM2", "OVZTM2WT", "DAGAFS", "DAGAFFP", "OV_AFG_DGF", "AANB"):
    check("layout %s ALG" % form, (form, "ALG") in layouts)
# Every product's kind is a product kind of the choice list.
kinds = {r["KZCODE"].strip() for r in table("KEUZE") if r["KZSOORT"].strip() == "PRDSOORT"}
check("product kinds", {p["PROSRT"].strip() for p in products} <= kinds and len(kinds) == 4)
loads = table("PRODBEL")
check("a load per product", len(loads) == 30)
# A load fills a cart: packages per layer and layers per cart, on a Danish
# container and on a stacking trolley.
check("loads fill carts", all(int(r[f] or 0) > 0 for r in loads
                              for f in ("PBFUSLGDC", "PBFUSLGST", "PBLGKARDC", "PBLGKARST")))
packaging = {r["FSTNR"].strip() for r in table("FUST")}
check("packaging of every load", {r[list(r.keys())[1]].strip() for r in loads} <= packaging)

# Packaging codes are stored right-aligned, the loads' as the packaging's.
stored_packaging = {r["FSTNR"] for r in table("FUST")}
check("loads name the packaging as stored", {r["PBFUST"] for r in loads} <= stored_packaging)
check("packaging right-aligned", all(c == c.strip().rjust(4) for c in stored_packaging))

# The choice lists a new order is checked against.
# (dbfread gives text fields without their trailing blanks: "KARTYPE ".)
choices = {(r["KZSOORT"].rstrip(), r["KZCODE"].rstrip()) for r in table("KEUZE")}
for code in ("001", "002", "003", "004", "005", "006", "999"):
    check("cart type %s" % code, ("KARTYPE", code) in choices)
check("exit-check state of a new order", ("UITGCONT", "001") in choices)

orders = table("ORDER")
for order in orders:
    check("sales method of order %s" % order["OID"].strip(), ("VERKWZFH", order["OVW"].rstrip()) in choices)
    check("cart type of order %s" % order["OID"].strip(), ("KARTYPE", order["OKAR"].rstrip()) in choices)
check("5 orders", sorted(r["OID"].strip() for r in orders) == ["1001", "1002", "1003", "1004", "1005"])
lines = table("ORDREG")
check("14 lines", len(lines) == 14)
for order in orders:
    own = [l for l in lines if l["ORID"] == order["OID"]]
    check("lines of order %s" % order["OID"].strip(), own)
    check("buyer of order %s" % order["OID"].strip(), order["ORLKPR"].strip() in relations)
carts = table("KARBEL")
check("carts for every line", len(carts) >= len(lines))
check("cart totals on the orders", all(str(o["OAK"]).strip() not in ("", "0") for o in orders))

# The orders in their states: 1001 printed, 1002 printed and queued for
# sending, the others as imported.
by_order = {o["OID"].strip(): o for o in orders}
status = {number: o["OAVBS"].strip() for number, o in by_order.items()}
check("order states %s" % status, status == {"1001": "A", "1002": "K", "1003": "", "1004": "", "1005": ""})
used = set()
for number in by_order:
    own_lines = [l for l in lines if l["ORID"].strip() == number]
    own_carts = [c for c in carts if c["KBORNR"].strip() == number]
    if number in ("1001", "1002"):
        check("lines of %s printed" % number, all(l["ORSTAF"] == "A" and l["ORABRFNR"].strip() for l in own_lines))
        check("carts of %s stamped" % number,
              all(c["KBBRAFG"] == "A" and c["KBAVBRFNR"].strip() and c["KBBRHBBRF"].strip() for c in own_carts))
        check("printed lines of %s carry their carts' letters" % number,
              {l["ORABRFNR"] for l in own_lines} <= {c["KBAVBRFNR"] for c in own_carts})
        used |= {c["KBAVBRFNR"].strip() for c in own_carts}
    else:
        check("lines of %s as imported" % number, all(not l["ORSTAF"].strip() and not l["ORABRFNR"].strip()
                                                      for l in own_lines))
        check("carts of %s as imported" % number, all(not c["KBAVBRFNR"].strip() for c in own_carts))
    sent = number == "1002"
    check("send state of the lines of %s" % number,
          all((l["ORSTVERZ"] == "K") == sent and bool(l["OREDIF"].strip()) == sent for l in own_lines))
    check("send state of the carts of %s" % number, all((c["KBBRVERZ"] == "K") == sent for c in own_carts))
# The letter numbers come from the current series, one after the other, and
# the letter type counts them off.
first = 500001
check("letter numbers %s from the series" % sorted(used),
      sorted(used) == [str(n) for n in range(first, first + len(used))])
letter_type = table("BRFTYPE")[0]
check("next letter number", letter_type["BRVOLGBRNR"].strip() == str(first + len(used)))
check("numbers left", int(str(letter_type["BRAANT"]).strip() or 0) == 500 - len(used))
check("stored series untouched", table("BRFREEKS")[0]["BREERSTE"].strip() == "500501")

outbox = os.path.join(ROOT, "Edi", "Data", "Out")
sent_files = sorted(f for f in os.listdir(outbox) if os.path.isfile(os.path.join(outbox, f)))
check("message files of 1002 in the send folder", sent_files)
check("the lines of 1002 name it", {l["OREDIF"].strip() for l in lines if l["ORID"].strip() == "1002"}
      <= {os.path.join(outbox, f) for f in sent_files} | set(sent_files))
if sent_files:
    message = ""
    for name in sent_files:
        with open(os.path.join(outbox, name), "rb") as handle:
            message += handle.read().decode("cp1252")
    check("FLOWAV messages", message.count("UNH+") == len(sent_files) and "FLOWAV" in message)
    letters_1002 = {c["KBAVBRFNR"].strip() for c in carts if c["KBORNR"].strip() == "1002"}
    check("the message carries the letters of 1002", all(n in message for n in letters_1002))
    check("and none of 1001", not any(c["KBAVBRFNR"].strip() in message
                                       for c in carts if c["KBORNR"].strip() == "1001"))

# The printed letters, as PDF files beside the data.
for number in ("1001", "1002"):
    pdf = os.path.join(ROOT, "Afdrukken", "Aanvoerbrieven order %s.pdf" % number)
    check("PDF of %s" % number, os.path.isfile(pdf))
    if os.path.isfile(pdf):
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
        letters = {c["KBAVBRFNR"].strip() for c in carts if c["KBORNR"].strip() == number}
        check("PDF of %s shows its letters" % number,
              "AANVOERBRIEF" in text and all(n in text for n in letters))

if failures:
    print("demo data directory: " + "; ".join(failures), file=sys.stderr)
    sys.exit(1)
print("demo data directory: tables checked")
