#!/usr/bin/env python3
"""Writes the import files of the demo data directory into this folder.

The files are kept in the repository; run this script after changing the
lists below. Lines are Windows-1252 with CR LF, as the imports read them.
"@VANDAAG" and "@MORGEN." (8 characters each) stand for the dates of the
day the demo directory is made; make_demo_data fills them in.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

REL_WIDTHS = [6, 40, 13, 6, 6, 6, 6, 1, 1, 1, 1, 3, 1, 4, 6, 6, 6, 6, 30, 10, 30, 15, 15, 30,
              10, 3, 20, 30, 10, 30, 20, 15, 15, 15, 40, 7, 3]
PROD_WIDTHS = [7, 7, 35, 3, 3, 3, 3, 3, 3, 3, 3, 1, 3, 3, 3, 3, 10, 2, 4, 3, 3, 3, 3, 3, 1, 1, 1, 3, 3]
FUST_WIDTHS = [4, 20, 1, 7, 7, 7, 3, 3, 3, 3, 3]
ORDER_WIDTHS = [3, 6, 6, 3, 6, 1, 3, 8, 5, 8, 5, 6, 6, 6, 6, 1, 13, 5, 13]
LINE_WIDTHS = [3, 6, 3, 1, 8, 35, 13, 4, 7, 3, 2, 2, 2, 4, 6, 1, 2, 8, 10, 3, 2, 3, 3, 3, 3, 3,
               3, 3, 3, 3, 3, 1, 1, 1, 40, 1, 20, 1, 8, 8, 8]


def fixed(widths, columns):
    """A fixed-width line from {column number: text}."""
    out = []
    for n, width in enumerate(widths, start=1):
        text = str(columns.get(n, ""))
        assert len(text) <= width, (n, text)
        out.append(text.ljust(width))
    return "".join(out).rstrip()


def write(name, lines):
    with open(os.path.join(HERE, name), "wb") as f:
        for line in lines:
            f.write(line.encode("cp1252") + b"\r\n")


# number, name, kind (K buyer, V auction, T carrier), FH admin number,
# address, postcode, city, phone, e-mail
RELATIONS = [
    (100, "Bloemenhandel De Roos B.V.", "K", "4101", "Handelsweg 12", "1431 GP", "Aalsmeer", "0297-341200", "inkoop@deroos.example"),
    (101, "Flora Export Westland", "K", "4102", "Middel Broekweg 3", "2675 KB", "Honselersdijk", "0174-612300", "orders@floraexport.example"),
    (102, "Van Dijk Potplanten Groothandel", "K", "4103", "Leeweg 40", "2651 RM", "Berkel en Rodenrijs", "010-5112040", "info@vandijkpot.example"),
    (103, "Tuincentrum Het Groene Hart", "K", "4104", "Goudseweg 88", "2411 HL", "Bodegraven", "0172-611889", "inkoop@groenehart.example"),
    (104, "Bloemisterij Margriet", "K", "4105", "Dorpsstraat 17", "2761 AB", "Zevenhuizen", "0180-631117", "margriet@bloemist.example"),
    (105, "Fleurop Groothandel Noord", "K", "4106", "Zuiderweg 5", "9745 AC", "Groningen", "050-5715005", "noord@fleurgroot.example"),
    (106, "Hollandia Flowers Trading", "K", "4107", "Legmeerdijk 310", "1431 GB", "Aalsmeer", "0297-385310", "trade@hollandia.example"),
    (107, "Blumen Schneider GmbH", "K", "4108", "Blumenstrasse 8", "47533", "Kleve", "+49 2821 7008", "einkauf@schneider.example"),
    (108, "Plantenhuis Zuid", "K", "4109", "Marktplein 2", "5211 JX", "'s-Hertogenbosch", "073-6131202", "zuid@plantenhuis.example"),
    (109, "Groothandel Bollenstreek", "K", "4110", "Heereweg 120", "2161 BL", "Lisse", "0252-411120", "verkoop@bollenstreek.example"),
    (110, "Decorum Potplanten Service", "K", "4111", "Venusstraat 4", "2665 KR", "Bleiswijk", "010-5214004", "service@decopot.example"),
    (111, "Intratuin Inkoop Centraal", "K", "4112", "Industrieweg 30", "3811 AB", "Amersfoort", "033-4610030", "inkoop@intra.example"),
    (112, "Bloemenhuis Lelie", "K", "4113", "Kerkstraat 51", "3511 CX", "Utrecht", "030-2311051", "lelie@bloemenhuis.example"),
    (113, "Scandiflor AB", "K", "4114", "Blomgatan 14", "21120", "Malmo", "+46 40 611414", "order@scandiflor.example"),
    (114, "Floral Partners UK Ltd", "K", "4115", "Market Road 9", "PE12 6EZ", "Spalding", "+44 1775 7009", "buying@floralpartners.example"),
    (115, "Bloemenwinkel Tulipa", "K", "4116", "Hoofdstraat 99", "2171 AT", "Sassenheim", "0252-215099", "tulipa@winkel.example"),
    (116, "Potplantenkwekerij Verhoef", "K", "4117", "Tuinderslaan 6", "2681 NZ", "Monster", "0174-244006", "verhoef@kwekerij.example"),
    (117, "Royal FloraHolland Naaldwijk", "V", "", "Middel Broekweg 29", "2675 KB", "Honselersdijk", "088-7898989", "naaldwijk@veiling.example"),
    (118, "Transportbedrijf Van der Meer", "T", "", "Transportweg 21", "2676 AD", "Maasdijk", "0174-528021", "planning@vdmeer.example"),
    (119, "Koeltransport Westland B.V.", "T", "", "Koelweg 2", "2671 DK", "Naaldwijk", "0174-631002", "rit@koeltransport.example"),
]

# countries of the buyers outside the Netherlands
FOREIGN = {107: "276", 113: "752", 114: "826"}

# product number, VBN code, description, VAT tariff, quality, packaging, load
# (pieces per package, packages per layer, layers per cart)
PRODUCTS = [
    (1, 3448, "Rosa Avalanche+ 60cm", "L", "A1", "566", ("10", "  4", " 30")),
    (2, 3448, "Rosa Avalanche+ 70cm", "L", "A1", "566", ("10", "  4", " 30")),
    (3, 8436, "Rosa Red Naomi! 60cm", "L", "A1", "566", ("10", "  4", " 30")),
    (4, 8436, "Rosa Red Naomi! 70cm", "L", "A1", "566", ("10", "  4", " 30")),
    (5, 26839, "Rosa Sweet Avalanche+ 60cm", "L", "A1", "566", ("10", "  4", " 30")),
    (6, 1010, "Chrysant tros Baltica wit", "L", "A1", "581", ("10", "  4", " 20")),
    (7, 1010, "Chrysant tros Baltica geel", "L", "A1", "581", ("10", "  4", " 20")),
    (8, 13140, "Chrysant santini Rossano", "L", "A1", "581", ("20", "  4", " 20")),
    (9, 2500, "Tulipa Strong Gold", "L", "A1", "577", ("50", "  8", " 15")),
    (10, 2500, "Tulipa Purple Prince", "L", "A1", "577", ("50", "  8", " 15")),
    (11, 2501, "Tulipa Double Price", "L", "A1", "577", ("50", "  8", " 15")),
    (12, 4711, "Gerbera Kimsey", "L", "A1", "578", ("50", "  6", " 12")),
    (13, 4712, "Gerbera mini Dalma", "L", "A1", "578", ("80", "  6", " 12")),
    (14, 5030, "Lisianthus Rosita white", "L", "A1", "566", ("10", "  4", " 24")),
    (15, 6101, "Alstroemeria Virginia", "L", "A1", "566", ("10", "  4", " 24")),
    (16, 7220, "Freesia Yellow River", "L", "A1", "596", ("50", "  6", " 15")),
    (17, 7801, "Lilium Oriental Siberia", "L", "A1", "566", ("10", "  4", " 20")),
    (18, 9112, "Hydrangea Magical Jade", "L", "A1", "581", ("5", "  4", " 15")),
    (19, 20101, "Phalaenopsis 2 tak wit 12cm", "L", "A1", "800", ("10", " 10", "  5")),
    (20, 20101, "Phalaenopsis 2 tak roze 12cm", "L", "A1", "800", ("10", " 10", "  5")),
    (21, 20102, "Phalaenopsis 3 tak wit 12cm", "L", "A1", "800", ("10", " 10", "  5")),
    (22, 20310, "Kalanchoe blossfeldiana 10,5cm", "L", "A1", "801", ("12", " 16", "  5")),
    (23, 20410, "Anthurium Sierra 12cm", "L", "A1", "800", ("8", " 10", "  4")),
    (24, 20520, "Spathiphyllum Bingo 17cm", "L", "A1", "801", ("6", " 12", "  4")),
    (25, 20630, "Ficus benjamina 17cm", "L", "A1", "801", ("6", " 12", "  3")),
    (26, 20740, "Chrysant pot Zembla 14cm", "L", "A1", "801", ("10", " 12", "  5")),
    (27, 20850, "Hortensia pot blauw 14cm", "L", "A1", "801", ("8", " 12", "  4")),
    (28, 20960, "Cyclaam mini rood 9cm", "L", "A1", "801", ("15", " 16", "  5")),
    (29, 21070, "Poinsettia Premium Red 13cm", "L", "A1", "801", ("10", " 12", "  5")),
    (30, 21180, "Sansevieria Laurentii 12cm", "L", "A1", "800", ("8", " 10", "  4")),
]

# code, description, usage, price, amounts, pieces, units per layer
# (002/006 and others), layers per cart (002/006 and others)
PACKAGING = [
    ("566", "Emmer 566", "M", "   0.50", "   0.00", "   0.00", "  1", "  4", "  4", " 30", " 30"),
    ("577", "Emmer 577", "M", "   0.50", "   0.00", "   0.00", "  1", "  8", "  8", " 15", " 15"),
    ("578", "Gerberabak 578", "M", "   0.75", "   0.00", "   0.00", "  1", "  6", "  6", " 12", " 12"),
    ("581", "Emmer 581", "M", "   0.50", "   0.00", "   0.00", "  1", "  4", "  4", " 20", " 20"),
    ("596", "Freesiabak 596", "M", "   0.60", "   0.00", "   0.00", "  1", "  6", "  6", " 15", " 15"),
    ("800", "Tray 800 potplanten", "E", "   0.00", "   0.00", "   0.00", "  1", " 10", " 10", "  5", "  5"),
    ("801", "Tray 801 potplanten", "E", "   0.00", "   0.00", "   0.00", "  1", " 12", " 16", "  5", "  5"),
]

# order number, buyer FH admin number, sales method, cart type, delivery
# date, departure time, auction date, auction time, first carrier, lines:
# (product, packages, pieces per package, packages per layer, layers per
# cart, carts, layers, price per piece, reference). The orders are grown at
# the company's location 1.
ORDERS = [
    (1001, "4101", "BB", "002", "@VANDAAG", "06:00", "@VANDAAG", "07:00", "118",
     [(1, 40, 10, 4, 10, 1, 10, "0.350", "WEEK 1"), (3, 40, 10, 4, 10, 1, 10, "0.380", "WEEK 1"),
      (9, 60, 50, 8, 15, 1, 8, "0.180", "")]),
    (1002, "4102", "BB", "002", "@VANDAAG", "07:30", "@VANDAAG", "08:00", "118",
     [(6, 80, 10, 4, 20, 1, 20, "0.420", "EXP 22"), (8, 40, 20, 4, 10, 1, 10, "0.220", "EXP 22")]),
    (1003, "4103", "BB", "002", "@MORGEN.", "05:30", "@MORGEN.", "07:00", "119",
     [(19, 50, 10, 10, 5, 1, 5, "4.250", ""), (22, 80, 12, 16, 5, 1, 5, "1.150", ""),
      (23, 40, 8, 10, 4, 1, 4, "5.950", ""), (24, 48, 6, 12, 4, 1, 4, "3.750", "")]),
    (1004, "4107", "BB", "002", "@MORGEN.", "06:00", "@MORGEN.", "07:30", "119",
     [(12, 24, 50, 6, 12, 1, 4, "0.260", "KW 51"), (16, 30, 50, 6, 15, 1, 5, "0.240", "KW 51")]),
    (1005, "4111", "BB", "002", "@MORGEN.", "06:30", "@MORGEN.", "08:00", "118",
     [(26, 60, 10, 12, 5, 1, 5, "1.950", "ACTIE"), (29, 60, 10, 12, 5, 1, 5, "2.350", "ACTIE"),
      (30, 40, 8, 10, 4, 1, 4, "3.100", "")]),
]


def main():
    lines = []
    for number, name, kind, admin, address, postcode, city, phone, mail in RELATIONS:
        lines.append(fixed(REL_WIDTHS, {
            1: number, 2: name, 4: admin, 8: "N", 9: "J" if kind == "K" else "N",
            10: "J" if kind == "T" else "N", 11: "J" if kind == "V" else "N", 12: FOREIGN.get(number, "528"),
            28: address, 29: postcode, 30: city, 32: phone, 35: mail,
            36: "FH    N" if kind == "K" else ""}))
    write("RELATIES.TXT", lines)

    lines = []
    for number, vbn, description, vat, quality, packaging, load in PRODUCTS:
        lines.append(fixed(PROD_WIDTHS, {
            1: number, 2: vbn, 3: description, 12: vat, 18: quality, 19: packaging,
            # The load: pieces per package, packages per layer and layers
            # per cart, the same on a Danish container and a stacking trolley.
            20: load[0].rjust(3), 21: load[1], 22: load[1], 23: load[2], 24: load[2]}))
    write("PRODUCTEN.TXT", lines)

    write("FUSTEN.TXT", [fixed(FUST_WIDTHS, dict(enumerate(p, start=1))) for p in PACKAGING])

    headers, order_lines = [], []
    for number, admin, method, cart, delivery, departure, auction, auction_time, carrier, rows in ORDERS:
        headers.append(fixed(ORDER_WIDTHS, {
            1: "001", 2: number, 3: admin, 4: method, 5: "FH", 6: "N", 7: cart, 8: delivery,
            9: departure, 10: auction, 11: auction_time, 12: carrier, 18: "1".rjust(5)}))
        for n, (product, packages, pieces, per_layer, layers_cart, carts, layers, price, ref) in enumerate(rows, 1):
            p = next(p for p in PRODUCTS if p[0] == product)
            order_lines.append(fixed(LINE_WIDTHS, {
                1: "001", 2: number, 3: n, 4: "P", 5: product, 6: p[2], 8: p[5], 9: packages,
                10: pieces, 11: per_layer, 12: layers_cart, 13: carts, 14: layers, 16: "N",
                18: price, 19: ref, 21: p[4], 36: "J"}))
    write("VERKOOPORDERS.TXT", headers)
    write("ORDERREGELS.TXT", order_lines)


if __name__ == "__main__":
    main()
