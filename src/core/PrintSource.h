#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/data/DataSet.h"

class TMemTable;

// What a list hands to print, XML export and e-mail: which print module it is, which reports are
// offered, where its records are and how a report's tables are filled. The subsystem that owns the
// data builds the source, so print and export never reach into a list window, and a list calls
// down to them through PrintHooks(). It must never hold a window of either side.

// The print modules: who opened the print dialog, which reports it lists and which data they get.
// Stored as `Sestavy.IDModulu`, and the kinds of the XML export use the same numbers.
enum class TPrintModule : int {
    Offer = 1,
    PriceListGroups = 2,
    PriceList = 3,
    Addresses = 4,
    Note = 5,
    PriceListGroupsExport = 102,
    PriceListExport = 103,
};
// Modules above this one export to a workbook instead of printing.
inline constexpr int kLastPrintModule = 100;
inline bool IsExportModule(TPrintModule module) { return static_cast<int>(module) > kLastPrintModule; }

// `TypSest`: what a report is printed for.
enum class TReportKind : int { Record = 1, List = 2 };

// Where a source puts the tables of a report: each under the name the report layouts address. A
// table is taken as it is when added, so the source may refill or relink it afterwards.
class TReportTables {
public:
    virtual ~TReportTables() = default;
    virtual void AddTable(const QString& name, TMemTable& table) = 0;
    virtual void AddRelation(const QString& relationName, const QString& parentTable,
                             const QString& parentField, const QString& childTable,
                             const QString& childField) = 0;
};

// What an e-mail of the source's current record starts from.
struct TMailDraft {
    // The proposed recipient; empty when the record names none (or its address has gone).
    QString To;
    // The file name, without extension, proposed when the sent document is kept as a file instead.
    QString Name;
    // The documents linked to the record, as paths, in their stored order.
    QStringList Documents;
    // For each linked document that is not to be attached (its link leads out of the record's
    // folder): the question whether to go on without it.
    QStringList Refusals;
    // Those of Documents linked by a full path: any station may have written such a link, so each
    // is attached only when the user, asked by name, agrees.
    QStringList Outside;
};

struct TPrintSource {
    TPrintModule Module = TPrintModule::Offer;
    // A filter over the report list ("TypSest=1"); empty offers every report of the module.
    QString Filter;
    // The list the records come from and the bookmarks of its marked records in the order of the
    // mark list; no marks means the current record. Null for a source without a list.
    TDataSet* List = nullptr;
    std::vector<TBookmark> Marked;
    // Fills the tables of a report of the kind: a record report from the list's current record, a
    // list report from the whole list (or its marked records).
    std::function<void(TReportKind kind, TReportTables& tables)> FillTables;
    // Once the print dialog has closed: closes the tables the reports were filled into.
    std::function<void()> CloseTables;
    // Once an export has gone through every record: frees what filling them left behind.
    std::function<void()> ReleaseRecordData;
    // The e-mail of the current record, for a source whose records can be sent; nothing when the
    // list has no current record.
    std::function<std::optional<TMailDraft>()> MailDraft;
    // After a record report was printed or handed to the mail program: the owner may ask to mark
    // the record as sent.
    std::function<void()> RecordSent;
};

// What lists ask of print and export. The print side fills these in when the program starts; a
// list whose hook is empty offers nothing, rather than reaching up for it.
struct TPrintHooks {
    // The print dialog on the source, modal.
    std::function<void(const TPrintSource&)> Print;
    // The XML export dialog for the source's records, modal.
    std::function<void(const TPrintSource&)> ExportXml;
    // The price list's print: its options window, which builds the print tables itself.
    std::function<void()> PrintPriceList;
};
TPrintHooks& PrintHooks();
