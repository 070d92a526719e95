#pragma once

#include <QString>

class AppStrings;

// The words of the inspections that records keep (checklist sections and items, common areas and
// their items, inspection types and statuses, the inspector stored when none was named) are stored in English
// in every language, so that records, the cloud and the reports agree on them. A screen shows them in its own
// language; a word not among them (an item the user named) is shown as stored.
namespace InspectionTerms {
QString shown(const QString& stored, const AppStrings& strings);
// In the language in use.
QString shown(const QString& stored);
} // namespace InspectionTerms
