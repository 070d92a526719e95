#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// Stored values as a drop-down's items, [{value: stored, label: as the screen names it}]: the store
// keeps the value whatever the language, the screen shows the label.
QVariantList choiceItems(const QStringList& stored, const std::function<QString(const QString&)>& labelOf);
