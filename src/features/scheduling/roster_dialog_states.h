#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/scheduling/maintenance_schedule_service.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class MaintenanceSchedulePageState;

// "Add Maintenance Staff": the standard placeholders by group or all at once, or one custom
// person, written through the schedule store. It counts the people its adds newly created (one
// found, active or made active again, does not count) and closes with that count, so the page can
// say what changed. While an add runs (busy) every control is off.
class AddStaffDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    // Roles position and label ("Porter (6)"): the standard groups in order, the positions named
    // in the language in use.
    Q_PROPERTY(RowListModel* groups READ groupModel CONSTANT)
    // The positions as drop-down items, roles value and label: stored in English, shown translated.
    Q_PROPERTY(RowListModel* positionItems READ positionItemModel CONSTANT)
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY valuesChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY valuesChanged)
    Q_PROPERTY(int added READ added NOTIFY valuesChanged)

public:
    explicit AddStaffDialogState(QObject* parent = nullptr);

    static QStringList positions();
    QVariantList groups() const;
    QVariantList positionItems() const;
    RowListModel* groupModel() const { return m_groupModel; }
    RowListModel* positionItemModel() const { return m_positionItemModel; }
    QString position() const { return m_position; }
    void setPosition(const QString& position);
    QString name() const { return m_name; }
    void setName(const QString& name);
    int added() const { return m_added; }

    void open();
    Q_INVOKABLE void openFor(MaintenanceSchedulePageState* page);

    // A quick-add button: the group's names one after another; a failure does not stop the run.
    Q_INVOKABLE void addGroup(const QString& position);
    // "ADD ALL": every standard person, then closes with the count.
    Q_INVOKABLE void addAll();
    // "ADD STAFF": the custom name with the chosen position; the name field empties once it is
    // added, and keeps the name when the add fails.
    Q_INVOKABLE void addCustom();
    // "DONE": closes with the count of people added inside the dialog.
    Q_INVOKABLE void done();
    // The dialog closed: what it held is input no longer.
    Q_INVOKABLE void letGo();

    QCoro::Task<void> runGroup(QString position);
    QCoro::Task<void> runAddAll();
    QCoro::Task<void> runCustom();

signals:
    void valuesChanged();
    void finished(int count);

private:
    // One add under busy: whether it succeeded; none when the page is gone.
    QCoro::Task<std::optional<bool>> addOne(QString name, QString position);
    void noteInput();

    QString m_position = QStringLiteral("Porter");
    bool m_positionChosen = false;
    QString m_name;
    int m_added = 0;
    RowListModel* m_groupModel;
    RowListModel* m_positionItemModel;
};

// "Manage Staff": the active roster as the page loaded it, sorted by position then name in code
// unit order; each person opens the editor or is removed from the active roster after a question.
// Closes with true once something changed.
class ManageStaffDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    // Roles staffId, name, line, color, photoBase64, photoUrl and initial.
    Q_PROPERTY(RowListModel* rows READ rowModel NOTIFY opened)

public:
    using Row = QVariantMap;

    explicit ManageStaffDialogState(QObject* parent = nullptr);

    // Position followed by name, compared by UTF-16 code unit, smallest first.
    static QList<Row> sorted(QList<Row> rows);
    // "Birthday: May 17", else "Birthday not set" when the value does not read as a date.
    static QString birthdayShort(const QVariant& value);
    // position • phone or "Cellphone not set" • the birthday line.
    static QString detailLine(const Row& row);
    // The stored colour when it is "#" and six hexadecimal digits, else the palette's first.
    static QString shownColor(const QVariant& value);
    // The trimmed text's first character in capitals, "?" when empty.
    static QString initialOf(const QString& name);

    void open(QList<Row> roster);
    Q_INVOKABLE void openFor(MaintenanceSchedulePageState* page);

    QVariantList rows() const;
    RowListModel* rowModel() const { return m_rowModel; }
    const QList<Row>& roster() const { return m_rows; }

    // The remove button: asks first (removeQuestion).
    Q_INVOKABLE void askRemove(const QString& id);
    // The question's "REMOVE".
    Q_INVOKABLE void confirmRemove(const QString& id);
    QCoro::Task<void> runRemove(QString id);
    // The pencil: the editor opens for that row (editRequested).
    Q_INVOKABLE void edit(const QString& id);
    // The editor closed: saved closes this dialog with true.
    Q_INVOKABLE void editorClosed(bool saved);
    Q_INVOKABLE void done();

signals:
    void opened();
    void removeQuestion(const QString& id, const QString& text);
    void editRequested(const QVariantMap& row);
    void finished(bool changed);

private:
    std::optional<Row> rowById(const QString& id) const;

    QList<Row> m_rows;
    RowListModel* m_rowModel = nullptr;
};

// The roster person editor: real name, cellphone, birthday, picture and schedule colour of one
// roster person, saved through the store (a new picture uploaded first). While it saves (busy)
// every control is off, and it stays so after success while the dialog closes.
class EditRosterStaffDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY opened)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(bool hasBirthday READ hasBirthday NOTIFY valuesChanged)
    Q_PROPERTY(QString birthdayText READ birthdayText NOTIFY valuesChanged)
    // Where the birthday picker opens (the birthday, else 1 January 1990) and its last day (today).
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY valuesChanged)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY valuesChanged)
    Q_PROPERTY(int pickerDay READ pickerDay NOTIFY valuesChanged)
    Q_PROPERTY(int todayYear READ todayYear NOTIFY valuesChanged)
    Q_PROPERTY(int todayMonth READ todayMonth NOTIFY valuesChanged)
    Q_PROPERTY(int todayDay READ todayDay NOTIFY valuesChanged)
    Q_PROPERTY(QString colorHex READ colorHex NOTIFY valuesChanged)
    Q_PROPERTY(QString shownColor READ shownColor NOTIFY valuesChanged)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    Q_PROPERTY(QString photoBase64 READ photoBase64 NOTIFY valuesChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY valuesChanged)
    // The initial the avatar shows, taken when the dialog opens and after each pick.
    Q_PROPERTY(QString avatarLabel READ avatarLabel NOTIFY valuesChanged)
    Q_PROPERTY(bool picturePicked READ picturePicked NOTIFY valuesChanged)

public:
    using Row = QVariantMap;

    static inline const QDate FirstBirthday = QDate(1900, 1, 1);
    static inline const QDate PickerDefault = QDate(1990, 1, 1);

    explicit EditRosterStaffDialogState(QObject* parent = nullptr);

    void open(Row row);
    Q_INVOKABLE void openFor(ManageStaffDialogState* manage, const QVariantMap& row);

    QString title() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString phone() const { return m_phone; }
    void setPhone(const QString& phone);
    std::optional<QDate> birthday() const { return m_birthday; }
    bool hasBirthday() const { return m_birthday.has_value(); }
    QString birthdayText() const;
    QDate pickerDate() const { return m_birthday.value_or(PickerDefault); }
    int pickerYear() const { return pickerDate().year(); }
    int pickerMonth() const { return pickerDate().month(); }
    int pickerDay() const { return pickerDate().day(); }
    static QDate today();
    int todayYear() const { return today().year(); }
    int todayMonth() const { return today().month(); }
    int todayDay() const { return today().day(); }
    QString colorHex() const { return m_color; }
    QString shownColor() const;
    static QStringList palette();
    QString photoBase64() const;
    QString photoUrl() const { return m_photoUrl; }
    QString avatarLabel() const { return m_avatarLabel; }
    bool picturePicked() const { return m_newPhotoName.has_value(); }

    // A picked birthday (month 1–12); one before 1 January 1900 or after today changes nothing.
    Q_INVOKABLE void pickBirthday(int year, int month, int day);
    Q_INVOKABLE void clearBirthday();
    Q_INVOKABLE void pickColor(const QString& hex);
    // "ADD / CHANGE PICTURE": the open-file dialog for a picture.
    Q_INVOKABLE void pickPicture();
    QCoro::Task<void> runPickPicture();
    // Checks, then saves; nothing while a save runs.
    Q_INVOKABLE void save();
    QCoro::Task<void> runSave();

signals:
    void opened();
    void nameChanged();
    void phoneChanged();
    void valuesChanged();
    // The cloud took the change: the dialog closes with true.
    void saved();

private:
    void redraw();

    Row m_row;
    QString m_name;
    QString m_phone;
    std::optional<QDate> m_birthday;
    QString m_color;
    std::optional<QString> m_photoPath;
    QString m_photoUrl;
    QByteArray m_photoBytes;
    std::optional<QString> m_newPhotoName;
    QString m_avatarLabel;
};
