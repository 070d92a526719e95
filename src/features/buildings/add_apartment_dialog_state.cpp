/*
 * Checks the fields of a new apartment and saves it through a callback: the one given to setOnSave
 * or, without it, the page's saveNewApartment. runSave keeps a fixed order of busy test,
 * validation, copies of the input and the awaited save inside work. A failure is worded by
 * failureText. Success emits saved with the state still busy, so reset must run before the next
 * save.
 */
#include "add_apartment_dialog_state.h"

#include "apartment_presentation.h"
#include "buildings_page_state.h"

#include "core/localization/app_strings.h"
#include "platform/app_error.h"
#include "platform/backend/backend_error.h"

AddApartmentDialogState::AddApartmentDialogState(QObject* parent) : PageState(parent) {}

void AddApartmentDialogState::setPage(BuildingsPageState* page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void AddApartmentDialogState::setNumber(const QString& number)
{
    if (m_number == number)
        return;
    m_number = number;
    emit numberChanged();
}

void AddApartmentDialogState::setSquareFootage(const QString& squareFootage)
{
    if (m_squareFootage == squareFootage)
        return;
    m_squareFootage = squareFootage;
    emit squareFootageChanged();
}

void AddApartmentDialogState::setUnitType(const QString& type)
{
    // Replaced before the comparison, so an empty choice on a form already at "Studio" emits
    // nothing.
    const QString chosen = type.isEmpty() ? QStringLiteral("Studio") : type;
    if (m_unitType == chosen)
        return;
    m_unitType = chosen;
    emit unitTypeChanged();
}

// Text is trimmed before it is judged, and case does not tell numbers apart: with "12B" in the
// list, " 12b " is a duplicate. Footage may be left empty, but "0", "-5" and "70.5" fail.
std::optional<QString> AddApartmentDialogState::validationError() const
{
    const AppStrings strings = stringsOf();
    const QString number = m_number.trimmed();
    if (number.isEmpty())
        return strings.addApartmentEnterNumber();
    // The spreadsheet import's rule: numbers such as "../.." never enter the directory.
    if (!ApartmentPresentation::isAcceptedApartmentNumber(number))
        return strings.addApartmentNumberRule();
    for (const QString& existing : m_existing) {
        if (existing.compare(number, Qt::CaseInsensitive) == 0)
            return strings.addApartmentExists().arg(number);
    }
    const QString footageText = m_squareFootage.trimmed();
    const auto footage = ApartmentPresentation::parseWholeNumber(footageText);
    if (!footageText.isEmpty() && (!footage || *footage < 1))
        return strings.addApartmentFootageRule();
    return std::nullopt;
}

// Goes through the setters so that bound fields hear of the change, and ends the busy state left
// by a successful save.
void AddApartmentDialogState::reset()
{
    setNumber({});
    setSquareFootage({});
    setUnitType({});
    clearError();
    releaseBusy();
}

void AddApartmentDialogState::save()
{
    runSave();
}

QCoro::Task<void> AddApartmentDialogState::runSave()
{
    if (busy())
        co_return;
    if (const auto invalid = validationError()) {
        setError(*invalid);
        co_return;
    }
    const QString number = m_number.trimmed();
    const QString type = m_unitType;
    // After the validation above, no value here can only mean that the footage was left empty.
    const std::optional<qint64> footage = ApartmentPresentation::parseWholeNumber(m_squareFootage);
    // A copy, so replacing the callback during the wait does not touch the running save.
    Save onSave = m_onSave;
    if (!onSave && m_page) {
        // The page is watched, not owned: the pointer turns null if the page is destroyed before
        // the callback runs.
        QPointer<BuildingsPageState> page = m_page;
        onSave = [page](QString n, QString t, std::optional<qint64> f) -> QCoro::Task<void> {
            if (!page)
                throw AppError::state(QStringLiteral("The page is closed."));
            co_await page->saveNewApartment(n, t, f);
        };
    }
    // Saved, the dialog stays busy while it closes.
    const auto describe = [&number](const std::exception& error) { return failureText(error, number); };
    // describe refers to number by reference, which holds because both live in this coroutine
    // until work returns.
    const PageWork how{.keepBusy = true, .describe = describe};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> {
            if (!onSave)
                throw AppError::state(QStringLiteral("No save operation."));
            co_await onSave(number, type, footage);
        },
        how);
    if (done)
        emit saved();
}

// The codes are PostgreSQL's. 23505 can arrive even after validationError passed, since that check
// knows only the numbers in m_existing. Other codes and other exception types get the general
// sentence.
QString AddApartmentDialogState::failureText(const std::exception& error, const QString& number)
{
    const AppStrings strings = stringsOf();
    if (const auto* backend = dynamic_cast<const BackendError*>(&error)) {
        if (backend->code == QLatin1String("23505"))
            return strings.addApartmentExistsInCloud().arg(number);
        if (backend->code == QLatin1String("42501"))
            return strings.addApartmentNoAccess();
        if (backend->code == QLatin1String("23514"))
            return strings.addApartmentRejected();
    }
    return strings.addApartmentFailed();
}
