// Reading the data-set document. The schema comes first and names every table and field, so the
// rows are matched to tables by element name; a row element of a table the schema does not name
// is taken as a table of plain text fields rather than refused.

#include "ReportData.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

struct TUnique {
    QString Name, Table, Field;
};

// ".//mtTiskSklady" names the table mtTiskSklady.
QString XPathTable(const QString& xpath) {
    QString t = xpath;
    while (t.startsWith('.') || t.startsWith('/')) t.remove(0, 1);
    return t;
}

}  // namespace

bool TReportData::Load(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QString::fromUtf8("Datový soubor %1 nelze přečíst: %2").arg(path, file.errorString());
        return false;
    }
    return LoadText(file.readAll(), error);
}

const TReportTable* TReportData::Table(const QString& name) const {
    // The name is matched without regard to case, and the first of several equally named tables
    // wins.
    for (const TReportTable& t : tables_)
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const TReportRelation* TReportData::RelationBetween(const QString& parent, const QString& child) const {
    for (const TReportRelation& r : relations_)
        if (r.ParentTable.compare(parent, Qt::CaseInsensitive) == 0 &&
            r.ChildTable.compare(child, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

bool TReportData::LoadText(const QByteArray& text, QString& error) {
    // Everything is cleared first, so a second load never mixes with the first; on failure,
    // whatever was read before the error is kept.
    name_.clear();
    tables_.clear();
    relations_.clear();
    QXmlStreamReader xml(text);
    std::vector<TUnique> uniques;
    struct TKeyRef {
        QString Name, Refer, Table, Field;
    };
    std::vector<TKeyRef> keyrefs;

    // The root element is the data set itself: its name becomes DataSetName, and each of its
    // children is either the schema or one row.
    if (!xml.readNextStartElement()) {
        error = QString::fromUtf8("Datový soubor je prázdný.");
        return false;
    }
    name_ = xml.name().toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == u"schema") {
            // Depth-first through the schema: table elements hold a sequence of field elements.
            TReportTable* current = nullptr;
            int depth = 0;
            int tableDepth = -1;
            TUnique* unique = nullptr;
            TKeyRef* keyref = nullptr;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    ++depth;
                    const auto attrs = xml.attributes();
                    const QStringView n = xml.name();
                    if (n == u"element") {
                        // The data set's own wrapper element is skipped, so that it is taken
                        // neither as a table nor as a field; depth still counts it, and its end
                        // element subtracts it again.
                        const bool isDataSet =
                            attrs.value("msdata:IsDataSet") == u"true" ||
                            attrs.hasAttribute("urn:schemas-microsoft-com:xml-msdata", "IsDataSet");
                        if (isDataSet) continue;
                        // An element with a type inside an open table is a field. Its caption
                        // comes from the prefixed msdata:Caption, else the namespaced Caption,
                        // else the field name. A typed element outside any table is ignored.
                        if (attrs.hasAttribute("type") && current) {
                            const QString field = attrs.value("name").toString();
                            current->Fields << field;
                            current->Types.insert(field, attrs.value("type").toString());
                            QString caption = attrs.value("msdata:Caption").toString();
                            if (caption.isEmpty())
                                caption =
                                    attrs.value("urn:schemas-microsoft-com:xml-msdata", "Caption").toString();
                            current->Captions.insert(field, caption.isEmpty() ? field : caption);
                        } else if (!attrs.hasAttribute("type")) {
                            tables_.push_back({});
                            current = &tables_.back();
                            current->Name = attrs.value("name").toString();
                            // The table's depth is recorded so that only its own end element
                            // closes it, not the end of a nested complexType or sequence.
                            tableDepth = depth;
                        }
                    } else if (n == u"unique") {
                        uniques.push_back({attrs.value("name").toString(), {}, {}});
                        unique = &uniques.back();
                    } else if (n == u"keyref") {
                        keyrefs.push_back(
                            {attrs.value("name").toString(), attrs.value("refer").toString(), {}, {}});
                        keyref = &keyrefs.back();
                    } else if (n == u"selector") {
                        // A selector or field belongs to the keyref being read if there is one,
                        // else to the unique.
                        const QString table = XPathTable(attrs.value("xpath").toString());
                        if (keyref)
                            keyref->Table = table;
                        else if (unique)
                            unique->Table = table;
                    } else if (n == u"field") {
                        const QString field = attrs.value("xpath").toString();
                        if (keyref)
                            keyref->Field = field;
                        else if (unique)
                            unique->Field = field;
                    }
                } else if (xml.isEndElement()) {
                    // The end of the schema ends only this inner walk; the outer loop goes on with
                    // the elements after it.
                    if (xml.name() == u"schema") break;
                    if (xml.name() == u"unique") unique = nullptr;
                    if (xml.name() == u"keyref") keyref = nullptr;
                    if (depth == tableDepth && xml.name() == u"element") {
                        current = nullptr;
                        tableDepth = -1;
                    }
                    --depth;
                }
            }
            continue;
        }
        // A row: one element per field value.
        const QString tableName = xml.name().toString();
        TReportTable* table = nullptr;
        // Unlike Table(), the row's element name must match exactly, case included, and the last
        // equal name wins. A row of a table the schema did not name makes that table here.
        for (TReportTable& t : tables_)
            if (t.Name == tableName) table = &t;
        if (!table) {
            tables_.push_back({});
            table = &tables_.back();
            table->Name = tableName;
        }
        QHash<QString, QString> row;
        while (xml.readNextStartElement()) {
            // Every row keys its values by the table's own copy of the field name, so that a
            // hundred thousand rows do not hold a hundred thousand copies of each name.
            qsizetype at = table->Fields.indexOf(xml.name());
            // A field the table lacks, whether it was never in the schema or the table is new, is
            // added as "xs:string" with its own name as caption.
            if (at < 0) {
                const QString field = xml.name().toString();
                table->Fields << field;
                table->Types.insert(field, "xs:string");
                table->Captions.insert(field, field);
                at = table->Fields.size() - 1;
            }
            // If a row names the same field twice, the later value replaces the earlier one.
            row.insert(table->Fields.at(at), xml.readElementText());
        }
        table->Rows.push_back(std::move(row));
    }
    // Any XML error, here or in the schema walk, fails the whole load, giving its line number.
    if (xml.hasError()) {
        error = QString::fromUtf8("Datový soubor nelze přečíst: %1 (řádek %2).")
                    .arg(xml.errorString())
                    .arg(xml.lineNumber());
        return false;
    }
    // Each keyref becomes one relation for every unique whose name it refers to. The unique's
    // table and field are the parent, and the keyref's table and field are the child. A keyref
    // whose unique is missing yields no relation.
    for (const TKeyRef& k : keyrefs) {
        for (const TUnique& u : uniques) {
            if (u.Name != k.Refer) continue;
            relations_.push_back({k.Name, u.Table, u.Field, k.Table, k.Field});
        }
    }
    return true;
}
