#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// Moves the building directory between this computer and the company's cloud by hand: the
// upload pushes the local directory, the refresh replaces the local directory with the cloud's.
// The card exists only when the cloud is ready.
class CloudDirectorySyncCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
    Q_PROPERTY(bool success READ success NOTIFY resultChanged)
public:
    explicit CloudDirectorySyncCardState(QObject* parent = nullptr);

    bool cloudReady() const;
    bool busy() const { return m_busy; }
    QString subtitle() const;
    QString resultText() const { return m_resultText; }
    bool success() const { return m_success; }

    // Reads the building name for the subtitle.
    Q_INVOKABLE void refreshSettings();
    Q_INVOKABLE void upload();
    Q_INVOKABLE void download();

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> runUpload();
    QCoro::Task<void> runDownload();

signals:
    void busyChanged();
    void subtitleChanged();
    void resultChanged();

private:
    using Step = QCoro::Task<QString> (*)();
    // One transfer at a time: busy while it runs, then its sentence (or the failure) as the result.
    QCoro::Task<void> runStep(Step step);
    void begin();
    void finish(const QString& text, bool success);
    void setBusy(bool busy);

    bool m_busy = false;
    QString m_buildingName;
    QString m_resultText;
    bool m_success = false;
};
