#pragma once

#include "core/page_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

// Moves the building directory between this computer and the company's cloud by hand: the
// upload pushes the local directory, the refresh replaces the local directory with the cloud's.
// The card exists only when the cloud is ready. A failed transfer is the error text.
class CloudDirectorySyncCardState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    // The last transfer's sentence when it succeeded.
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
public:
    // A transfer's sentence, worded when read: a language chosen later reads it anew.
    using Wording = std::function<QString()>;

    explicit CloudDirectorySyncCardState(QObject* parent = nullptr);

    bool cloudReady() const;
    QString subtitle() const;
    QString resultText() const { return m_result ? m_result() : QString(); }

    // Reads the building name for the subtitle.
    Q_INVOKABLE void refreshSettings();
    Q_INVOKABLE void upload();
    Q_INVOKABLE void download();

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> runUpload();
    QCoro::Task<void> runDownload();

signals:
    void subtitleChanged();
    void resultChanged();

private:
    using Step = QCoro::Task<Wording> (*)();
    // One transfer at a time: busy while it runs, then its sentence as the result (or the failure
    // as the error).
    QCoro::Task<void> runStep(Step step);
    void setResult(Wording result);

    QString m_buildingName;
    Wording m_result;
};
