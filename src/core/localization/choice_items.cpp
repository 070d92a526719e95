/*
 * Pairs each stored value with the label its caller computes, keeping the order and any duplicates
 * of the input.
 */
#include "core/localization/choice_items.h"

#include <QVariantMap>

QVariantList choiceItems(const QStringList& stored, const std::function<QString(const QString&)>& labelOf)
{
    QVariantList list;
    list.reserve(stored.size());
    for (const QString& value : stored)
        list.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), labelOf(value)}});
    return list;
}
