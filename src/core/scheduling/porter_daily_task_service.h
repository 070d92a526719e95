#pragma once

#include "core/scheduling/own_row_change.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class BackendClient;

// The porters' weekly recurring task plan of the active organization, in the cloud alone: the
// task library, each task's weekly placements (a weekday of one porter at a half-hour start) and
// the six porter names. Holds no state: every call goes to the backend through the domain's
// repository. Rows are maps keyed by column name. Our own failures are AppError (generic, so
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

    QCoro::Task<QList<Row>> listTaskTemplates() const;
    QCoro::Task<void> createTemplate(QString title, QString details) const;
    QCoro::Task<void> updateTemplate(QString templateId, QString title, QString details) const;
    QCoro::Task<void> setTemplateActive(QString templateId, bool active) const;
    // The porter's placements for the whole week, Sunday first, latest first within a day.
    QCoro::Task<QList<Row>> listForPorterWeek(int porterNumber) const;
    QCoro::Task<void> placeTask(int porterNumber, QString taskTemplateId, int minuteOfDay, int weekday) const;
    // A move to another day, another porter or another start time.
    QCoro::Task<void> moveTask(QString placementId, int porterNumber, int minuteOfDay, int weekday) const;
    QCoro::Task<void> removeTaskPlacement(QString placementId) const;
    QCoro::Task<QStringList> listPorterNames() const;
    QCoro::Task<void> savePorterNames(QStringList names) const;

private:
    // The backend client, else NotConnected.
    static BackendClient& client();
    // The active organization, else NoWorkspace.
    static QCoro::Task<QString> organizationId();
    // The signed-in user's identifier, else the sentence given.
    static QString userId(BackendClient& client, const QString& signInSentence);
    static void validatePlacement(int weekday, int porterNumber, int minuteOfDay);
    static void validateWeekday(int weekday);
    static void validateTemplate(const QString& title, const QString& details);
};
