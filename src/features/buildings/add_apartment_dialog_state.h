#pragma once

#include "buildings_page_state.h"

#include "core/page_state.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// The add-apartment dialog: number, unit type and optional square footage, their checks, the
// save the page supplies, and the sentence for each failure. While saving (busy), nothing closes
// it; once saved it stays busy until reset, so its buttons stay off while it closes.
class AddApartmentDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList existingApartments MEMBER m_existing NOTIFY existingApartmentsChanged)
    Q_PROPERTY(BuildingsPageState* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(QString squareFootage READ squareFootage WRITE setSquareFootage NOTIFY squareFootageChanged)
    Q_PROPERTY(QString unitType READ unitType WRITE setUnitType NOTIFY unitTypeChanged)
public:
    using Save =
        std::function<QCoro::Task<void>(QString number, QString type, std::optional<qint64> footage)>;

    explicit AddApartmentDialogState(QObject* parent = nullptr);

    // Without one, the page's save runs.
    void setOnSave(Save save) { m_onSave = std::move(save); }
    void setExistingApartments(const QStringList& numbers) { m_existing = numbers; }

    BuildingsPageState* page() const { return m_page; }
    void setPage(BuildingsPageState* page);
    QString number() const { return m_number; }
    void setNumber(const QString& number);
    QString squareFootage() const { return m_squareFootage; }
    void setSquareFootage(const QString& squareFootage);
    QString unitType() const { return m_unitType; }
    // An empty choice is "Studio".
    void setUnitType(const QString& type);

    // A fresh form: no number, no footage, a studio, no error, not saving.
    Q_INVOKABLE void reset();
    // Checks, then saves; does nothing while saving.
    Q_INVOKABLE void save();
    QCoro::Task<void> runSave();

    // The first check the fields fail, or none.
    std::optional<QString> validationError() const;
    // The sentence for a failed save of that number.
    static QString failureText(const std::exception& error, const QString& number);

signals:
    void existingApartmentsChanged();
    void pageChanged();
    void numberChanged();
    void squareFootageChanged();
    void unitTypeChanged();
    // Saved: the dialog closes with true.
    void saved();

private:
    QStringList m_existing;
    QPointer<BuildingsPageState> m_page;
    Save m_onSave;
    QString m_number;
    QString m_squareFootage;
    QString m_unitType = QStringLiteral("Studio");
};
