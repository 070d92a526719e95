#pragma once

#include "core/row_list_model.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the task dialog returns: the trimmed name and instructions (which may be empty).
struct TaskTemplateDraft {
    QString title;
    QString details;
};

// The start-time dialog: the selection on the half-hour grid from 6:00 AM to 10:00 PM, and the
// grid's entries as the drop-down lists them.
class TaskTimeDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The grid times as drop-down items, roles value and label.
    Q_PROPERTY(RowListModel* options READ optionModel CONSTANT)
public:
    explicit TaskTimeDialogState(QObject* parent = nullptr);

    // The grid time nearest to the minute of day (halves up), kept on the grid: 375 gives 390,
    // 100 gives 360, 1400 gives 1320.
    static int openingMinute(int minuteOfDay);
    // "6:30 AM" in the language in use.
    static QString label(int minuteOfDay);

    int selection() const { return m_selection; }
    void setSelection(int minuteOfDay);
    // {value, label} of the 33 grid times, in order.
    QVariantList options() const;
    RowListModel* optionModel() const { return m_optionModel; }

    Q_INVOKABLE void openAt(int minuteOfDay);

signals:
    void selectionChanged();

private:
    int m_selection = 360;
    RowListModel* m_optionModel;
};

// The task chooser: the templates offered, the search text and those that match it.
class ChooseTaskDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The templates offered, in order: roles title, details (and row, the template).
    Q_PROPERTY(RowListModel* templates READ templateModel NOTIFY templatesChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The templates that match, in order: roles title, details (and row, the template).
    Q_PROPERTY(RowListModel* matches READ matchModel NOTIFY matchesChanged)
public:
    explicit ChooseTaskDialogState(QObject* parent = nullptr);

    // Whether the row's title or details hold the search, trimmed, ignoring case.
    static bool matchesSearch(const QVariantMap& row, const QString& search);

    RowListModel* templateModel() const { return m_templateModel; }
    QString search() const { return m_search; }
    void setSearch(const QString& search);
    RowListModel* matchModel() const { return m_matchModel; }

    // A fresh search over these templates.
    Q_INVOKABLE void openWith(const QVariantList& templates);

signals:
    void templatesChanged();
    void searchChanged();
    void matchesChanged();

private:
    void setTemplates(const QVariantList& templates);
    void refilter();

    QVariantList m_templates;
    QString m_search;
    QVariantList m_matches;
    RowListModel* m_templateModel;
    RowListModel* m_matchModel;
};

// The add or edit form of a library task: its two texts and the name's error once saved.
class TaskTemplateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY titleErrorChanged)
public:
    // The fields' lengths, which the store checks again.
    enum Limit { TitleLimit = 150, DetailsLimit = 2000 };
    Q_ENUM(Limit)

    explicit TaskTemplateDialogState(QObject* parent = nullptr);

    bool editing() const { return m_editing; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString details() const { return m_details; }
    void setDetails(const QString& details);
    QString titleError() const { return m_titleError; }

    // The form of that template row, or of a new task when the value is no map.
    Q_INVOKABLE void openWith(const QVariant& templateRow);
    // The draft, or none with the name's error shown.
    std::optional<TaskTemplateDraft> draft();
    // The draft as {title, details}, or null.
    Q_INVOKABLE QVariant save();

signals:
    void editingChanged();
    void titleChanged();
    void detailsChanged();
    void titleErrorChanged();

private:
    void setTitleError(const QString& error);

    bool m_editing = false;
    QString m_title;
    QString m_details;
    QString m_titleError;
};

// The porter's name form: empty for the default name, the check on save.
class PorterNameDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int porterNumber READ porterNumber NOTIFY porterNumberChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
public:
    enum Limit { NameLimit = 80 };
    Q_ENUM(Limit)

    explicit PorterNameDialogState(QObject* parent = nullptr);

    int porterNumber() const { return m_porterNumber; }
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString nameError() const { return m_nameError; }

    // The form of that porter; the current name unless it is the default "porter <n>" in any case.
    Q_INVOKABLE void openFor(int porterNumber, const QString& currentName);
    // The trimmed name, or none with the error shown.
    std::optional<QString> checkedName();
    // The trimmed name, or null.
    Q_INVOKABLE QVariant save();

signals:
    void porterNumberChanged();
    void nameChanged();
    void nameErrorChanged();

private:
    void setNameError(const QString& error);

    int m_porterNumber = 1;
    QString m_name;
    QString m_nameError;
};
