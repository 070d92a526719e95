#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed checklist of an apartment inspection: five sections, 61 items. Section and item
// names are stored with each saved item, so they stay as written here in every language.
struct ChecklistSection {
    QString name;
    QStringList items;
};

class InspectionChecklist {
public:
    InspectionChecklist() = delete;

    static const QList<ChecklistSection>& sections();
    static int itemCount();
    // "<section>::<item>": item names repeat across sections, keys do not.
    static QString keyFor(const QString& section, const QString& item);

    // The stored status values.
    static inline const QString Satisfactory = QStringLiteral("Satisfactory");
    static inline const QString Defect = QStringLiteral("Defect");
    static inline const QString NotApplicable = QStringLiteral("N/A");
    static QStringList statuses() { return {Satisfactory, Defect, NotApplicable}; }
};
