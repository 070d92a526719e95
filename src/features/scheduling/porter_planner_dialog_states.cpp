/*
 * Holds the logic behind four planner dialogs: picking a start time, choosing a library task,
 * editing a task and naming a porter. An open method fills the fields, the setters take what the
 * user types, and the two text forms check their input only on save. Setters return early on an
 * equal value, so a binding that writes back what it just read raises no second signal. A refused
 * save puts a message in the error property and hands back null. Nothing is stored from here; the
 * caller acts on the value returned.
 */
#include "porter_planner_dialog_states.h"

#include "core/localization/app_strings.h"
#include "core/scheduling/porter_daily_task_service.h"
#include "core/text/search_text.h"

#include <QJSValue>
#include <QTime>

#include <algorithm>
#include <cmath>

TaskTimeDialogState::TaskTimeDialogState(QObject* parent)
    : QObject(parent), m_optionModel(new RowListModel(
                           {"value", "label"}, [this] { return options(); }, this))
{
}

int TaskTimeDialogState::openingMinute(int minuteOfDay)
{
    // 375 / 30 is 12.5, which lround takes to 13, so 390. The clamp comes last so that rounding
    // cannot leave the range.
    const auto step = PorterDailyTaskService::MinuteStep;
    const int nearest = int(std::lround(double(minuteOfDay) / step)) * step;
    return std::clamp(nearest, PorterDailyTaskService::FirstMinute, PorterDailyTaskService::LastMinute);
}

QString TaskTimeDialogState::label(int minuteOfDay)
{
    // Minute 390 splits into hour 6 and minute 30.
    return stringsOf().locale().toString(QTime(minuteOfDay / 60, minuteOfDay % 60), QLocale::ShortFormat);
}

void TaskTimeDialogState::setSelection(int minuteOfDay)
{
    // The value is taken as given; only openAt() moves it onto the grid.
    if (minuteOfDay == m_selection)
        return;
    m_selection = minuteOfDay;
    emit selectionChanged();
}

QVariantList TaskTimeDialogState::options() const
{
    QVariantList options;
    // Both ends are included: (1320 - 360) / 30 + 1 gives the 33 entries.
    for (int minute = PorterDailyTaskService::FirstMinute; minute <= PorterDailyTaskService::LastMinute;
         minute += PorterDailyTaskService::MinuteStep) {
        // The value is text, while the selection is an int, so compare the two only after
        // converting one.
        options.append(QVariantMap{{QStringLiteral("value"), QString::number(minute)},
                                   {QStringLiteral("label"), label(minute)}});
    }
    return options;
}

void TaskTimeDialogState::openAt(int minuteOfDay)
{
    setSelection(openingMinute(minuteOfDay));
}

ChooseTaskDialogState::ChooseTaskDialogState(QObject* parent)
    : QObject(parent),
      m_templateModel(RowListModel::following(this, &ChooseTaskDialogState::templatesChanged,
                                              {"title", "details"}, [this] { return m_templates; })),
      m_matchModel(RowListModel::following(this, &ChooseTaskDialogState::matchesChanged, {"title", "details"},
                                           [this] { return m_matches; }))
{
}

bool ChooseTaskDialogState::matchesSearch(const QVariantMap& row, const QString& search)
{
    // Search and cells go through the same folding; folding only one side would lose matches. A
    // blank search matches each row.
    const QString wanted = SearchText::folded(search.trimmed());
    if (wanted.isEmpty())
        return true;
    const auto cell = [&row](const char* column) {
        const QVariant v = row.value(QLatin1String(column));
        return v.isNull() ? QString() : SearchText::folded(v.toString());
    };
    return cell("title").contains(wanted) || cell("details").contains(wanted);
}

void ChooseTaskDialogState::setTemplates(const QVariantList& templates)
{
    m_templates = templates;
    emit templatesChanged();
    // The matches are derived from the templates, so they are rebuilt whenever the templates or
    // the search change.
    refilter();
}

void ChooseTaskDialogState::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    refilter();
}

void ChooseTaskDialogState::openWith(const QVariantList& templates)
{
    // Cleared directly and not through setSearch(), which would first filter the old templates.
    // The list is then filtered once, over the new ones.
    m_search.clear();
    emit searchChanged();
    setTemplates(templates);
}

void ChooseTaskDialogState::refilter()
{
    QVariantList matches;
    for (const QVariant& row : m_templates) {
        if (matchesSearch(row.toMap(), m_search))
            matches.append(row);
    }
    m_matches = matches;
    emit matchesChanged();
}

TaskTemplateDialogState::TaskTemplateDialogState(QObject* parent) : QObject(parent) {}

void TaskTemplateDialogState::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void TaskTemplateDialogState::setDetails(const QString& details)
{
    if (details == m_details)
        return;
    m_details = details;
    emit detailsChanged();
}

void TaskTemplateDialogState::setTitleError(const QString& error)
{
    if (error == m_titleError)
        return;
    m_titleError = error;
    emit titleErrorChanged();
}

void TaskTemplateDialogState::openWith(const QVariant& templateRow)
{
    // From QML a row arrives as a script value.
    const QVariant given = templateRow.metaType() == QMetaType::fromType<QJSValue>()
                               ? templateRow.value<QJSValue>().toVariant()
                               : templateRow;
    // Only a map counts as an existing task. For another value toMap() is empty, so both cells
    // read as "" and the form opens blank.
    const bool editing = given.typeId() == QMetaType::QVariantMap;
    const QVariantMap row = given.toMap();
    const auto cell = [&row](const char* column) {
        const QVariant v = row.value(QLatin1String(column));
        return v.isNull() ? QString() : v.toString();
    };
    if (editing != m_editing) {
        m_editing = editing;
        emit editingChanged();
    }
    setTitle(cell("title"));
    setDetails(cell("details"));
    // Removes an error left from the last opening; typing in the title does not clear it.
    setTitleError({});
}

std::optional<TaskTemplateDraft> TaskTemplateDialogState::draft()
{
    // The trimmed title is tested, so one made of spaces is refused. The field itself keeps the
    // text as typed.
    const QString title = m_title.trimmed();
    if (title.isEmpty()) {
        setTitleError(stringsOf().porterTaskNameRequired());
        return std::nullopt;
    }
    setTitleError({});
    return TaskTemplateDraft{title, m_details.trimmed()};
}

QVariant TaskTemplateDialogState::save()
{
    const std::optional<TaskTemplateDraft> result = draft();
    if (!result)
        return {};
    return QVariantMap{{QStringLiteral("title"), result->title},
                       {QStringLiteral("details"), result->details}};
}

PorterNameDialogState::PorterNameDialogState(QObject* parent) : QObject(parent) {}

void PorterNameDialogState::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void PorterNameDialogState::setNameError(const QString& error)
{
    if (error == m_nameError)
        return;
    m_nameError = error;
    emit nameErrorChanged();
}

void PorterNameDialogState::openFor(int porterNumber, const QString& currentName)
{
    if (porterNumber != m_porterNumber) {
        m_porterNumber = porterNumber;
        emit porterNumberChanged();
    }
    // A default name is shown as an empty field, and saving it untouched is then refused as blank.
    const bool isDefault =
        currentName.compare(PorterDailyTaskService::defaultName(porterNumber), Qt::CaseInsensitive) == 0;
    setName(isDefault ? QString() : currentName);
    setNameError({});
}

std::optional<QString> PorterNameDialogState::checkedName()
{
    const QString name = m_name.trimmed();
    const AppStrings strings = stringsOf();
    if (name.isEmpty()) {
        setNameError(strings.porterNameRequired());
        return std::nullopt;
    }
    // Measured after trimming, in UTF-16 units: 80 pass, 81 do not.
    if (name.size() > NameLimit) {
        setNameError(strings.porterNameTooLong());
        return std::nullopt;
    }
    setNameError({});
    return name;
}

QVariant PorterNameDialogState::save()
{
    const std::optional<QString> name = checkedName();
    return name ? QVariant(*name) : QVariant();
}
