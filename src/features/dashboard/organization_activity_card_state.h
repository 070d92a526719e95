#pragma once

#include "core/cloud_card_state.h"

#include <QtQml/qqmlregistration.h>

// The dashboard's organization activity: the 15 newest audit events of the organization as
// sentences with who acted and when, for owners, administrators and managers (roles compared as
// stored). Hidden for everyone else and without a ready cloud; each load checks the role anew.
// A failed read, the membership's included, shows the card with its sentence.
class OrganizationActivityCardState : public CloudCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static inline const QString ChannelPrefix = QStringLiteral("org-activity-");

    explicit OrganizationActivityCardState(QObject* parent = nullptr);

    bool shown() const { return m_shown; }

signals:
    void shownChanged();

protected:
    QCoro::Task<CardRead> read(QPointer<CloudCardState> self) override;
    QVariantMap present(const QJsonObject& row) const override;
    void applied(const CardRead& read) override;
    void loadFailed() override;

private:
    void setShown(bool shown);

    bool m_shown = false;
};
