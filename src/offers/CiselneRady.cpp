#include "offers/CiselneRady.h"

#include "core/MainData.h"
#include "platform/data/Field.h"

std::function<void()> NumberSeriesAfterRead;

namespace {

// How often a draw is retried when other stations keep taking the number it read.
constexpr int kDrawAttempts = 20;
constexpr int kMaxPaddingZeros = 5;

}  // namespace

QString FormatDocumentNumber(const QString& prefix, qint64 number, int digits) {
    const QString text = QString::number(number);
    const int zeros = qMin<int>(kMaxPaddingZeros, digits - static_cast<int>(text.size()));
    return prefix + QString(qMax(0, zeros), QLatin1Char('0')) + text;
}

bool NumberSeriesExists(const QString& series) {
    TADOQuery& query = MainData().adqAgendaFree1;
    query.Close();
    query.SetSQL("SELECT ID FROM CisRady WHERE ModulOzn = :ModulOzn");
    query.Parameters().ParamByName("ModulOzn")->Value = series;
    query.Open();
    const bool found = !query.IsEmpty();
    query.Close();
    return found;
}

TNumberDraw NextDocumentNumber(const QString& series, QString& prefix, int& number, QString& text) {
    text.clear();
    TADOQuery& query = MainData().adqAgendaFree1;
    TADOCommand& command = MainData().adcAgenda2;
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
        query.Close();
        query.SetSQL("SELECT * FROM CisRady WHERE ModulOzn = :ModulOzn");
        query.Parameters().ParamByName("ModulOzn")->Value = series;
        query.Open();
        if (query.IsEmpty()) {
            query.Close();
            return TNumberDraw::NoSeries;
        }
        const int id = query.FieldByName("ID")->AsInteger();
        const QString seriesPrefix = query.FieldByName("PrefixOzn")->AsString();
        const int digits = query.FieldByName("PocetMist")->AsInteger();
        const qint64 taken = query.FieldByName("Cislo")->AsLargeInt();
        query.Close();
        // Past its end a series would give numbers that the number field cuts, or that the settings
        // (whose field ends at the largest number) put back to one given already.
        const QString drawn = FormatDocumentNumber(seriesPrefix, taken, digits);
        if (taken > kMaxSeriesNumber || drawn.size() > kDocumentNumberLength) return TNumberDraw::UsedUp;
        if (NumberSeriesAfterRead) NumberSeriesAfterRead();

        // Raise the number only while it is still the one read: a station that drew it meanwhile
        // makes this update touch no row, and the draw starts again from the new number. A plain
        // update would give both stations the same number.
        command.SetCommandText("UPDATE CisRady SET Cislo = :Cislo WHERE ID = :ID AND Cislo = :Taken");
        command.Parameters.ParamByName("Cislo")->Value = taken + 1;
        command.Parameters.ParamByName("ID")->Value = id;
        command.Parameters.ParamByName("Taken")->Value = taken;
        if (command.Execute() == 0) continue;

        text = drawn;
        prefix = seriesPrefix;
        number = static_cast<int>(taken);
        return TNumberDraw::Drawn;
    }
    // Other stations kept taking the number read: the document goes unnumbered, as without a series.
    return TNumberDraw::NoSeries;
}
