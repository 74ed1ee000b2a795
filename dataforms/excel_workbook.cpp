/*
 * Turns a set of cell texts and top borders into an .xlsx file, along one of two routes that share
 * the number test, the list of bordered cells and the final move into place. A new workbook is
 * built cell by cell through libxlsxwriter. A template is copied first, and the copy is opened as
 * a zip archive whose XML parts are parsed with pugixml, changed and put back. There FindSheet
 * leads from the sheet's name to its part, TSheetCells finds or makes the cells, and TBorderStyles
 * adds the formats their borders need. Changes stay pending until the archive's Close.
 */
#include "dataforms/excel_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// ---- cells and numbers -----------------------------------------------------------

bool IsPlainNumber(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})([.,][0-9]{1,15})?$"));
    if (!number.match(text).hasMatch())
        return false;
    QString canonical = text;
    canonical.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = canonical.toDouble(&ok);
    return ok;
}

QString CellName(int row, int column) { return WorkbookColumnLetters(column) + QString::number(row); }

// "B12" -> (12, 2); (0, 0) when it is no cell name.
std::pair<int, int> ParseCellName(const QString &name)
{
    // "B12" splits at 1 into "B" and "12". An absolute name such as "$B$12" starts with no letter
    // and therefore gives (0, 0).
    int split = 0;
    while (split < name.size() && name.at(split).isLetter())
        ++split;
    bool ok = false;
    const int row = name.mid(split).toInt(&ok);
    const int column = WorkbookColumnNumber(name.left(split));
    if (!ok || row < 1 || column < 1)
        return {0, 0};
    return {row, column};
}

// ---- moving a finished file into place --------------------------------------------

QString PartialName(const QString &target) { return target + QStringLiteral(".part"); }

// The partial file lies in the target's own directory, so the rename stays on one file system.
// Both writers call this last, once the file is complete.
void MoveIntoPlace(const QString &partial, const QString &target)
{
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        Fail(QStringLiteral("Het bestand %1 kan niet geschreven worden.").arg(target));
    }
}

// ---- the zip archive of a template -------------------------------------------------

class TZipArchive {
public:
    // A failed open does not throw: m_zip stays null and m_error holds the reason. Callers must
    // test IsOpen first, because the other methods hand m_zip straight to libzip.
    TZipArchive(const QString &file, int flags)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(file).constData(), flags, &error);
        if (m_zip == nullptr) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            // The text belongs to reason, so it is copied before zip_error_fini releases it.
            m_error = QString::fromUtf8(zip_error_strerror(&reason));
            zip_error_fini(&reason);
        }
    }
    ~TZipArchive()
    {
        // The handle is still set when Close was not reached or failed; discarding drops the
        // pending changes and leaves the file on disk as it was. This runs before m_keep is
        // destroyed, so the buffers outlive the sources that point into them.
        if (m_zip != nullptr)
            zip_discard(m_zip);
    }
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    const QString &Error() const { return m_error; }

    bool Has(const QString &name) const { return Index(name) >= 0; }
    zip_int64_t Index(const QString &name) const
    {
        // Part names in an Office package are compared without regard to case. A missing name
        // gives -1.
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }
    // The entry's bytes; a null array when it is missing or unreadable.
    QByteArray Read(const QString &name) const
    {
        const zip_int64_t index = Index(name);
        if (index < 0)
            return QByteArray();
        zip_stat_t stat;
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return QByteArray();
        zip_file_t *entry = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (entry == nullptr)
            return QByteArray();
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(entry, data.data(), stat.size);
        zip_fclose(entry);
        // A short read, or the -1 of an error, counts as unreadable, so no truncated part reaches
        // the parser.
        if (read != zip_int64_t(stat.size))
            return QByteArray();
        return data;
    }
    // Replaces (or adds) the entry; the bytes are kept until Close.
    void Write(const QString &name, QByteArray data)
    {
        // libzip reads the buffer only in zip_close, and the final 0 below leaves its ownership
        // here. Growing the vector moves the QByteArray objects but not their heap data, so
        // pointers given to earlier sources stay valid.
        m_keep.push_back(std::move(data));
        const QByteArray &bytes = m_keep.back();
        zip_source_t *source = zip_source_buffer(m_zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (source == nullptr || zip_file_add(m_zip, name.toUtf8().constData(), source,
                                              ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here.
            if (source != nullptr)
                zip_source_free(source);
            Fail(QStringLiteral("De werkmap kan niet bijgewerkt worden: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
        }
    }
    void Remove(const QString &name)
    {
        const zip_int64_t index = Index(name);
        if (index >= 0)
            zip_delete(m_zip, zip_uint64_t(index));
    }
    void Close()
    {
        // After a failed zip_close the handle is still valid: the message is read from it and the
        // destructor discards it. After a successful one it is gone, hence the null below.
        if (zip_close(m_zip) != 0)
            Fail(QStringLiteral("De werkmap kan niet geschreven worden: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
        m_zip = nullptr;
    }

private:
    zip_t *m_zip = nullptr;
    QString m_error;
    std::vector<QByteArray> m_keep;
};

// ---- XML with or without a namespace prefix -----------------------------------------

const char *LocalName(const pugi::xml_node &node)
{
    // Points into the document's own name, "x:row" giving "row", so the result is valid only as
    // long as the node is.
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node &node, const char *local) { return std::strcmp(LocalName(node), local) == 0; }

// Gives an empty node when nothing matches. pugixml treats an empty node as one without children,
// so lookups can be chained without tests in between.
pugi::xml_node Child(const pugi::xml_node &parent, const char *local)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && Is(child, local))
            return child;
    return pugi::xml_node();
}

// The prefix ("x:" or "") of the node's own name, for the elements added
// beside it.
std::string PrefixOf(const pugi::xml_node &node)
{
    const std::string name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

bool Parse(pugi::xml_document &document, const QByteArray &data)
{
    // The null test lets the result of Read go in directly: a missing part simply fails to parse.
    // parse_declaration keeps the XML declaration as a node, so its attributes survive saving.
    return !data.isNull() &&
           document.load_buffer(data.constData(), std::size_t(data.size()), pugi::parse_default | pugi::parse_declaration)
               .status == pugi::status_ok;
}

QByteArray Serialise(const pugi::xml_document &document)
{
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void *data, std::size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

// "worksheets/sheet1.xml" relative to "xl/", or "/xl/worksheets/sheet1.xml".
QString ResolvePart(const QString &target)
{
    // Archive entries carry no leading slash. A relative target starts from the folder of
    // workbook.xml, and cleanPath folds "..": "../data/s.xml" becomes "data/s.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// One of the two is filled: the path of the sheet's part, or the reason there is none.
struct TSheetPart {
    QString path;
    QString problem;
};

// Two steps: workbook.xml ties the sheet's name to a relationship id, and workbook.xml.rels ties
// that id to a part. If "Tabel" has r:id "rId3" and the Relationship "rId3" has the Target
// "worksheets/sheet2.xml", the path is "xl/worksheets/sheet2.xml".
TSheetPart FindSheet(const TZipArchive &zip, const QString &sheetName = QLatin1String(kWorkbookSheetName),
                     bool firstWhenMissing = false)
{
    pugi::xml_document workbook;
    pugi::xml_document relations;
    if (!Parse(workbook, zip.Read(QStringLiteral("xl/workbook.xml"))) ||
        !Parse(relations, zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"))))
        return {QString(), QStringLiteral("geen Excel-werkmap (.xlsx)")};
    QString id;
    QString firstId;
    const pugi::xml_node sheets = Child(workbook.document_element(), "sheets");
    for (pugi::xml_node sheet : sheets.children()) {
        if (!Is(sheet, "sheet"))
            continue;
        QString sheetId;
        for (pugi::xml_attribute attribute : sheet.attributes()) {
            const QString name = QString::fromUtf8(attribute.name());
            // The prefix of this attribute is the file's choice (usually "r:id"), so only the
            // ending counts. The unprefixed sheetId is a different number and does not match.
            if (name.endsWith(QLatin1String(":id")))
                sheetId = QString::fromUtf8(attribute.value());
        }
        if (firstId.isEmpty())
            firstId = sheetId;
        if (QString::fromUtf8(sheet.attribute("name").value()) == sheetName)
            id = sheetId;
    }
    if (id.isEmpty() && firstWhenMissing)
        id = firstId;
    if (id.isEmpty())
        return {QString(), QStringLiteral("het werkblad \"%1\" ontbreekt").arg(sheetName)};
    for (pugi::xml_node relation : relations.document_element().children()) {
        if (Is(relation, "Relationship") && QString::fromUtf8(relation.attribute("Id").value()) == id) {
            const QString path = ResolvePart(QString::fromUtf8(relation.attribute("Target").value()));
            // A relationship can name a part the archive lacks; that counts as a missing sheet,
            // and the fallback to the first sheet no longer applies here.
            if (zip.Has(path))
                return {path, QString()};
        }
    }
    return {QString(), QStringLiteral("het werkblad \"%1\" ontbreekt").arg(sheetName)};
}

// ---- styles: a top border added to a cell's format ----------------------------------

class TBorderStyles {
public:
    // Cells refer to formats, and formats to borders, by position in their lists. New entries are
    // therefore appended and existing ones left alone: a change in place would restyle the other
    // cells that use the entry, and an insertion would shift the numbers after it.
    explicit TBorderStyles(pugi::xml_document &styles) : m_styles(styles)
    {
        const pugi::xml_node root = styles.document_element();
        m_borders = Child(root, "borders");
        m_cellXfs = Child(root, "cellXfs");
    }
    bool Usable() const { return m_borders && m_cellXfs; }

    // The format that is `style` with a continuous top border.
    int WithTopBorder(int style)
    {
        // Cells that share a format share its bordered copy, so a border over twenty cells of one
        // format adds one entry.
        const auto known = m_done.find(style);
        if (known != m_done.end())
            return known->second;
        std::vector<pugi::xml_node> formats = Elements(m_cellXfs, "xf");
        if (style < 0 || style >= int(formats.size()))
            style = 0;
        if (formats.empty())
            return 0;
        const pugi::xml_node format = formats[std::size_t(style)];
        std::vector<pugi::xml_node> borders = Elements(m_borders, "border");
        // The format's present border is copied so that its other sides remain; without a valid
        // one the new border starts empty.
        const int borderId = format.attribute("borderId").as_int(0);
        pugi::xml_node border;
        if (borderId >= 0 && borderId < int(borders.size()))
            border = m_borders.append_copy(borders[std::size_t(borderId)]);
        else
            border = m_borders.append_child((PrefixOf(m_borders) + "border").c_str());
        SetTop(border);
        // The list was gathered before the append, so its size is the new entry's index. With 3
        // borders and 5 formats, style 2 gets border 3 and format 5; the counts become 4 and 6,
        // and m_done maps 2 to 5.
        const int newBorder = int(borders.size());
        m_borders.attribute("count") ? m_borders.attribute("count").set_value(newBorder + 1)
                                     : m_borders.append_attribute("count").set_value(newBorder + 1);
        // The copy keeps the font, fill and number format; applyBorder tells the spreadsheet
        // program to use this format's border.
        pugi::xml_node copy = m_cellXfs.append_copy(format);
        (copy.attribute("borderId") ? copy.attribute("borderId") : copy.append_attribute("borderId")).set_value(newBorder);
        (copy.attribute("applyBorder") ? copy.attribute("applyBorder") : copy.append_attribute("applyBorder")).set_value(1);
        const int newStyle = int(formats.size());
        (m_cellXfs.attribute("count") ? m_cellXfs.attribute("count") : m_cellXfs.append_attribute("count"))
            .set_value(newStyle + 1);
        m_done[style] = newStyle;
        return newStyle;
    }

private:
    static std::vector<pugi::xml_node> Elements(const pugi::xml_node &parent, const char *local)
    {
        std::vector<pugi::xml_node> nodes;
        for (pugi::xml_node child : parent.children())
            if (child.type() == pugi::node_element && Is(child, local))
                nodes.push_back(child);
        return nodes;
    }
    // The sides of a border come in a fixed order: left, right, top, ...
    static void SetTop(pugi::xml_node border)
    {
        const std::string prefix = PrefixOf(border);
        pugi::xml_node top = Child(border, "top");
        if (!top) {
            pugi::xml_node after = Child(border, "right");
            if (!after)
                after = Child(border, "left");
            if (!after)
                after = Child(border, "start");
            top = after ? border.insert_child_after((prefix + "top").c_str(), after)
                        : border.prepend_child((prefix + "top").c_str());
        }
        // A top that was already there loses its colour element, since a second one is appended
        // below. Its style is overwritten as well, so a thick line of the template becomes thin.
        top.remove_children();
        (top.attribute("style") ? top.attribute("style") : top.append_attribute("style")).set_value("thin");
        top.append_child((prefix + "color").c_str()).append_attribute("auto").set_value(1);
    }

    pugi::xml_document &m_styles;
    pugi::xml_node m_borders;
    pugi::xml_node m_cellXfs;
    // Format number -> number of its copy with the top border.
    std::map<int, int> m_done;
};

// ---- the sheet's cells ---------------------------------------------------------------

class TSheetCells {
public:
    explicit TSheetCells(pugi::xml_document &sheet) : m_sheet(sheet)
    {
        m_data = Child(sheet.document_element(), "sheetData");
        // Rows and cells added later take the root's prefix, so that they fall in the same
        // namespace as the sheet's own elements.
        m_prefix = PrefixOf(sheet.document_element());
    }
    bool Usable() const { return bool(m_data); }

    // Finds the cell, or creates it and if need be its row, at the place where the ascending order
    // of the file format is kept. With B5 and E5 present, asking for C5 inserts it before E5. An
    // existing cell comes back with its content and format.
    pugi::xml_node Cell(int row, int column)
    {
        pugi::xml_node rowNode = Row(row);
        pugi::xml_node before;
        // The r attribute is optional: an element without it stands one position after the
        // previous one. After B5, a cell without r is in column 3.
        int implicit = 0;
        for (pugi::xml_node cell : rowNode.children()) {
            if (!Is(cell, "c"))
                continue;
            ++implicit;
            const pugi::xml_attribute reference = cell.attribute("r");
            const int at = reference ? ParseCellName(QString::fromUtf8(reference.value())).second : implicit;
            if (reference)
                implicit = at;
            if (at == column)
                return cell;
            if (at > column) {
                before = cell;
                break;
            }
        }
        pugi::xml_node cell = before ? rowNode.insert_child_before((m_prefix + "c").c_str(), before)
                                     : rowNode.append_child((m_prefix + "c").c_str());
        cell.append_attribute("r").set_value(CellName(row, column).toUtf8().constData());
        // A formatted row shows its format in the places that have no cell. A new cell without s
        // would get the default format instead, so it takes over the row's.
        const pugi::xml_attribute rowStyle = rowNode.attribute("s");
        if (rowStyle && rowNode.attribute("customFormat").as_bool())
            cell.append_attribute("s").set_value(rowStyle.value());
        Extend(row, column);
        return cell;
    }

    // Replaces the content but leaves the s attribute, so the cell keeps its format. A formula
    // goes together with its stored result.
    static void SetText(pugi::xml_node cell, const QString &text)
    {
        const std::string prefix = PrefixOf(cell);
        while (pugi::xml_node child = cell.first_child())
            cell.remove_child(child);
        double number = 0;
        if (IsPlainNumber(text, &number)) {
            // Without t the value is read as a number; a leftover "s" would make it an index into
            // the shared strings.
            cell.remove_attribute("t");
            // Seventeen significant digits give back the same double when read.
            cell.append_child((prefix + "v").c_str())
                .append_child(pugi::node_pcdata)
                .set_value(QString::number(number, 'g', 17).toUtf8().constData());
            return;
        }
        (cell.attribute("t") ? cell.attribute("t") : cell.append_attribute("t")).set_value("inlineStr");
        // An inline string holds its text in the cell itself, so the shared string table needs no
        // change.
        pugi::xml_node t = cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
        if (text != text.trimmed())
            t.append_attribute("xml:space").set_value("preserve");
        t.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
    }

    // The sheet's stated extent covers the new cells.
    void UpdateDimension()
    {
        pugi::xml_node dimension = Child(m_sheet.document_element(), "dimension");
        // m_maxRow stays 0 until Cell has created a cell.
        if (!dimension || m_maxRow == 0)
            return;
        const QStringList parts = QString::fromUtf8(dimension.attribute("ref").value()).split(QLatin1Char(':'));
        auto first = ParseCellName(parts.value(0));
        // A single name such as "A1" stands for both corners. With "A1:C10" and a new cell D12 the
        // extent becomes "A1:D12".
        auto last = ParseCellName(parts.value(1, parts.value(0)));
        if (first.first == 0) {
            first = {m_minRow, m_minColumn};
            last = {m_maxRow, m_maxColumn};
        }
        const QString ref = CellName(std::min(first.first, m_minRow), std::min(first.second, m_minColumn)) +
                            QLatin1Char(':') +
                            CellName(std::max(last.first, m_maxRow), std::max(last.second, m_maxColumn));
        (dimension.attribute("ref") ? dimension.attribute("ref") : dimension.append_attribute("ref"))
            .set_value(ref.toUtf8().constData());
    }

private:
    // The same search as in Cell, one level up; a new row carries only its number.
    pugi::xml_node Row(int row)
    {
        pugi::xml_node before;
        int implicit = 0;
        for (pugi::xml_node node : m_data.children()) {
            if (!Is(node, "row"))
                continue;
            ++implicit;
            const pugi::xml_attribute reference = node.attribute("r");
            const int at = reference ? reference.as_int() : implicit;
            if (reference)
                implicit = at;
            if (at == row)
                return node;
            if (at > row) {
                before = node;
                break;
            }
        }
        pugi::xml_node node = before ? m_data.insert_child_before((m_prefix + "row").c_str(), before)
                                     : m_data.append_child((m_prefix + "row").c_str());
        node.append_attribute("r").set_value(row);
        return node;
    }
    void Extend(int row, int column)
    {
        // The first new cell sets both corners; otherwise the minimums would stay at 0.
        if (m_maxRow == 0) {
            m_minRow = m_maxRow = row;
            m_minColumn = m_maxColumn = column;
        }
        m_minRow = std::min(m_minRow, row);
        m_maxRow = std::max(m_maxRow, row);
        m_minColumn = std::min(m_minColumn, column);
        m_maxColumn = std::max(m_maxColumn, column);
    }

    pugi::xml_document &m_sheet;
    pugi::xml_node m_data;
    std::string m_prefix;
    int m_minRow = 0, m_maxRow = 0, m_minColumn = 0, m_maxColumn = 0;
};

// The calculation chain names formula cells; one that now holds a value
// would make the workbook "damaged" to Excel, which rebuilds the chain.
void DropCalculationChain(TZipArchive &zip)
{
    // The part, its relationship and its content type entry go together: an entry left behind
    // would name a part that is no longer in the archive.
    if (!zip.Has(QStringLiteral("xl/calcChain.xml")))
        return;
    zip.Remove(QStringLiteral("xl/calcChain.xml"));
    pugi::xml_document relations;
    if (Parse(relations, zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")))) {
        pugi::xml_node root = relations.document_element();
        for (pugi::xml_node relation = root.first_child(); relation;) {
            // Fetched before the removal, because a removed node has no next sibling to step to.
            pugi::xml_node next = relation.next_sibling();
            if (QString::fromUtf8(relation.attribute("Target").value()).endsWith(QLatin1String("calcChain.xml")))
                root.remove_child(relation);
            relation = next;
        }
        zip.Write(QStringLiteral("xl/_rels/workbook.xml.rels"), Serialise(relations));
    }
    pugi::xml_document types;
    if (Parse(types, zip.Read(QStringLiteral("[Content_Types].xml")))) {
        pugi::xml_node root = types.document_element();
        for (pugi::xml_node type = root.first_child(); type;) {
            pugi::xml_node next = type.next_sibling();
            if (QString::fromUtf8(type.attribute("PartName").value()).endsWith(QLatin1String("calcChain.xml")))
                root.remove_child(type);
            type = next;
        }
        zip.Write(QStringLiteral("[Content_Types].xml"), Serialise(types));
    }
}

// Formula cells elsewhere in the template still store results computed from its old values;
// fullCalcOnLoad has the spreadsheet program compute them again.
void RecalculateOnLoad(TZipArchive &zip)
{
    pugi::xml_document workbook;
    if (!Parse(workbook, zip.Read(QStringLiteral("xl/workbook.xml"))))
        return;
    pugi::xml_node root = workbook.document_element();
    pugi::xml_node calc = Child(root, "calcPr");
    if (!calc)
        calc = root.append_child((PrefixOf(root) + "calcPr").c_str());
    (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad") : calc.append_attribute("fullCalcOnLoad"))
        .set_value(1);
    zip.Write(QStringLiteral("xl/workbook.xml"), Serialise(workbook));
}

// Columns 2 to 4 on row 7 give (7, 2), (7, 3) and (7, 4). The set holds a cell once even when
// borders overlap; FillWorkbookTemplate needs that, as a second pass would copy the bordered
// format again.
std::set<std::pair<int, int>> BorderCells(const TWorkbookContent &content)
{
    std::set<std::pair<int, int>> cells;
    for (const TWorkbookTopBorder &border : content.TopBorders)
        for (int column = border.FirstColumn; column <= border.LastColumn; ++column)
            cells.insert({border.Row, column});
    return cells;
}

}  // namespace

// ---- the content ------------------------------------------------------------------

void TWorkbookContent::SetCell(int row, int column, const QString &text)
{
    // The upper limits are those of an .xlsx sheet, whose last cell is XFD1048576. A second text
    // for a place replaces the first.
    if (row >= 1 && column >= 1 && column <= 16384 && row <= 1048576)
        Cells[{row, column}] = text;
}

void TWorkbookContent::AddTopBorder(int firstColumn, int lastColumn, int row)
{
    // A range that passes a limit is dropped whole, not cut off at the edge.
    if (row >= 1 && row <= 1048576 && firstColumn >= 1 && lastColumn >= firstColumn && lastColumn <= 16384)
        TopBorders.push_back({firstColumn, lastColumn, row});
}

int WorkbookColumnNumber(const QString &letters)
{
    const QString name = letters.trimmed().toUpper();
    if (name.isEmpty() || name.size() > 3)
        return 0;
    int column = 0;
    for (const QChar c : name) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return 0;
        // Base 26 with digits 1 to 26 and no zero. "XFD" gives 24, then 24 * 26 + 6 = 630, then
        // 630 * 26 + 4 = 16384, the last column.
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column <= 16384 ? column : 0;
}

QString WorkbookColumnLetters(int column)
{
    QString letters;
    while (column > 0) {
        // Subtracting 1 first makes up for the missing zero digit. For 52 the rest is 25, "Z", and
        // 51 / 26 leaves 1, "A": "AZ". A column of 0 or below gives an empty text.
        const int rest = (column - 1) % 26;
        letters.prepend(QChar(char16_t('A' + rest)));
        column = (column - 1) / 26;
    }
    return letters;
}

QString WorkbookFileName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return fileName;
    // Adding one letter keeps the name's own case: "Lijst.XLS" becomes "Lijst.XLSx".
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName + QLatin1Char('x');
    return fileName + QStringLiteral(".xlsx");
}

TWorkbookTemplateState CheckWorkbookTemplate(const QString &templateFile, QString *reason)
{
    TZipArchive zip(templateFile, ZIP_RDONLY);
    if (!zip.IsOpen()) {
        if (reason)
            *reason = zip.Error();
        return TWorkbookTemplateState::Unreadable;
    }
    // The defaults of FindSheet apply, so the check is for kWorkbookSheetName; a content's
    // SheetName and FirstSheetWhenMissing play no part. For a usable template the reason is
    // emptied.
    const TSheetPart sheet = FindSheet(zip);
    if (reason)
        *reason = sheet.problem;
    if (!sheet.path.isEmpty())
        return TWorkbookTemplateState::Usable;
    return zip.Has(QStringLiteral("xl/workbook.xml")) ? TWorkbookTemplateState::NoSheet
                                                      : TWorkbookTemplateState::Unreadable;
}

QString WorkbookSheetName(const TWorkbookContent &content)
{
    // Trimming only decides whether the name is blank; a name that is not blank is returned with
    // its spaces.
    return content.SheetName.trimmed().isEmpty() ? QString::fromLatin1(kWorkbookSheetName) : content.SheetName;
}

void WriteNewWorkbook(const QString &targetFile, const TWorkbookContent &content)
{
    const QString partial = PartialName(targetFile);
    QFile::remove(partial);
    lxw_workbook *workbook = workbook_new(QFile::encodeName(partial).constData());
    if (workbook == nullptr)
        Fail(QStringLiteral("Het bestand %1 kan niet aangemaakt worden.").arg(targetFile));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, WorkbookSheetName(content).toUtf8().constData());
    // libxlsxwriter refuses names that break Excel's rules, such as one of more than 31
    // characters. workbook_close is needed to free the workbook but also writes a file, so the
    // removal comes after it.
    if (sheet == nullptr) {
        workbook_close(workbook);
        QFile::remove(partial);
        Fail(QStringLiteral("Het bestand %1 kan niet aangemaakt worden.").arg(targetFile));
    }
    lxw_format *top = workbook_add_format(workbook);
    format_set_top(top, LXW_BORDER_THIN);
    // One format per (border, font size) pair the content uses.
    std::map<std::pair<bool, double>, lxw_format *> sizedFormats;
    // Null stands for the default format, and a size of 0 or below counts as not set. Two bordered
    // cells of 14 points share the entry {true, 14}.
    auto formatOf = [&](const std::pair<int, int> &place, bool bordered) -> lxw_format * {
        const auto size = content.FontSizes.find(place);
        if (size == content.FontSizes.end() || size->second <= 0)
            return bordered ? top : nullptr;
        // A new key starts as a null pointer, filled in below through the reference. The workbook
        // owns the formats and frees them in workbook_close.
        lxw_format *&format = sizedFormats[{bordered, size->second}];
        if (format == nullptr) {
            format = workbook_add_format(workbook);
            format_set_font_size(format, size->second);
            if (bordered)
                format_set_top(format, LXW_BORDER_THIN);
        }
        return format;
    };
    const std::set<std::pair<int, int>> bordered = BorderCells(content);
    for (const auto &[place, text] : content.Cells) {
        // libxlsxwriter counts from 0: place (2, 1) becomes row 1, column 0.
        const auto row = lxw_row_t(place.first - 1);
        const auto column = lxw_col_t(place.second - 1);
        lxw_format *format = formatOf(place, bordered.count(place) > 0);
        double number = 0;
        if (IsPlainNumber(text, &number))
            worksheet_write_number(sheet, row, column, number, format);
        else
            worksheet_write_string(sheet, row, column, text.toUtf8().constData(), format);
    }
    // A bordered place without a text still needs a cell to carry the line; libxlsxwriter ignores
    // a blank cell that has no format.
    for (const auto &place : bordered)
        if (!content.Cells.count(place))
            worksheet_write_blank(sheet, lxw_row_t(place.first - 1), lxw_col_t(place.second - 1), top);
    // The file is written here. The workbook is freed even on an error, so only the partial file
    // is left to clean up.
    const lxw_error status = workbook_close(workbook);
    if (status != LXW_NO_ERROR) {
        QFile::remove(partial);
        Fail(QStringLiteral("Het bestand %1 kan niet geschreven worden: %2")
                 .arg(targetFile, QString::fromUtf8(lxw_strerror(status))));
    }
    MoveIntoPlace(partial, targetFile);
}

void FillWorkbookTemplate(const QString &templateFile, const QString &targetFile, const TWorkbookContent &content)
{
    const QString partial = PartialName(targetFile);
    // QFile::copy does not overwrite, so a partial file left by an interrupted run would make the
    // copy fail.
    QFile::remove(partial);
    if (!QFile::copy(templateFile, partial))
        Fail(QStringLiteral("Het sjabloon %1 kan niet gekopieerd worden naar %2.").arg(templateFile, targetFile));
    // The copy takes over the template's permissions; that of a read-only template could not be
    // updated otherwise.
    QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::WriteOwner);
    try {
        // Declared inside the try, so that an exception discards the archive before the handler
        // deletes the file under it.
        TZipArchive zip(partial, 0);
        if (!zip.IsOpen())
            Fail(QStringLiteral("Het sjabloon %1 kan niet geopend worden: %2").arg(templateFile, zip.Error()));
        const QString sheetName = WorkbookSheetName(content);
        const TSheetPart part = FindSheet(zip, sheetName, content.FirstSheetWhenMissing);
        // An empty path is no failure here: Close then has no changes to write, and the plain copy
        // becomes the target.
        if (!part.path.isEmpty()) {
            pugi::xml_document sheet;
            if (!Parse(sheet, zip.Read(part.path)))
                Fail(QStringLiteral("Het werkblad \"%1\" van %2 kan niet gelezen worden.")
                         .arg(sheetName, templateFile));
            TSheetCells cells(sheet);
            if (!cells.Usable())
                Fail(QStringLiteral("Het werkblad \"%1\" van %2 kan niet gelezen worden.")
                         .arg(sheetName, templateFile));
            // Texts and borders both come before UpdateDimension, because a bordered place without
            // a text can also get a new cell, which the extent has to cover.
            for (const auto &[place, text] : content.Cells)
                TSheetCells::SetText(cells.Cell(place.first, place.second), text);
            const std::set<std::pair<int, int>> bordered = BorderCells(content);
            if (!bordered.empty()) {
                pugi::xml_document styles;
                if (!Parse(styles, zip.Read(QStringLiteral("xl/styles.xml"))))
                    Fail(QStringLiteral("De opmaak van %1 kan niet gelezen worden.").arg(templateFile));
                TBorderStyles borders(styles);
                if (!borders.Usable())
                    Fail(QStringLiteral("De opmaak van %1 kan niet gelezen worden.").arg(templateFile));
                for (const auto &place : bordered) {
                    pugi::xml_node cell = cells.Cell(place.first, place.second);
                    // A cell without s has format 0, and gets the bordered copy of that one.
                    const int style = cell.attribute("s").as_int(0);
                    (cell.attribute("s") ? cell.attribute("s") : cell.append_attribute("s"))
                        .set_value(borders.WithTopBorder(style));
                }
                zip.Write(QStringLiteral("xl/styles.xml"), Serialise(styles));
            }
            cells.UpdateDimension();
            zip.Write(part.path, Serialise(sheet));
            DropCalculationChain(zip);
            RecalculateOnLoad(zip);
        }
        zip.Close();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    MoveIntoPlace(partial, targetFile);
}
