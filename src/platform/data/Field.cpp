/*
 * Converts values between a dataset's stored form and what callers read or write through a field,
 * and finds fields by name. A TField holds no value of its own. Value reads the dataset's
 * FieldValue at the field's index_, and SetValue passes the value through Normalize before
 * SetFieldValue. The As* getters convert the stored variant each time they are read. NULL gives 0,
 * false or empty text, and text that cannot be read raises EDataSetError through ConversionError.
 * TFields::Add sets each index_, which the dataset and every getter use.
 */
#include "platform/data/Field.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"

namespace {

// What a field of each kind takes, as the refusal of another value names it to the user.
const char* const kWholeNumber = "celé číslo";
const char* const kNumber = "číslo";
const char* const kYesNo = "ano, nebo ne";
const char* const kDateTime = "datum a čas";

// Builds the message from the refused value, the field name and the expected kind, then throws, so
// callers never continue past a failed conversion.
[[noreturn]] void ConversionError(const QVariant& value, const char* what, const QString& fieldName) {
    throw EDataSetError(QStringLiteral("'%1' není platná hodnota pro pole '%2' (očekává se %3).")
                            .arg(value.toString(), fieldName, QString::fromUtf8(what)));
}

// Numbers typed by the user or taken from texts: either decimal point, thousands blanks allowed.
bool ParseNumber(QString text, double& out) {
    // Ordinary and non-breaking blanks are dropped and a comma becomes the point: "1 234,5" turns
    // into "1234.5" and gives 1234.5. A text with both a comma and a point, such as "1,234.5",
    // becomes "1.234.5" and fails.
    text.remove(u' ').remove(QChar(0xA0));
    text.replace(u',', u'.');
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

// Reads "d.m.y", "h:m" or "h:m:s", or a date followed by a time. Without a date the day stays at
// 30.12.1899, which is day zero, and that is allowed only for ftTime. Without a time it is
// midnight.
bool ParseDateTimeText(const QString& text, TFieldType type, double& out) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{1,4}))?\\s*(?:(\\d{1,2}):(\\d{1,2})(?:"
                       ":(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(text);
    // Every group is optional, so a blank text matches the pattern; it is refused here.
    if (!m.hasMatch() || text.trimmed().isEmpty()) return false;
    QDate date(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        // The groups are day, month and year, and the year is taken literally: "1.2.24" is the
        // year 24. QDate refuses 31.2.2024 instead of rolling it over.
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!date.isValid()) return false;
    } else if (type != ftTime) {
        return false;
    }
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        // Empty minute or second groups read as 0 through toInt. QTime refuses values such as
        // 25:00 or 10:60.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid()) return false;
    }
    out = DateTimeToOle(date, time);
    // A time field keeps only the fraction of the day, so "1.1.2000 12:00" stores 0.5.
    if (type == ftTime) out = out - std::floor(out);
    return true;
}

}  // namespace

QString FloatToText(double value) { return FloatToStr(value); }

QString OleDateToText(TDateTime value, TFieldType type) {
    if (type == ftDate) return DateToStr(value);
    if (type == ftTime) return TimeToStr(value);
    return DateTimeToStr(value);
}

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size)
    : dataSet_(dataSet), fieldName_(fieldName), dataType_(dataType), size_(size) {
    // The default alignment puts numbers on the right and everything else on the left.
    alignment_ = IsNumeric() ? taRightJustify : taLeftJustify;
}

bool TField::IsText() const { return IsTextType(dataType_); }
bool TField::IsNumeric() const { return IsIntegerType(dataType_) || IsFloatType(dataType_); }

// A width set to 0 or more wins. Strings otherwise use their declared size, or 20 when that size
// is 0 or less.
int TField::DisplayWidth() const {
    if (displayWidth_ >= 0) return displayWidth_;
    if (dataType_ == ftString || dataType_ == ftWideString) return size_ > 0 ? size_ : 20;
    if (dataType_ == ftGuid) return 38;
    if (dataType_ == ftBoolean) return 5;
    if (IsDateType(dataType_)) return 18;
    if (IsNumeric()) return 10;
    return 10;
}

const QVariant& TField::Value() const { return dataSet_->FieldValue(index_); }

// Floats and dates go through the shared formatters, booleans become True or False, and byte
// arrays map one byte to one character.
QString TField::AsString() const {
    const QVariant& v = Value();
    if (!v.isValid()) return QString();
    if (IsFloatType(dataType_)) return FloatToText(v.toDouble());
    if (IsDateType(dataType_)) return OleDateToText(v.toDouble(), dataType_);
    if (dataType_ == ftBoolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

// A double is rounded half away from zero, so 2.5 gives 3. Any other type is read as a number
// text, so "1 234,6" gives 1235.
qint64 TField::AsLargeInt() const {
    const QVariant& v = Value();
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return v.toLongLong();
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        case QMetaType::Double:
            return std::llround(v.toDouble());
        default: {
            double d = 0;
            if (!ParseNumber(v.toString(), d)) ConversionError(v, kWholeNumber, fieldName_);
            return std::llround(d);
        }
    }
}

double TField::AsFloat() const {
    const QVariant& v = Value();
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int:
            return v.toDouble();
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        default: {
            double d = 0;
            if (!ParseNumber(v.toString(), d)) ConversionError(v, kNumber, fieldName_);
            return d;
        }
    }
}

// After trimming, the texts TRUE, 1 and -1 count as true, and FALSE, 0 and blank count as false,
// ignoring case; any other text throws. Values that are not text are true when nonzero.
bool TField::AsBoolean() const {
    const QVariant& v = Value();
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        if (t == u"TRUE" || t == u"1" || t == u"-1") return true;
        if (t == u"FALSE" || t == u"0" || t.isEmpty()) return false;
        ConversionError(v, kYesNo, fieldName_);
    }
    return v.toDouble() != 0;
}

// A stored text must hold a date, because it is parsed as ftDateTime. Other values are read as the
// day number.
TDateTime TField::AsDateTime() const {
    const QVariant& v = Value();
    if (!v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!ParseDateTimeText(v.toString(), ftDateTime, d)) ConversionError(v, kDateTime, fieldName_);
        return d;
    }
    return v.toDouble();
}

QString TField::DisplayText() const {
    const QVariant& v = Value();
    // A NULL shows as the empty text that AsString gives.
    if (!v.isValid()) return AsString();
    // An amount of money without a format of its own shows as amounts show on cards and prints:
    // thousands grouped, always two decimals. Its stored text (AsString) stays the plain number.
    if (displayFormat_.isEmpty())
        return dataType_ == ftCurrency ? FormatCurr(QStringLiteral(",0.00"), AsCurrency()) : AsString();
    // A display format is used only by currency, numeric and date fields; other types ignore it.
    if (dataType_ == ftCurrency) return FormatCurr(displayFormat_, AsCurrency());
    if (IsNumeric()) return FormatFloat(displayFormat_, AsFloat());
    if (IsDateType(dataType_)) return FormatDateTime(displayFormat_, AsDateTime());
    return AsString();
}

void TField::SetValue(const QVariant& value) {
    // Normalize runs before SetFieldValue is called, so a refused value throws before the dataset
    // is touched.
    dataSet_->SetFieldValue(index_, Normalize(dataType_, value, fieldName_));
}

void TField::SetAsString(const QString& value) {
    // An empty text clears a non-text field, as an emptied entry box does.
    if (!IsText() && value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    SetValue(value);
}

// Converts a value to the storage form of its type: QString for text, qint64 for integers, double
// for floats and for dates as day numbers, bool, and QByteArray for blobs. An invalid or nullptr
// variant becomes NULL, and other field types keep the value unchanged.
QVariant TField::Normalize(TFieldType type, const QVariant& value, const QString& fieldName) {
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) return QVariant();
    const int id = value.typeId();
    if (IsTextType(type)) {
        if (id == QMetaType::QString) return value;
        if (id == QMetaType::Double) return FloatToText(value.toDouble());
        if (id == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    }
    if (IsIntegerType(type)) {
        if (id == QMetaType::LongLong) return value;
        if (id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Short ||
            id == QMetaType::UShort || id == QMetaType::Long || id == QMetaType::ULong ||
            id == QMetaType::Char || id == QMetaType::UChar)
            return value.toLongLong();
        if (id == QMetaType::Bool) return qint64(value.toBool() ? 1 : 0);
        double d = 0;
        if (id == QMetaType::Double || id == QMetaType::Float)
            d = value.toDouble();
        else if (!ParseNumber(value.toString(), d))
            ConversionError(value, kWholeNumber, fieldName);
        // A fractional text is refused, so "2,5" fails for an integer field, but a fractional
        // double is rounded.
        if (d != std::floor(d) && id == QMetaType::QString) ConversionError(value, kWholeNumber, fieldName);
        return qint64(std::llround(d));
    }
    if (IsFloatType(type)) {
        if (id == QMetaType::Double) return value;
        if (id == QMetaType::QString) {
            double d = 0;
            if (!ParseNumber(value.toString(), d)) ConversionError(value, kNumber, fieldName);
            return d;
        }
        if (id == QMetaType::Bool) return value.toBool() ? 1.0 : 0.0;
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) ConversionError(value, kNumber, fieldName);
        return d;
    }
    if (IsDateType(type)) {
        if (id == QMetaType::QDateTime) return QDateTimeToOle(value.toDateTime());
        if (id == QMetaType::QDate) return DateTimeToOle(value.toDate());
        // A bare time lands on day zero, so it stores only the fraction of the day.
        if (id == QMetaType::QTime) return DateTimeToOle(QDate(1899, 12, 30), value.toTime());
        if (id == QMetaType::QString) {
            double d = 0;
            if (!ParseDateTimeText(value.toString(), type, d)) ConversionError(value, kDateTime, fieldName);
            return d;
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) ConversionError(value, kDateTime, fieldName);
        return d;
    }
    if (type == ftBoolean) {
        if (id == QMetaType::Bool) return value;
        // Unlike AsBoolean, this refuses a blank text; SetAsString clears a blank value for a
        // field that is not text before it reaches this point.
        if (id == QMetaType::QString) {
            const QString t = value.toString().trimmed().toUpper();
            if (t == u"TRUE" || t == u"1" || t == u"-1") return true;
            if (t == u"FALSE" || t == u"0") return false;
            ConversionError(value, kYesNo, fieldName);
        }
        return value.toDouble() != 0;
    }
    if (type == ftBlob || type == ftGraphic) {
        if (id == QMetaType::QByteArray) return value;
        // Other values are stored as the Latin-1 bytes of their text, which AsString turns back
        // with fromLatin1.
        return value.toString().toLatin1();
    }
    return value;
}

// --- TFields

void TFields::Add(std::unique_ptr<TField> field) {
    // The index is the field's position in items_, taken before the push, so the first field gets
    // 0.
    field->index_ = Count();
    items_.push_back(std::move(field));
}

int TFields::IndexOf(const QString& name) const {
    // Letter case is folded unit by unit, so only names of the same length can match; the length
    // test spares the comparison for nearly every field of a wide table, row after row.
    for (size_t i = 0; i < items_.size(); ++i) {
        const QString& field = items_[i]->FieldName();
        // The first match wins, so of two names that differ only in case the earlier field is
        // found.
        if (field.size() == name.size() && field.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

TField* TFields::FindField(const QString& name) const {
    // The name is trimmed first, so " Name " finds the field Name.
    const int i = IndexOf(name.trimmed());
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

TField* TFields::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    // Unlike FindField, a missing name throws instead of answering null.
    if (!f) throw EDataSetError(QStringLiteral("Pole '%1' nebylo nalezeno.").arg(name));
    return f;
}

// --- TFieldDefs

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType dataType, int size, bool required) {
    items_.push_back(TFieldDef{name, dataType, size, required, QString()});
    return items_.back();
}

// There is no length shortcut here, and the first case-insensitive match wins.
int TFieldDefs::IndexOf(const QString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}
