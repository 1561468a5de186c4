/*
 * Keeps the parameters of one statement as a list of name/value items. ParseSQL fills the list
 * from the names JetParameterNames finds. Lookups try an exact match first, then one that ignores
 * letter case. ParamByName throws where FindParam returns null.
 */
#include "platform/db/Parameters.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/JetSql.h"
#include "platform/text/Currency.h"

bool AmountPastRange(const QVariant& value) {
    return value.typeId() == QMetaType::Double && !Currency::InRange(value.toDouble());
}

void TParameters::ParseSQL(const QString& sql) {
    items_.clear();
    // Running the same text again reuses the cached names. The items are still rebuilt, so the
    // values set for the last row are dropped.
    if (sql != parsedSql_) {
        parsedNames_ = JetParameterNames(sql);
        parsedSql_ = sql;
    }
    for (const QString& name : parsedNames_) items_.push_back(TParameter{name, QVariant(), ftUnknown});
}

TParameter* TParameters::FindParam(const QString& name) {
    // Callers nearly always spell a name as the statement does; the exact match is far cheaper.
    for (TParameter& p : items_)
        if (p.Name == name) return &p;
    // A name that differs only in case, such as "PSC" for "Psc", is found here.
    for (TParameter& p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const TParameter* TParameters::FindParam(const QString& name) const {
    // The non-const lookup changes nothing, so the const overload shares it.
    return const_cast<TParameters*>(this)->FindParam(name);
}

TParameter* TParameters::ParamByName(const QString& name) {
    if (TParameter* p = FindParam(name)) return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParameter* TParameters::AddParameter(const QString& name) {
    // A name already present in any letter case returns its existing item, so names stay distinct.
    if (TParameter* p = FindParam(name)) return p;
    items_.push_back(TParameter{name, QVariant(), ftUnknown});
    return &items_.back();
}

TParameter* TParameters::ParamByName(const char* name) {
    // Comparing against the Latin-1 view builds no QString in the common case.
    const QLatin1String latin(name);
    for (TParameter& p : items_)
        if (p.Name == latin) return &p;
    for (TParameter& p : items_)
        if (p.Name.compare(latin, Qt::CaseInsensitive) == 0) return &p;
    // Reached for a missing name, which throws there, and for a name outside Latin-1, which is
    // matched again as UTF-8 there.
    return ParamByName(QString::fromUtf8(name));
}
