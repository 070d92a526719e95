#pragma once

#include "core/scheduling/own_row_change.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class BackendClient;

// The porters' weekly recurring task plan of an organization, in the cloud alone: the task
// library, each task's weekly placements (a weekday of one porter at a half-hour start) and the
// six porter names. The rules over the domain's repository: a value over the backend client it is
// handed; the caller gives the organization (empty: none is chosen, told as NoWorkspace once the
// checks before it pass). NotConnected is the callers' sentence for a missing client
// (CloudTenancy). Rows are maps keyed by column name. Our own failures are AppError (generic, so
// their text reads "Exception: " and the sentence; a caller that breaks the grid gets an
// argument error); the backend's pass unchanged. A change that the row rules hide is refused,
// never silent.
class PorterDailyTaskService {
public:
    using Row = QVariantMap;

    static constexpr int PorterCount = 6;
    static constexpr int FirstMinute = 360; // 6:00 AM
    static constexpr int LastMinute = 1320; // 10:00 PM
    static constexpr int MinuteStep = 30;
    static constexpr int TitleLimit = 150;
    static constexpr int DetailsLimit = 2000;
    static constexpr int NameLimit = 80;

    static inline const QString NotConnected =
        QStringLiteral("Connect to the company cloud to manage recurring porter tasks.");
    static inline const QString NoWorkspace =
        QStringLiteral("Select a company workspace to manage porter tasks.");
    static inline const QString SignInToPlace = QStringLiteral("Sign in to schedule a task.");
    static inline const QString SignInToSave = QStringLiteral("Sign in to save a task.");
    static inline const QString WeekdayRange = QStringLiteral("Must be between 1 and 7.");
    static inline const QString PorterRange = QStringLiteral("Choose Porter 1 through Porter 6.");
    static inline const QString HalfHour =
        QStringLiteral("Choose a half-hour time from 6:00 AM through 10:00 PM.");
    static inline const QString TitleRequired = QStringLiteral("Enter a task name.");
    static inline const QString TitleTooLong = QStringLiteral("Task name must be 150 characters or fewer.");
    static inline const QString DetailsTooLong =
        QStringLiteral("Task instructions must be 2,000 characters or fewer.");
    static inline const QString SixNames = QStringLiteral("Provide all six porter names.");
    static inline const QString NameRequired = QStringLiteral("Enter a name for each porter.");
    static inline const QString NameTooLong = QStringLiteral("Porter names must be 80 characters or fewer.");
    static inline const QString ChangeRefused = OwnRowChange::Refused;

    // "Porter 1" to "Porter 6".
    static QString defaultName(int porterNumber);
    static QStringList defaultNames();
    // The stored "porter_names" as six names: the defaults unless it is a list of exactly six;
    // each entry trimmed, an empty one the default of its porter.
    static QStringList normalisedNames(const QVariant& stored);
    // The minute of day as task_time text: 390 gives "06:30:00".
    static QString timeText(int minuteOfDay);
    // The first check the template fails, on the trimmed texts; empty when none.
    static QString templateProblem(const QString& title, const QString& details);
    // The first check of six names; throws the argument error for a list of another size.
    static QString namesProblem(const QStringList& names);

    explicit PorterDailyTaskService(BackendClient& client) : m_client(&client) {}

    QCoro::Task<QList<Row>> listTaskTemplates(QString organizationId) const;
    QCoro::Task<void> createTemplate(QString organizationId, QString title, QString details) const;
    QCoro::Task<void> updateTemplate(QString organizationId, QString templateId, QString title,
                                     QString details) const;
    QCoro::Task<void> setTemplateActive(QString organizationId, QString templateId, bool active) const;
    // The porter's placements for the whole week, Sunday first, latest first within a day.
    QCoro::Task<QList<Row>> listForPorterWeek(QString organizationId, int porterNumber) const;
    QCoro::Task<void> placeTask(QString organizationId, int porterNumber, QString taskTemplateId,
                                int minuteOfDay, int weekday) const;
    // A move to another day, another porter or another start time.
    QCoro::Task<void> moveTask(QString organizationId, QString placementId, int porterNumber, int minuteOfDay,
                               int weekday) const;
    QCoro::Task<void> removeTaskPlacement(QString organizationId, QString placementId) const;
    QCoro::Task<QStringList> listPorterNames(QString organizationId) const;
    QCoro::Task<void> savePorterNames(QString organizationId, QStringList names) const;

private:
    // The organization, else NoWorkspace.
    static const QString& organizationOr(const QString& organizationId);
    // The signed-in user's identifier, else the sentence given.
    static QString userId(BackendClient& client, const QString& signInSentence);
    static void validatePlacement(int weekday, int porterNumber, int minuteOfDay);
    static void validateWeekday(int weekday);
    static void validateTemplate(const QString& title, const QString& details);

    BackendClient* m_client;
};
