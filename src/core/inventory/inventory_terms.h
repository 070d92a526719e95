#pragma once

#include <QString>

class AppStrings;

// The words an inventory item keeps (its stock or equipment status, the default unit "each" and the
// category "Cleaning Supplies") are stored in English in every language so that the cloud mirror and
// the workbooks agree on them. A screen shows them in its own language; other words as stored.
namespace InventoryTerms {
QString shown(const QString& stored, const AppStrings& strings);
// A field the user may type into shows the term in the language in use; what comes back is stored
// as the English term when it is one, else as typed.
QString stored(const QString& shown, const AppStrings& strings);
} // namespace InventoryTerms
