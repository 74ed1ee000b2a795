#!/usr/bin/env python3
"""Reads the demo data directory's tables with dbfread (independent of the
program's own table layer) and checks what a new user is to find there."""
import os
import sys

import dbfread

DATA = sys.argv[1]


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
loads = table("PRODBEL")
check("a load per product", len(loads) == 30)
packaging = {r["FSTNR"].strip() for r in table("FUST")}
check("packaging of every load", {r[list(r.keys())[1]].strip() for r in loads} <= packaging)

orders = table("ORDER")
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

if failures:
    print("demo data directory: " + "; ".join(failures), file=sys.stderr)
    sys.exit(1)
print("demo data directory: tables checked")
